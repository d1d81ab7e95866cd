/*
 * Paints the tile map and the tileset palette from a TilemapEditorState held by const reference,
 * and turns mouse and wheel input into signals; a small colour swatch frame sits beside them. Both
 * views are opaque widgets, so each paintEvent first fills the exposed rectangle and then draws
 * only the cells that rectangle touches. The map draws background, tiles, tile numbers, cell
 * values and grid in that order; the palette draws tileset, leftover strips, hatching, grid and
 * selection. The views never write the state; its owner changes it and asks for a repaint.
 * Ctrl+wheel becomes zoomWheel steps, and other wheel events pass on to the parent.
 */
#include "ide/editors/views/tilemap_views.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kGridColor(128, 128, 128);
const QColor kNumberColor(255, 255, 0);      // $00FFFF
const QColor kLeftoverHatch(255, 176, 34);   // $22B0FF
const QColor kUnpaintableHatch(255, 64, 64);  // tiles the grid export cannot hold

// Dotted lines keep their phase whatever part of them is repainted.
constexpr int kDotPeriod = 3;
// Rounds down to the multiple of kDotPeriod at or below from, negatives included: 7 gives 6, -1
// gives -3. Lines that start there keep their dots in the same places on every partial repaint.
int dotStart(int from) { return from - ((from % kDotPeriod) + kDotPeriod) % kDotPeriod; }

void dottedVertical(QPainter& painter, int x, int top, int bottom) {
  painter.drawLine(x, dotStart(top), x, bottom);
}
void dottedHorizontal(QPainter& painter, int y, int left, int right) {
  painter.drawLine(dotStart(left), y, right, y);
}

// Ctrl + wheel zooms and is consumed: +1 up, -1 down; 0 (and the event
// left to the scroll area) without Ctrl.
int zoomSteps(QWheelEvent* event) {
  // Without Ctrl the event is ignored, so Qt hands it on to the parent, which scrolls.
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return 0;
  }
  event->accept();
  const int delta = event->angleDelta().y();
  // One step per event whatever the delta's size: 120 and a touchpad's 15 both give +1. A purely
  // horizontal wheel (y 0) gives 0 and no signal.
  return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
}

QFont numberFont(const QFont& base, double zoom) {
  QFont font = base;
  // Scales 8 pt with zoom and never goes below 7: zoom 1 gives 8, zoom 2 gives 16, and zoom 0.75
  // gives lround(6) = 6, raised to 7.
  font.setPointSize(std::max(7, static_cast<int>(std::lround(8 * zoom))));
  return font;
}

}  // namespace

