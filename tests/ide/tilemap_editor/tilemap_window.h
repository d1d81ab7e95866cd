// The tile map editor window over a temporary project, with a tileset image
// node (8 tiles of 16 x 16: 4 columns, 2 rows) and an empty map node, and
// mouse helpers that address map cells and palette tiles.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>

#include <memory>

#include "ide/editors/views/tilemap_editor_form.h"
#include "ide/editors/views/tilemap_views.h"
#include "ide/support/temp_project.h"

// Tile t of the test tileset is filled with a colour of its own.
inline QRgb TestTileColor(int tile) { return qRgb(20 + tile * 25, 200 - tile * 20, 90); }

// Tile t fills the 16 x 16 square at column t % columns and row t / columns; any extraWidth adds
// an opaque black strip on the right that holds no tile. The defaults give a 64 x 32 image with 8
// tiles.
inline QImage TestTileset(int columns = 4, int rows = 2, int extraWidth = 0) {
  QImage image(columns * 16 + extraWidth, rows * 16, QImage::Format_ARGB32);
  image.fill(0xFF000000);
  for (int t = 0; t < columns * rows; ++t) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) image.setPixel((t % columns) * 16 + x, (t / columns) * 16 + y, TestTileColor(t));
  }
  return image;
}

class TilemapWindow {
 public:
  // Builds the project with a tileset image node and an empty map file registered as a map node,
  // so every test starts with both nodes and no document open.
  TilemapWindow() {
    project.model->ProjectName = QStringLiteral("Demo");
    TestTileset().save(project.path("Images/tiles.png"));
    tileset = project.model->AddImageNode(project.path("Images/tiles.png"), project.folder("Images")->Id);
    project.write("Maps/level.map");
    mapNode = project.model->AddTileMapNode(project.path("Maps/level.map"), project.folder("Maps")->Id);
    // The explorer provider counts each request in explorerAsked and returns null, so the form
    // runs with no explorer.
    form = std::make_unique<TFormTilemapEditor>(*project.model, [this]() -> ExplorerPort* {
      ++explorerAsked;
      return nullptr;
    });
    form->resize(1200, 800);
  }

  template <typename T>
  T* child(const char* name) const {
    // A missing widget records a test failure naming it, but null is still returned.
    T* found = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void click(const char* name) const { child<QPushButton>(name)->click(); }
  QString status() const { return child<QLabel>("lblStatus")->text(); }
  TilemapMapView* map() const { return child<TilemapMapView>("pbMap"); }
  TilemapPaletteView* palette() const { return child<TilemapPaletteView>("pbPalette"); }
  const TTilemap& model() const { return form->State().Map; }
  // Cells are stored by row, at index x + y * MapWidth; in a 3-wide map, (1,1) is index 4.
  int tile(int x, int y) const { return model().Tiles[static_cast<size_t>(x + y * model().MapWidth)]; }
  int value(int x, int y) const { return model().CellValues[static_cast<size_t>(x + y * model().MapWidth)]; }

  // The centre of a cell on the map view at the current zoom.
  QPoint cellPoint(int x, int y) const {
    // The cell size comes from the form's state at the current zoom; with 16 x 16 cells, cell
    // (2,1) is hit at (40, 24).
    const QSize cell = form->State().CellSize();
    return QPoint(x * cell.width() + cell.width() / 2, y * cell.height() + cell.height() / 2);
  }
  static void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The event carries both the local and the global position and is delivered synchronously, so
    // the widget has handled it by the time sendEvent returns.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
  void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) const {
    // A press reports the pressed button as held, and a release reports no button held, as real
    // mouse events do.
    mouse(map(), QEvent::MouseButtonPress, cellPoint(x, y), button, button);
  }
  void drag(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) const {
    mouse(map(), QEvent::MouseMove, cellPoint(x, y), Qt::NoButton, buttons);
  }
  void release(int x, int y, Qt::MouseButton button = Qt::LeftButton) const {
    mouse(map(), QEvent::MouseButtonRelease, cellPoint(x, y), button, Qt::NoButton);
  }
  // The cell list must not be empty: the first cell gets the press, the others get drags, and the
  // last gets the release.
  void stroke(const std::vector<QPoint>& cells, Qt::MouseButton button = Qt::LeftButton) const {
    press(cells.front().x(), cells.front().y(), button);
    for (size_t i = 1; i < cells.size(); ++i) drag(cells[i].x(), cells[i].y(), button);
    release(cells.back().x(), cells.back().y(), button);
  }
  void clickPalette(QPoint at, Qt::MouseButton button = Qt::LeftButton) const {
    mouse(palette(), QEvent::MouseButtonPress, at, button, button);
    mouse(palette(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  static void ctrlWheel(QWidget* widget, int delta) {
    // A wheel step with Control held at (5,5), with delta as the vertical angle.
    QWheelEvent event(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
  }
  // Opens the map node with the test tileset chosen.
  void openWithTileset() {
    // LoadMapNode opens the map, and SaveIfModified then saves anything that choosing the tileset
    // changed, so tests start from a saved state.
    form->LoadMapNode(mapNode->Id);
    ASSERT_TRUE(form->LoadTileset(tileset->Id));
    form->SaveIfModified();
  }

  TempProject project;
  TProjectNode* tileset = nullptr;
  TProjectNode* mapNode = nullptr;
  // The number of times the form asked for the explorer port.
  int explorerAsked = 0;
  std::unique_ptr<TFormTilemapEditor> form;
};
