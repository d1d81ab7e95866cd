// The image editor's drawing rules, written pixel by pixel on a Format_ARGB32
// image: every tool except the ellipse outline replaces pixels (no blending,
// no anti-aliasing), so what a tool does is exact and can be tested pixel by
// pixel. Points are image pixels; what falls outside the image is skipped.
//
// Each tool tells a BeforePixelChange hook the box of pixels it is about to
// change, before it changes any of them; the document's history keeps the old
// pixels of those boxes, so a drawing step costs memory for what it touches
// only. The boxes lie inside the image; a tool may report a box more than once.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <functional>

#include "ide/editors/core/image_editor_types.h"

using BeforePixelChange = std::function<void(const QRect& box)>;

// The pixels within radius BrushSize - 1 of centre (dx² + dy² <= r²): 1 pixel
// for size 1, 5 for size 2, 13 for size 3. Sizes below 1 count as 1.
void StampBrush(QImage& image, QPoint centre, int brushSize, QRgb colour, const BeforePixelChange& before = {});

// Bresenham's line from `from` to `to`, both ends included, with the brush
// stamped at every point.
void DrawBrushLine(QImage& image, QPoint from, QPoint to, int brushSize, QRgb colour,
                   const BeforePixelChange& before = {});

// A one-pixel border on the outermost pixels of box (inclusive corners, any
// order), whatever the brush size; its inside is set to fill when filled.
void DrawRectangleShape(QImage& image, QPoint corner1, QPoint corner2, QRgb colour, bool filled, QRgb fill,
                        const BeforePixelChange& before = {});

// Every pixel of the box with ((x - cx) / rx)² + ((y - cy) / ry)² <= 1, where
// the centre is the box's and the radii are half its extent, at least 0.5.
void FillEllipseInside(QImage& image, QPoint corner1, QPoint corner2, QRgb colour,
                       const BeforePixelChange& before = {});

// The anti-aliased ring of the ellipse inscribed in the box (centre the box's,
// radii half its extent and at least 1), pen width penWidth (at least 1),
// blended over the pixels by the area it covers, with pixel centres at
// integer coordinates. Nothing outside the box grown by half the pen (rounded
// up) changes.
void DrawEllipseOutline(QImage& image, QPoint corner1, QPoint corner2, int penWidth, QRgb colour,
                        const BeforePixelChange& before = {});

// What the line, rectangle and ellipse tools draw when a drag ends: colour is
// the button's, other the other colour (the inside of filled shapes). Other
// tools draw nothing.
struct ShapeStyle {
  int brushSize = 1;
  QRgb colour = 0xFF000000;
  QRgb other = 0xFFFFFFFF;
  bool filled = false;
};
void CommitShape(QImage& image, TImageEditorFinalTool tool, QPoint start, QPoint end, const ShapeStyle& style,
                 const BeforePixelChange& before = {});

// Replaces the 4-connected region of pixels equal in all four bytes to the
// pixel at seed with colour. Returns the number of pixels set: 0 for a seed
// outside the image or a region that already has exactly that value.
// Works a row span at a time with a stack of seeds, so its memory stays small
// whatever the region.
int64_t FloodFill(QImage& image, QPoint seed, QRgb colour, const BeforePixelChange& before = {});
