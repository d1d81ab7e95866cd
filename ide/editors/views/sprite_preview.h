// The sprite editor's animation preview: one prepared cell per frame, the
// current one drawn centred and scaled in proportion to fit. Running, a timer
// steps it every AnimSpeed milliseconds; Step is what the timer calls.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <vector>

class TSpritePreview : public QWidget {
  Q_OBJECT

 public:
  explicit TSpritePreview(QWidget* parent = nullptr);

  // The cells, in frame order; the position is kept when still valid.
  void SetCells(std::vector<QImage> cells);
  void Clear() { SetCells({}); }
  int SpriteCount() const { return static_cast<int>(cells_.size()); }
  // 1-based; a value outside 1 .. SpriteCount becomes 1.
  int AnimPosition() const { return position_; }
  void SetAnimPosition(int position);
  // Milliseconds per cell, at least 1.
  int AnimSpeed() const { return speed_; }
  void SetAnimSpeed(int milliseconds);
  // Stopped.
  bool AnimStatic() const { return !timer_.isActive(); }
  void SetAnimStatic(bool stopped);
  // The next cell (after the last, the first).
  void Step();
  const QImage* CurrentCell() const;

 signals:
  void positionChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QImage> cells_;
  int position_ = 1;
  int speed_ = 67;
  QTimer timer_;
};