TilemapMapView::TilemapMapView(const TilemapEditorState& state, QWidget* parent) : QWidget(parent), state_(state) {
  // Tracking delivers moves without a button held, so cellEntered also fires while hovering, with
  // empty buttons.
  setMouseTracking(true);
  // Qt does not clear the widget before painting, so paintEvent must cover the whole exposed
  // rectangle itself, which its first fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TilemapMapView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  const TTilemap& map = state_.Map;
  painter.fillRect(exposed, ColorFromTColor(map.MapBackgroundColor));
  const bool haveTileset = !state_.Tileset.isNull();
  // Without a tileset, a grey checkerboard of 16-pixel squares marks the area. The squares are
  // aligned to widget coordinates, so partial repaints line up.
  if (!haveTileset) {
    constexpr int kSquare = 16;
    for (int y = exposed.top() / kSquare; y <= exposed.bottom() / kSquare; ++y) {
      for (int x = exposed.left() / kSquare; x <= exposed.right() / kSquare; ++x) {
        const int shade = (x + y) % 2 == 0 ? 105 : 80;
        painter.fillRect(QRect(x * kSquare, y * kSquare, kSquare, kSquare), QColor(shade, shade, shade));
      }
    }
  }
  const QSize cell = state_.CellSize();
  const int cw = cell.width();
  const int ch = cell.height();
  // A zero cell size would divide by zero in the cell ranges below.
  if (cw <= 0 || ch <= 0) return;
  const int firstX = std::max(0, exposed.left() / cw);
  // Clamped to the map: an exposed area beyond the map's right or bottom edge gives lastX < firstX
  // and no cells. Example: cw 32 and exposed x 40..200 give columns 1..6.
  const int lastX = std::min(map.MapWidth - 1, exposed.right() / cw);
  const int firstY = std::max(0, exposed.top() / ch);
  const int lastY = std::min(map.MapHeight - 1, exposed.bottom() / ch);
  // Numbers appear only when both the zoom and the cell size leave room: 16x16 cells at zoom 0.75
  // show them, 15-pixel cells do not.
  const bool showNumbers = state_.MapZoom >= 0.75 && cw > 15 && ch > 15;
  const QFont font = numberFont(painter.font(), state_.MapZoom);

  if (haveTileset && map.MapMode != kModeCellValuesOnly) {
    for (int y = firstY; y <= lastY; ++y) {
      for (int x = firstX; x <= lastX; ++x) {
        // Tiles and CellValues are row-major, with MapWidth cells per row.
        const int tile = map.Tiles[static_cast<size_t>(x + y * map.MapWidth)];
        // Only tiles that NamesTile accepts are drawn; for the others, the background fill shows
        // through.
        if (state_.NamesTile(tile)) painter.drawImage(QRect(x * cw, y * ch, cw, ch), state_.Tileset, state_.TileRect(tile));
      }
    }
    if (state_.ShowTileNumbers && showNumbers) {
      painter.setFont(font);
      painter.setPen(kNumberColor);
      for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
          const int tile = map.Tiles[static_cast<size_t>(x + y * map.MapWidth)];
          // -1 is skipped, so that cell shows no number; any other value is printed even if no
          // image was drawn for it.
          if (tile == -1) continue;
          painter.drawText(QRect(x * cw + 2, y * ch + 2, cw - 2, ch - 2), Qt::AlignLeft | Qt::AlignTop, QString::number(tile));
        }
      }
    }
  }

  if (state_.ShowCellValues && map.MapMode != kModeTiles) {
    painter.setFont(font);
    for (int y = firstY; y <= lastY; ++y) {
      for (int x = firstX; x <= lastX; ++x) {
        const uint8_t value = map.CellValues[static_cast<size_t>(x + y * map.MapWidth)];
        // Value 0 gets neither hatching nor a number; values 1..255 index ValueColors directly.
        if (value == 0) continue;
        const QRect rect(x * cw, y * ch, cw, ch);
        painter.fillRect(rect, QBrush(ColorFromTColor(map.ValueColors[value]), Qt::BDiagPattern));
        if (showNumbers) {
          painter.setPen(Qt::white);
          painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(value));
        }
      }
    }
  }

  if (state_.ShowGrid) {
    painter.setPen(QPen(kGridColor, 1, Qt::DotLine));
    // The grid stops at the map's bottom and right edges even when the exposed area goes past
    // them.
    const int bottom = std::min(exposed.bottom(), map.MapHeight * ch);
    const int right = std::min(exposed.right(), map.MapWidth * cw);
    // Runs to MapWidth inclusive, so the closing line at x = MapWidth*cw is drawn when it is
    // exposed.
    for (int x = firstX; x <= std::min(map.MapWidth, exposed.right() / cw); ++x) {
      dottedVertical(painter, x * cw, exposed.top(), bottom);
    }
    for (int y = firstY; y <= std::min(map.MapHeight, exposed.bottom() / ch); ++y) {
      dottedHorizontal(painter, y * ch, exposed.left(), right);
    }
  }
}

void TilemapMapView::mousePressEvent(QMouseEvent* event) {
  // A press outside every cell emits nothing; only the button that changed is reported.
  if (std::optional<QPoint> cell = state_.MapCellAt(event->position().toPoint())) emit cellPressed(*cell, event->button());
}

void TilemapMapView::mouseMoveEvent(QMouseEvent* event) {
  // Moves outside the map emit nothing, so a drag that leaves the map sends no cells until it
  // comes back.
  if (std::optional<QPoint> cell = state_.MapCellAt(event->position().toPoint())) emit cellEntered(*cell, event->buttons());
}

// Emitted for any button and any position, including outside the map, so the receiver can end a
// drag that left it.
void TilemapMapView::mouseReleaseEvent(QMouseEvent*) { emit released(); }

void TilemapMapView::wheelEvent(QWheelEvent* event) {
  if (const int steps = zoomSteps(event)) emit zoomWheel(steps);
}

