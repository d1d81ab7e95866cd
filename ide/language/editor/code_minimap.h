// The narrow strip at the right of an editor tab that shows the whole text in
// miniature: each character a small block in its syntax colour, dimmed; the
// editor's visible lines brighter inside a frame; the caret line outlined;
// full-width marks on error and breakpoint lines. Clicking or dragging in it
// scrolls the editor, the wheel scrolls three lines a notch.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "ide/language/core/editing/minimap_geometry.h"

class TCodeEditor;

class TCodeMinimap : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 88;

  explicit TCodeMinimap(QWidget* parent = nullptr);
  ~TCodeMinimap() override;

  // Follows the editor's text, scrolling and caret; null detaches.
  void SetEditor(TCodeEditor* editor);
  TCodeEditor* Editor() const { return editor_; }
  // Redraws the miniature now.
  void Rebuild();
  void SetErrorLines(const std::vector<int32_t>& lines);
  void SetBreakpointLines(const std::vector<int32_t>& lines);
  const std::vector<int32_t>& ErrorLines() const { return errorLines_; }
  const std::vector<int32_t>& BreakpointLines() const { return breakpointLines_; }

  TMinimapMetrics Metrics() const { return {lineHeight_, height()}; }

  // Colours, 0xRRGGBB.
  uint32_t BackgroundColor = 0x191919;
  uint32_t ViewportFrameColor = 0x505050;
  uint32_t ViewportBarColor = 0x70D848;
  uint32_t ErrorColor = 0xFF5050;
  uint32_t BreakpointColor = 0xFFFF00;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Detach();
  void TextChanged();
  void EditorUpdated(int updated);
  void FollowEditor();
  void RedrawBuffer();
  void DrawLine(QImage& image, int line, int y, double t);
  uint32_t StyleColour(int style);
  void JumpToLine(int line);

  TCodeEditor* editor_ = nullptr;
  QImage buffer_;
  bool needsRebuild_ = true;
  int lineHeight_ = 2;
  int charWidth_ = 1;
  int firstLine_ = 1;
  bool dragging_ = false;
  int dragStartY_ = 0;
  int dragStartTopLine_ = 1;
  int lastTopLine_ = 1;
  std::vector<int32_t> errorLines_;
  std::vector<int32_t> breakpointLines_;
  std::vector<int64_t> styleColours_;  // per style, -1 until asked
  QTimer refreshTimer_;
  std::vector<QMetaObject::Connection> connections_;
};
