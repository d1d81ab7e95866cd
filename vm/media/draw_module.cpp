// The Draw module: immediate drawing into the display's renderer. Primitives
// and text are opaque; bitmaps are transparent where their colour key is.
// Failures are returned as error values, except those of font, tilemap and
// scene, which raise. Without an open window the natives check their
// arguments and draw nothing.
#include <SDL2_gfxPrimitives.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vm/errors.h"
#include "vm/media/byte_buffer.h"
#include "vm/media/draw_hooks.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/render.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/media/physics_glue.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// The renderer is null while no window is open, and that is what the natives test before drawing.
SDL_Renderer* Renderer() { return g_display.renderer; }

// Colours are 0xRRGGBB; bits above 24 are ignored and alpha is always 255, so 0x12FF8000 draws as
// (255, 128, 0).
void UseColour(uint32_t colour) {
  SDL_SetRenderDrawColor(Renderer(), (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255);
}

// Colour channels for SDL2_gfx, opaque.
struct Rgb {
  uint8_t r, g, b;
  explicit Rgb(uint32_t colour) : r((colour >> 16) & 0xFF), g((colour >> 8) & 0xFF), b(colour & 0xFF) {}
};

// A position or size argument: truncated, then its low 16 bits (signed).
int16_t Short(Value number) { return (int16_t)NumberWrapToInt32(number); }

// 32-bit positions add and multiply wrapping, as the 32-bit fields they are.
int32_t Wrapped(int64_t value) { return (int32_t)(uint32_t)(uint64_t)value; }
// A 32-bit position argument in window coordinates: the view offset added.
int32_t ViewX(Value number) { return Wrapped((int64_t)NumberWrapToInt32(number) + g_display.viewX); }
// The sum is formed in 64 bits and then wrapped, so an argument of 2147483647 with viewY 1 gives
// -2147483648 without signed overflow.
int32_t ViewY(Value number) { return Wrapped((int64_t)NumberWrapToInt32(number) + g_display.viewY); }

// True when all count values starting at args are numbers; a count of 0 gives true.
bool AllNumbers(const Value* args, int count) {
  for (int i = 0; i < count; i++) {
    if (!IsNumber(args[i])) return false;
  }
  return true;
}

// The optional "filled" argument: absent is false, else exactly true or false.
bool FilledArgument(int argCount, Value* args, int index, bool* filled) {
  *filled = false;
  // An index past argCount means the argument was left out, so filled stays false; otherwise only
  // a boolean passes.
  return index > argCount || CheckBool(args[index], filled);
}

// sprite(x) draws one sprite, or each sprite of a list or array at offset 0, 0; items that are not
// sprites are skipped without an error.
Value DrawSprites(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  Value target = args[1];
  if (IsSprite(target)) {
    DrawSprite(SpriteOf(target), 0, 0);
    return NIL_VAL;
  }
  const Value* items;
  int32_t count;
  if (!ListOrArrayItems(target, &items, &count)) return ErrorValue(ERR_TYPE_MISMATCH);
  for (int32_t i = 0; i < count; i++) {
    if (IsSprite(items[i])) DrawSprite(SpriteOf(items[i]), 0, 0);
  }
  return NIL_VAL;
}

// Arguments are (x, y, bitmap[, angle]); position and angle are cut to 16 bits. opaque is passed
// to DrawImage and is the only difference between bitmap and bitmapOpaque.
Value DrawBitmapAt(int argCount, Value* args, bool opaque) {
  if (argCount != 3 && argCount != 4) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  ObjBitmap* bitmap;
  if (!IsNumber(args[1]) || !IsNumber(args[2]) || !CheckBitmap(args[3], &bitmap) ||
      (argCount == 4 && !IsNumber(args[4]))) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  int16_t angle = argCount == 4 ? Short(args[4]) : 0;
  DrawImage(bitmap->image, Short(args[1]), Short(args[2]), angle, opaque);
  return NIL_VAL;
}
Value Bitmap(int argCount, Value* args) { return DrawBitmapAt(argCount, args, false); }
Value BitmapOpaque(int argCount, Value* args) { return DrawBitmapAt(argCount, args, true); }

// An index-coloured image stretched over the rendering area: byte r * width + c
// of the buffer picks the palette entry of pixel (c, r). Entries that are not
// integers, and bytes past the palette, are black.
Value PixelBuffer(int argCount, Value* args) {
  if (argCount != 6) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  int32_t x, y, width, height;
  const uint8_t* data;
  uint32_t length;
  ObjArray* palette;
  if (!CheckInt(args[1], &x) || !CheckInt(args[2], &y) || !CheckInt(args[3], &width) || !CheckInt(args[4], &height) ||
      !GetByteBuffer(args[5], &data, &length) || !CheckArray(args[6], &palette)) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  // A zero or negative size draws nothing and is not an error.
  if (width <= 0 || height <= 0) return NIL_VAL;
  // The product is formed in 64 bits so that it cannot overflow; for example, a 4×3 image needs at
  // least 12 bytes.
  if ((uint64_t)width * (uint64_t)height > length) return ErrorValue(ERR_INDEX_OUT_OF_RANGE);
  if (Renderer() == nullptr) return NIL_VAL;
  uint32_t colours[256] = {};
  // At most the first 256 palette entries are used, each cut to 24 bits with full alpha.
  for (int32_t i = 0; i < 256 && i < palette->count; i++) {
    if (IsInt(palette->items[i])) colours[i] = 0xFF000000u | ((uint32_t)AsInt(palette->items[i]) & 0xFFFFFF);
    else colours[i] = 0xFF000000u;
  }
  // The zero-filled array would give alpha 0, so the entries past the palette are set to opaque
  // black explicitly; a byte value of 200 with a 16-entry palette draws black.
  for (int32_t i = palette->count < 0 ? 0 : palette->count; i < 256; i++) colours[i] = 0xFF000000u;
  // ARGB8888 matches the 0xAARRGGBB words that colours holds.
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (image == nullptr) return NIL_VAL;
  for (int32_t r = 0; r < height; r++) {
    // Surface rows are found through pitch, which can be larger than width * 4, while source rows
    // are packed width bytes apart.
    uint32_t* row = (uint32_t*)((uint8_t*)image->pixels + (size_t)r * image->pitch);
    const uint8_t* source = data + (size_t)r * width;
    for (int32_t c = 0; c < width; c++) row[c] = colours[source[c]];
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(Renderer(), image);
  if (texture != nullptr) {
    // A null destination stretches the image over the whole rendering area; the texture is made
    // and destroyed on every call.
    SDL_RenderCopy(Renderer(), texture, nullptr, nullptr);
    SDL_DestroyTexture(texture);
  }
  SDL_FreeSurface(image);
  return NIL_VAL;
}

// An ellipse (or circle) about (x, y) in the draw colour, outline or filled.
void DrawEllipse(int16_t x, int16_t y, int16_t rx, int16_t ry, bool filled) {
  // Without a window nothing is drawn; SDL2_gfx takes the colour as separate channels.
  if (Renderer() == nullptr) return;
  Rgb c(g_display.drawColour);
  if (filled) filledEllipseRGBA(Renderer(), x, y, rx, ry, c.r, c.g, c.b, 255);
  else ellipseRGBA(Renderer(), x, y, rx, ry, c.r, c.g, c.b, 255);
}

Value Circle(int argCount, Value* args) {
  if (argCount != 3 && argCount != 4) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  bool filled;
  if (!AllNumbers(args + 1, 3) || !FilledArgument(argCount, args, 4, &filled)) return ErrorValue(ERR_TYPE_MISMATCH);
  // The single radius is passed for both axes.
  DrawEllipse(Short(args[1]), Short(args[2]), Short(args[3]), Short(args[3]), filled);
  return NIL_VAL;
}

Value Line(int argCount, Value* args) {
  if (argCount != 4) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (!AllNumbers(args + 1, 4)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (Renderer() == nullptr) return NIL_VAL;
  UseColour(g_display.drawColour);
  // All four values are cut to 16 bits before they reach SDL.
  SDL_RenderDrawLine(Renderer(), Short(args[1]), Short(args[2]), Short(args[3]), Short(args[4]));
  return NIL_VAL;
}

Value Ellipse(int argCount, Value* args) {
  if (argCount != 4 && argCount != 5) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  bool filled;
  if (!AllNumbers(args + 1, 4) || !FilledArgument(argCount, args, 5, &filled)) return ErrorValue(ERR_TYPE_MISMATCH);
  // The view offset is added after the 16-bit cut and the sum is cut again, so 32767 plus 1
  // becomes -32768.
  DrawEllipse((int16_t)(Short(args[1]) + g_display.viewX), (int16_t)(Short(args[2]) + g_display.viewY), Short(args[3]),
              Short(args[4]), filled);
  return NIL_VAL;
}

Value Rect(int argCount, Value* args) {
  if (argCount != 4 && argCount != 5) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  bool filled;
  if (!AllNumbers(args + 1, 4) || !FilledArgument(argCount, args, 5, &filled)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (Renderer() == nullptr) return NIL_VAL;
  // A filled rectangle uses SDL with 32-bit x, y, w and h. An outline goes through SDL2_gfx with
  // the corners (x, y) and (x + w, y + h) cut to 16 bits: rect(10, 20, 30, 40) with a zero view
  // gives (10, 20) and (40, 60).
  int32_t x = ViewX(args[1]), y = ViewY(args[2]);
  int32_t w = NumberWrapToInt32(args[3]), h = NumberWrapToInt32(args[4]);
  if (filled) {
    UseColour(g_display.drawColour);
    SDL_Rect rect{x, y, w, h};
    SDL_RenderFillRect(Renderer(), &rect);
  } else {
    Rgb c(g_display.drawColour);
    rectangleRGBA(Renderer(), (int16_t)x, (int16_t)y, (int16_t)Wrapped((int64_t)x + w), (int16_t)Wrapped((int64_t)y + h),
                  c.r, c.g, c.b, 255);
  }
  return NIL_VAL;
}

// The list alternates x and y values, and an odd count is ERR_INVALID_VALUE. Fewer than three
// points, or no window, returns true without drawing.
Value Polygon(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  ObjList* list;
  bool filled;
  if (!CheckList(args[1], &list) || !FilledArgument(argCount, args, 2, &filled)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (list->count % 2 != 0) return ErrorValue(ERR_INVALID_VALUE);
  if (!AllNumbers(list->items, list->count)) return ErrorValue(ERR_TYPE_MISMATCH);
  int points = list->count / 2;
  if (points < 3 || Renderer() == nullptr) return TRUE_VAL;
  // Kept between calls: no allocation per frame once the largest polygon was drawn.
  static std::vector<Sint16> xs, ys;
  // A failed resize throws bad_alloc, which is turned into an error value instead of leaving the
  // native.
  try {
    xs.resize((size_t)points);
    ys.resize((size_t)points);
  } catch (const std::bad_alloc&) {
    return ErrorValue(ERR_OUT_OF_MEMORY);
  }
  for (int i = 0; i < points; i++) {
    xs[(size_t)i] = Short(list->items[2 * i]);
    ys[(size_t)i] = Short(list->items[2 * i + 1]);
  }
  Rgb c(g_display.drawColour);
  if (filled) filledPolygonRGBA(Renderer(), xs.data(), ys.data(), points, c.r, c.g, c.b, 255);
  else polygonRGBA(Renderer(), xs.data(), ys.data(), points, c.r, c.g, c.b, 255);
  return TRUE_VAL;
}

// A read returns the stored 32 bits as int32, so a value with bit 31 set reads back negative; a
// write stores any int32, and UseColour ignores its top byte.
Value ColourProperty(int argCount, Value* args, uint32_t* colour) {
  if (argCount == 0) return IntValue((int32_t)*colour);
  int32_t value;
  if (!CheckInt(args[1], &value)) return ErrorValue(ERR_TYPE_MISMATCH);
  *colour = (uint32_t)value;
  return NIL_VAL;
}
Value Colour(int argCount, Value* args) { return ColourProperty(argCount, args, &g_display.drawColour); }
Value BackgroundColour(int argCount, Value* args) { return ColourProperty(argCount, args, &g_display.backgroundColour); }

Value SetPixel(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  // The point is either setPixel(x, y) or setPixel([x, y]); point is aimed at the arguments or at
  // the list items so that one check serves both forms.
  const Value* point = args + 1;
  if (argCount == 1) {
    ObjList* list;
    if (!CheckList(args[1], &list)) return ErrorValue(ERR_TYPE_MISMATCH);
    if (list->count != 2) return ErrorValue(ERR_INVALID_VALUE);
    point = list->items;
  }
  if (!AllNumbers(point, 2)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (Renderer() == nullptr) return NIL_VAL;
  UseColour(g_display.drawColour);
  // The view offset is added after each coordinate is cut to 16 bits.
  SDL_RenderDrawPoint(Renderer(), Short(point[0]) + g_display.viewX, Short(point[1]) + g_display.viewY);
  return NIL_VAL;
}

// Reads one pixel of the renderer at (x, y), cut to 16 bits, and prints its channels; the native
// itself returns nil, not the colour.
Value GetPixel(int argCount, Value* args) {
  if (argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (!AllNumbers(args + 1, 2)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (Renderer() == nullptr) return NIL_VAL;
  int x = Short(args[1]), y = Short(args[2]);
  SDL_Rect rect{x, y, 1, 1};
  uint32_t pixel = 0;
  SDL_RenderReadPixels(Renderer(), &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  std::printf("Color del p\xEF\xBF\xBDxel en (%d, %d): R=%d, G=%d, B=%d, A=%d\n", x, y, (int)((pixel >> 16) & 0xFF),
              (int)((pixel >> 8) & 0xFF), (int)(pixel & 0xFF), (int)(pixel >> 24));
  return NIL_VAL;
}

Value Cls(int argCount, Value* args) {
  if (argCount > 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  // cls() clears with colorBG; cls(c) clears with c this once and leaves colorBG unchanged.
  int32_t colour = (int32_t)g_display.backgroundColour;
  if (argCount == 1 && !CheckInt(args[1], &colour)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (Renderer() == nullptr) return NIL_VAL;
  UseColour((uint32_t)colour);
  SDL_RenderClear(Renderer());  // the whole window, clip or not
  return NIL_VAL;
}

// The start of a UTF-8 text that a line `width` pixels wide can show: every
// character the font draws moves on at least one pixel, so at most width + 1
// characters are rendered however long the text is.
std::string VisibleText(const char* text, size_t width) {
  size_t characters = 0, end = 0;
  for (; text[end] != '\0'; end++) {
    if (((uint8_t)text[end] & 0xC0) != 0x80 && characters++ > width) break;
  }
  return std::string(text, end);
}

// text(x, y, string[, colour]); an empty string, no font or no window draws nothing.
Value Text(int argCount, Value* args) {
  if (argCount != 3 && argCount != 4) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  const char* text;
  int32_t colour = (int32_t)g_display.drawColour;
  if (!AllNumbers(args + 1, 2) || !CheckString(args[3], &text) || (argCount == 4 && !CheckInt(args[4], &colour))) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  if (Renderer() == nullptr || g_display.font == nullptr || text[0] == '\0') return NIL_VAL;
  // The position is unsigned 16-bit: a negative one lands far outside the window.
  const int x = (uint16_t)NumberWrapToInt32(args[1]) + g_display.viewX;
  const int y = (uint16_t)NumberWrapToInt32(args[2]) + g_display.viewY;
  int windowWidth = 0, windowHeight = 0;
  // A failed size query, or a start at or past the right or bottom edge, draws nothing; past that
  // check windowWidth - x is positive.
  if (SDL_GetRendererOutputSize(Renderer(), &windowWidth, &windowHeight) != 0 || x >= windowWidth ||
      y >= windowHeight) {
    return NIL_VAL;
  }
  const std::string shown = VisibleText(text, (size_t)(windowWidth - x));
  // The casts keep the low 8 bits of each channel, and alpha is 255.
  SDL_Color ink{(uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Solid(g_display.font, shown.c_str(), ink);
  if (rendered == nullptr) return NIL_VAL;  // nothing the font can show
  SDL_Texture* texture = SDL_CreateTextureFromSurface(Renderer(), rendered);
  if (texture != nullptr) {
    // The target takes the rendered surface's own size, so the text is not scaled.
    SDL_Rect target{x, y, rendered->w, rendered->h};
    SDL_RenderCopy(Renderer(), texture, nullptr, &target);
    SDL_DestroyTexture(texture);
  }
  SDL_FreeSurface(rendered);
  return NIL_VAL;
}

// font() returns the index; font(n) accepts 0 to 8 and raises otherwise. Here it only stores the
// index in g_display.fontIndex.
Value Font(int argCount, Value* args) {
  if (argCount > 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (argCount == 0) return IntValue(g_display.fontIndex);
  int32_t index;
  if (!CheckInt(args[1], &index)) return ArgTypeError("The \xEF\xBF\xBD" "font\xEF\xBF\xBD property must be an integer.");
  if (index < 0 || index > 8) return ArgValueError("Font index out of range in 'draw.font(nfont)'. Valid: 0..8.");
  g_display.fontIndex = (uint8_t)index;
  return TRUE_VAL;
}

// gridBitmap(grid, value, bitmap, x, y, stepX, stepY) draws the bitmap, at its own size, on each
// cell whose byte equals value cut to 8 bits, so 256 matches 0.
Value GridBitmap(int argCount, Value* args) {
  if (argCount != 7) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  GridMapData* grid;
  int32_t value;
  ObjBitmap* bitmap;
  if (!CheckGridMap(args[1], &grid) || !CheckInt(args[2], &value) || !CheckBitmap(args[3], &bitmap) ||
      !AllNumbers(args + 4, 4)) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  SDL_Texture* texture = ImageTexture(bitmap->image);
  if (texture == nullptr) return NIL_VAL;
  int32_t x = ViewX(args[4]), y = ViewY(args[5]);
  int32_t stepX = NumberWrapToInt32(args[6]), stepY = NumberWrapToInt32(args[7]);
  uint8_t wanted = (uint8_t)value;
  const uint8_t* cell = grid->cells;
  for (int32_t r = 0; r < grid->height; r++) {
    // Cells are walked row-major with one pointer step per cell. With x 10 and stepX 16, column 3
    // lands at 58 before the view offset.
    for (int32_t c = 0; c < grid->width; c++, cell++) {
      if (*cell != wanted) continue;
      SDL_Rect target{Wrapped(x + (int64_t)c * stepX), Wrapped(y + (int64_t)r * stepY), bitmap->width, bitmap->height};
      SDL_RenderCopy(Renderer(), texture, nullptr, &target);
    }
  }
  return NIL_VAL;
}

// bitmapBatch(bitmap, [x0, y0, x1, y1, ...]): the count must be even and at least 2. A pair
// holding a non-number is skipped without an error, and each other pair draws at its view-shifted
// position.
Value BitmapBatch(int argCount, Value* args) {
  if (argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  ObjBitmap* bitmap;
  ObjArray* points;
  if (!CheckBitmap(args[1], &bitmap) || !CheckArray(args[2], &points)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (points->count < 2 || points->count % 2 != 0) return ErrorValue(ERR_INVALID_VALUE);
  SDL_Texture* texture = ImageTexture(bitmap->image);
  if (texture == nullptr) return NIL_VAL;
  for (int32_t i = 0; i + 1 < points->count; i += 2) {
    if (!AllNumbers(points->items + i, 2)) continue;
    SDL_Rect target{ViewX(points->items[i]), ViewY(points->items[i + 1]), bitmap->width, bitmap->height};
    SDL_RenderCopy(Renderer(), texture, nullptr, &target);
  }
  return NIL_VAL;
}

// tilemap(grid[, tileset[, emptyTile]]): a tileset argument overrides the grid's own, and
// emptyTile defaults to the grid's and is cut to 8 bits.
Value TileMap(int argCount, Value* args) {
  if (argCount < 1 || argCount > 3) {
    return ArgCountError("draw.tilemap expects 1 to 3 arguments: (gridmap [, tileset [, emptyTile]])");
  }
  GridMapData* grid;
  if (!CheckGridMap(args[1], &grid)) return ArgTypeError("First argument must be a GridMap.");
  ObjBitmap* tileset = GridMapObjectOf(args[1])->tileset;
  if (argCount == 1 && tileset == nullptr) {
    return ArgValueError("No tileset provided and GridMap has no tileset assigned. Use grid.tileset(bitmap) first.");
  }
  if (argCount >= 2 && !CheckBitmap(args[2], &tileset)) return ArgTypeError("Second argument must be a Bitmap (tileset).");
  int32_t emptyTile = grid->emptyTile;
  if (argCount == 3 && !CheckInt(args[3], &emptyTile)) return ArgTypeError("emptyTile must be an integer.");
  Value failure = CheckTileMapDrawable(grid, tileset);
  if (failure != kArgsOk) return failure;
  // The map position saturates to the int32 range instead of wrapping.
  DrawTileMap(grid, tileset->image, (uint8_t)emptyTile, SaturateToInt32(grid->x), SaturateToInt32(grid->y));
  return NIL_VAL;
}


}  // namespace

// A zero tile width or height fails first, then a tileset narrower or shorter than one tile.
Value CheckTileMapDrawable(const GridMapData* grid, const ObjBitmap* tileset) {
  int tw = grid->tileWidth, th = grid->tileHeight;
  if (tw == 0 || th == 0) return ArgValueError("GridMap tileWidth/tileHeight not set. Use grid.setTileSize(w,h) first.");
  if (tileset->width < tw || tileset->height < th) {
    return ArgValueError("Tileset too small (%dx%d) for tile size (%dx%d).", tileset->width, tileset->height, tw, th);
  }
  if (tileset->width / tw == 0) return ArgValueError("Tileset width smaller than tile width.");
  return kArgsOk;
}

// Each call resets the display clock and sets the draw colour to white and the background colour
// to black, so opening the module again would reset them.
ObjModule* OpenDrawModule() {
  PrepareMediaRuntime();
  ObjModule* module = BeginModule("Draw");
  Table* members = &module->members;
  DefineNative(members, "sprite", DrawSprites);
  DefineNative(members, "bitmap", Bitmap);
  DefineNative(members, "bitmapOpaque", BitmapOpaque);
  DefineNative(members, "bytes", PixelBuffer);
  DefineNative(members, "circle", Circle);
  DefineNative(members, "line", Line);
  DefineNative(members, "ellipse", Ellipse);
  DefineNative(members, "rect", Rect);
  DefineNative(members, "polygon", Polygon);
  DefineNativeProperty(members, "color", Colour);
  DefineNativeProperty(members, "colorBG", BackgroundColour);
  DefineNative(members, "setPixel", SetPixel);
  DefineNative(members, "getPixel", GetPixel);
  DefineNative(members, "cls", Cls);
  DefineNative(members, "text", Text);
  DefineNative(members, "font", Font);
  DefineNative(members, "gridBitmap", GridBitmap);
  DefineNative(members, "bitmapBatch", BitmapBatch);
  DefineNative(members, "tilemap", TileMap);
  DefineNative(members, "scene", DrawSceneNative);
  EndModule();
  DisplayResetClock();
  g_display.drawColour = 0xFFFFFF;
  g_display.backgroundColour = 0;
  return module;
}

// Later calls return the cached module without resetting the colours or the clock.
ObjModule* OpenDrawModuleOnce() {
  ObjModule* module = vm.moduleCache[NativeModuleIndexOf_Draw];
  if (module != nullptr) return module;
  module = OpenDrawModule();
  vm.moduleCache[NativeModuleIndexOf_Draw] = module;
  return module;
}
