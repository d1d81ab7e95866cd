// The program's one window: SDL window and renderer, the text font, the view
// rectangle scripts draw into, the skin and background images and the frame
// clock. Everything runs on the interpreter thread.
//
// The display starts SDL's video subsystem only (and the image and font
// libraries) and stops only what it started, so an audio device opened by the
// sound engine outlives Display.close.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

#include "vm/media/engine/images.h"

struct DisplayState {
  int32_t windowScale = 1;  // configured magnification 1..4
  uint8_t fontIndex = 1;    // kept for Draw.font; text always uses the one font
  uint8_t displayMode = 2;  // 0..2, see DisplayUpdate
  uint8_t orientation = 1;  // 0..3; even values swap the size given to open
  uint32_t drawColour = 0xFFFFFF;
  uint16_t displayHeight = 240;
  uint16_t displayWidth = 320;
  int16_t backgroundX = 0;  // background image position, relative to the view
  int16_t backgroundY = 0;
  uint16_t backgroundWidth = 0;
  uint16_t backgroundHeight = 0;
  bool autoClear = true;
  bool showBackground = false;
  SDL_Texture* background = nullptr;
  uint32_t backgroundBytes = 0;  // what the background adds to the image memory count
  uint32_t backgroundColour = 0;
  int32_t clockNow = 0;  // milliseconds since the process started
  int32_t clockPrevious = 0;
  float frameTime = 0;  // seconds between the last two updates
  SDL_Renderer* renderer = nullptr;
  int16_t viewX = 0;  // top-left corner of the view in the window
  int16_t viewY = 0;
  TTF_Font* font = nullptr;
  uint16_t viewHeight = 0;  // 0: the whole display
  uint16_t viewWidth = 0;
  SDL_Texture* skin = nullptr;
  SDL_Rect viewRect{};  // the renderer's clip rectangle
  SDL_Window* window = nullptr;
  bool videoStarted = false;  // SDL video, image and font libraries started by open
  ImageTable images;          // images.h: every image (surface and texture), window or not
  TileCacheTable tileCaches;  // images.h: the tile maps' baked textures
};

extern DisplayState g_display;

// The usable desktop area of display 0; false when it cannot be had.
// Injectable so that tests can give any screen size.
using UsableBoundsQuery = bool (*)(int* width, int* height);
void SetUsableBoundsQuery(UsableBoundsQuery query);  // null: the SDL query

// Milliseconds since the process started; injectable for tests.
using DisplayClock = int32_t (*)();
void SetDisplayClock(DisplayClock clock);  // null: the steady clock

// The largest magnification <= the configured one (clamped to 1..4) at which a
// width x height display and 48 pixels of window frame fit the usable area.
// An unknown area (0 x 0) keeps the configured scale.
int ChooseWindowScale(int configured, int width, int height, int usableWidth, int usableHeight);

// The display and view sizes for open(width, height): orientation applied,
// a view with a zero side becomes the whole display, the view centred.
void DisplayConfigure(uint16_t width, uint16_t height);

enum class DisplayStartResult { Ok, LibraryFailed, WindowFailed, FontFailed };
// Starts the libraries, makes the window and renderer at the fitting scale,
// opens the font and clears the window. DisplayConfigure comes first.
DisplayStartResult DisplayStart();

// Releases what DisplayStart and the image loaders made, stops the video, image
// and font libraries, and resets autoClear, showBackground and the view size.
// Returns the bytes the background had added to the image memory count.
uint32_t DisplayClose();

// Ends a frame: drains the window's events (false, at once, on a quit request),
// runs the playback's steps of this update (playback.h; false at a quit step),
// presents, lays the next frame's base (skin, background or cleared view by the
// display mode) and measures the frame time.
bool DisplayUpdate();

// Sets both clock readings to now and the frame time to 0.
void DisplayResetClock();

// Reads a BMP into the background texture (replacing the old one). False after
// printing the failure. *bytesBefore gets what the replaced background had counted.
bool DisplayLoadBackground(const char* hostPath, uint32_t* bytesBefore);

enum class SkinResult { Ok, ReadFailed, TextureFailed };
// Reads a BMP into the skin texture and copies it over the whole window.
SkinResult DisplayLoadSkin(const char* hostPath);

// The font file: font/consola.ttf or font/DejaVuSansMono.ttf in the working
// folder, then in the font folder beside the executable. Null when none exists.
const char* FindDisplayFont();
