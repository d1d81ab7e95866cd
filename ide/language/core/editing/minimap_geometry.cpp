/*
 * Integer geometry for the minimap: where its first row starts, how mouse y, drags and wheel turns
 * map to editor top lines, where the viewport band and marks are drawn, and how colours are
 * blended. Lines are 1-based, and no function keeps state.
 */
#include "ide/language/core/editing/minimap_geometry.h"

#include <algorithm>
#include <cmath>

int FollowFirstLine(const TMinimapMetrics& metrics, int firstLine, int topLine, int visibleLines) {
  int rows = metrics.Rows();
  // The margin is a tenth of the rows. Example: with 100 rows, a top line of 50 above a first line
  // of 60 moves the first line to 40.
  int margin = rows / 10;
  if (topLine < firstLine) return std::max(1, topLine - margin);
  // Keeps the first line while the viewport's last line still fits. Otherwise it scrolls so that
  // the viewport bottom sits a margin above the minimap's bottom.
  if (firstLine + rows >= topLine + visibleLines) return firstLine;
  return std::max(1, topLine + visibleLines - rows + margin);
}

// The last top line that still fills the view, at least 1.
int MaxTopLine(int lineCount, int visibleLines) { return std::max(1, lineCount - visibleLines + 1); }

int ClampTopLine(int topLine, int lineCount, int visibleLines) {
  return std::clamp(topLine, 1, MaxTopLine(lineCount, visibleLines));
}

int LineAtY(const TMinimapMetrics& metrics, int firstLine, int y, int lineCount) {
  int line = y / metrics.EffectiveLineHeight() + firstLine;
  // Clamped to 1 through lineCount, and 1 even for an empty text.
  return std::max(1, std::min(line, lineCount));
}

int CentredTopLine(int line, int lineCount, int visibleLines) {
  return ClampTopLine(line - visibleLines / 2, lineCount, visibleLines);
}

int DraggedTopLine(const TMinimapMetrics& metrics, int startTopLine, int startY, int y, int lineCount,
                   int visibleLines) {
  return ClampTopLine(startTopLine + (y - startY) / metrics.EffectiveLineHeight(), lineCount, visibleLines);
}

int WheelTopLine(int topLine, int wheelDelta, int lineCount, int visibleLines) {
  int notches = wheelDelta / 120;
  return ClampTopLine(topLine - notches * 3, lineCount, visibleLines);
}

TMinimapBand ViewportBand(const TMinimapMetrics& metrics, int firstLine, int topLine, int visibleLines) {
  int lineHeight = metrics.EffectiveLineHeight();
  int y0 = (topLine - firstLine) * lineHeight;
  int y1 = std::min(metrics.Height, y0 + visibleLines * lineHeight);
  return {std::max(0, y0), y1};
}

int MarkRowY(const TMinimapMetrics& metrics, int firstLine, int line) {
  // Returns -1 for lines outside the rows or below the drawn height.
  if (line < firstLine || line >= firstLine + metrics.Rows() + 1) return -1;
  int y = (line - firstLine) * metrics.EffectiveLineHeight();
  return y < metrics.Height ? y : -1;
}

int MarkHeight(const TMinimapMetrics& metrics) { return std::clamp(metrics.LineHeight, 1, 2); }

uint32_t BlendColour(uint32_t colour, uint32_t background, double t) {
  uint32_t result = 0;
  for (int shift : {16, 8, 0}) {
    double c = (colour >> shift) & 0xFF;
    double b = (background >> shift) & 0xFF;
    // A t of 0 gives the background and 1 gives the colour. Example: 0xFF over 0x00 at t 0.5
    // rounds 127.5 to 128.
    auto component = static_cast<uint32_t>(std::lround((c - b) * t + b));
    result |= std::min<uint32_t>(component, 255) << shift;
  }
  return result;
}
