// The sprite editor's frame strip: every frame scaled to the strip's height,
// left to right, each with a yellow separator and its number, the current
// preview frame's number on a blue bar (layout: sprite_frames.h). A right
// click reports the frame under the mouse, or none.
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

#include "ide/editors/core/sprite_frames.h"

class TSpriteFrameStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TSpriteFrameStrip(QWidget* parent = nullptr);

  // frames are not owned and must outlive the next SetFrames.
  void SetFrames(const std::vector<QImage>* frames);
  // The swatch colour (TColor) cleared when clearBackground is on.
  void SetBackground(uint32_t colour, bool clearBackground);
  void SetCurrent(int position);
  // Lays the frames out for the strip's height and resizes to their width.
  void Relayout(int height);
  const StripLayout& Layout() const { return layout_; }

 signals:
  // A right click: the frame's index, or none between frames.
  void rightClicked(std::optional<size_t> frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const std::vector<QImage>* frames_ = nullptr;
  uint32_t background_ = 0;
  bool clearBackground_ = false;
  int current_ = 1;
  StripLayout layout_;
};