TilemapPaletteView::TilemapPaletteView(const TilemapEditorState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TilemapPaletteView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  painter.fillRect(exposed, kGridColor);
  const QImage& tileset = state_.Tileset;
  // Without a tileset, or with fewer than one column, only the grey fill is painted.
  if (tileset.isNull() || state_.TilesetColumns < 1) return;
  const double zoom = state_.PaletteZoom;
  const int tw = state_.Map.TileWidth;
  const int th = state_.Map.TileHeight;
  const int columns = state_.TilesetColumns;
  const int rows = state_.TilesetRows;
  // Each edge is rounded once from unscaled pixels, so tile n ends exactly where tile n+1 starts.
  auto scaled = [zoom](int pixels) { return static_cast<int>(std::lround(pixels * zoom)); };
  const int tilesRight = scaled(columns * tw);
  const int tilesBottom = scaled(rows * th);

  // The whole tiles in one scaled draw; the clip keeps it to what is exposed.
  painter.setClipRect(exposed);
  // Only the whole columns*rows block is scaled into place; tileset pixels outside it go to the
  // strips below.
  painter.drawImage(QRect(0, 0, tilesRight, tilesBottom), tileset, QRect(0, 0, columns * tw, rows * th));
  const QBrush leftoverHatch(kLeftoverHatch, Qt::BDiagPattern);
  // Pixels to the right of the last whole column are stretched over the rest of the widget's width
  // and hatched. Example: a 100-pixel-wide tileset with tw 16 and 6 columns leaves 4 pixels, which
  // fill from tilesRight to width().
  if (tileset.width() > columns * tw) {
    const QRect strip(tilesRight, 0, width() - tilesRight, tilesBottom);
    painter.drawImage(strip, tileset, QRect(columns * tw, 0, tileset.width() - columns * tw, rows * th));
    painter.fillRect(strip, leftoverHatch);
  }
  if (tileset.height() > rows * th) {
    // The bottom strip takes the full tileset width and stretches it over the whole widget below
    // the tile rows.
    const QRect strip(0, tilesBottom, width(), height() - tilesBottom);
    painter.drawImage(strip, tileset, QRect(0, rows * th, tileset.width(), tileset.height() - rows * th));
    painter.fillRect(strip, leftoverHatch);
  }
  // Tiles the grid export cannot hold.
  const QBrush unpaintable(kUnpaintableHatch, Qt::BDiagPattern);
  // Every tile number above kMaxExportableTile, up to the last grid tile, is hatched; none are
  // when the grid holds no more tiles than that.
  for (int tile = kMaxExportableTile + 1; tile < columns * rows; ++tile) {
    const int column = tile % columns;
    const int row = tile / columns;
    // Width and height are differences of rounded edges, matching the grid lines: tw 5 at zoom 1.3
    // puts edges at 0, 7 and 13, giving widths 7 and 6.
    const QRect rect(scaled(column * tw), scaled(row * th), scaled((column + 1) * tw) - scaled(column * tw),
                     scaled((row + 1) * th) - scaled(row * th));
    // Tiles outside the exposed rectangle are not filled, though the loop still visits every tile
    // in range.
    if (rect.intersects(exposed)) painter.fillRect(rect, unpaintable);
  }
  if (state_.ShowPaletteGrid) {
    painter.setPen(QPen(kGridColor, 1, Qt::DotLine));
    // columns+1 lines, so both outer edges are drawn. Each line is drawn only if its x is exposed,
    // and it stops at the last tile row.
    for (int column = 0; column <= columns; ++column) {
      const int x = scaled(column * tw);
      if (x >= exposed.left() && x <= exposed.right()) dottedVertical(painter, x, exposed.top(), std::min(exposed.bottom(), tilesBottom));
    }
    for (int row = 0; row <= rows; ++row) {
      const int y = scaled(row * th);
      if (y >= exposed.top() && y <= exposed.bottom()) dottedHorizontal(painter, y, exposed.left(), std::min(exposed.right(), tilesRight));
    }
  }
  const int selected = state_.SelectedTile;
  // A selection that is negative or past the last tile draws no frame.
  if (selected >= 0 && selected < columns * rows) {
    painter.setPen(QPen(kNumberColor, 2));
    painter.setBrush(Qt::NoBrush);
    const int column = selected % columns;
    const int row = selected / columns;
    // The frame runs from the tile's top-left corner to the next tile's top-left corner, on the
    // same rounded edges as the grid.
    painter.drawRect(QRect(QPoint(scaled(column * tw), scaled(row * th)), QPoint(scaled((column + 1) * tw), scaled((row + 1) * th))));
  }
}

void TilemapPaletteView::mousePressEvent(QMouseEvent* event) { emit pressed(event->position().toPoint(), event->button()); }

void TilemapPaletteView::wheelEvent(QWheelEvent* event) {
  if (const int steps = zoomSteps(event)) emit zoomWheel(steps);
}

TilemapSwatch::TilemapSwatch(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setFixedSize(40, 20);
}

void TilemapSwatch::SetColor(const QColor& color) {
  color_ = color;
  // update only schedules a repaint; the new colour appears on the next paint.
  update();
}

void TilemapSwatch::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(contentsRect(), color_);
  }
  QFrame::paintEvent(event);
}

// Reports the released button whether or not the cursor is still over the swatch.
void TilemapSwatch::mouseReleaseEvent(QMouseEvent* event) { emit released(event->button()); }
