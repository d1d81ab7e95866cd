// The tile map editor's two paint boxes. Each paints only what lies in the
// exposed rectangle, straight from the editor state (not owned), so a repaint
// costs what the screen shows, not the map's size or zoom; tiles are drawn
// nearest-neighbour and alpha-blended. Input goes out as signals in cells and
// view pixels; the window decides what it does.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QWidget>

#include "ide/editors/core/tilemap_editor_state.h"

class TilemapMapView : public QWidget {
  Q_OBJECT

 public:
  TilemapMapView(const TilemapEditorState& state, QWidget* parent = nullptr);
  QSize sizeHint() const override { return size(); }

 signals:
  void cellPressed(QPoint cell, Qt::MouseButton button);
  // Over a valid cell, with the buttons held.
  void cellEntered(QPoint cell, Qt::MouseButtons buttons);
  void released();
  // Ctrl + wheel: +1 per notch up, -1 per notch down.
  void zoomWheel(int steps);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const TilemapEditorState& state_;
};

class TilemapPaletteView : public QWidget {
  Q_OBJECT

 public:
  TilemapPaletteView(const TilemapEditorState& state, QWidget* parent = nullptr);
  QSize sizeHint() const override { return size(); }

 signals:
  void pressed(QPoint position, Qt::MouseButton button);
  void zoomWheel(int steps);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const TilemapEditorState& state_;
};

// A colour swatch that reports the button released over it.
class TilemapSwatch : public QFrame {
  Q_OBJECT

 public:
  explicit TilemapSwatch(QWidget* parent = nullptr);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

 signals:
  void released(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor color_;
};
