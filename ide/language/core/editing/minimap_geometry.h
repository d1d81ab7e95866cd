// The arithmetic of the code editor's minimap: which text lines the strip
// shows, where the editor's visible lines sit in it, where a click or a drag
// scrolls the editor to, and how the miniature's colours are dimmed. Lines are
// 1-based; rows count from the top of the strip.
#pragma once

#include <cstdint>

struct TMinimapMetrics {
  int LineHeight = 2;  // pixels per text line; below 1 counts as 1
  int Height = 0;      // of the strip, pixels

  int EffectiveLineHeight() const { return LineHeight < 1 ? 1 : LineHeight; }
  // Text lines the strip has room for.
  int Rows() const { return Height / EffectiveLineHeight(); }
};

// The strip's first line after the editor's top line moved: the window
// follows only when the editor's visible lines leave it, keeping a tenth of
// the rows as a margin.
int FollowFirstLine(const TMinimapMetrics& metrics, int firstLine, int topLine, int visibleLines);

// The highest top line the editor may have: the last page ends at the last line.
int MaxTopLine(int lineCount, int visibleLines);
int ClampTopLine(int topLine, int lineCount, int visibleLines);

// The text line under the strip's row at y, within the text.
int LineAtY(const TMinimapMetrics& metrics, int firstLine, int y, int lineCount);
// The editor's top line that centres `line`.
int CentredTopLine(int line, int lineCount, int visibleLines);
// The editor's top line while the strip is dragged from startY to y.
int DraggedTopLine(const TMinimapMetrics& metrics, int startTopLine, int startY, int y, int lineCount,
                   int visibleLines);
// The editor's top line after a wheel turn: three lines a notch of 120, a
// positive delta scrolling towards line 1.
int WheelTopLine(int topLine, int wheelDelta, int lineCount, int visibleLines);

// The band of the editor's visible lines: y0 inclusive to y1 exclusive;
// absent when empty.
struct TMinimapBand {
  int Y0 = 0;
  int Y1 = 0;
  bool Visible() const { return Y0 < Y1; }
};
TMinimapBand ViewportBand(const TMinimapMetrics& metrics, int firstLine, int topLine, int visibleLines);

// The row's top pixel of a marked line, or -1 when the line is not in the
// strip (a mark may sit in the row just below the last full one).
int MarkRowY(const TMinimapMetrics& metrics, int firstLine, int line);
// A mark's height: the line height within 1..2.
int MarkHeight(const TMinimapMetrics& metrics);

// The colour (0xRRGGBB) moved toward the background: t = 1 keeps it, t = 0
// gives the background; each component rounded to the nearest integer.
uint32_t BlendColour(uint32_t colour, uint32_t background, double t);
