/*
 * Runs the program's single window on SDL, with all state kept in g_display. DisplayConfigure
 * sizes the display and centres the view, and must come before DisplayStart, which starts the
 * libraries and builds the window at a scale that fits the screen. Each DisplayUpdate presents the
 * finished frame and then lays down the next frame's base before scripts draw over it. The
 * background and skin loaders turn BMP surfaces into textures, and DisplayClose undoes everything
 * DisplayStart and the loaders made. The screen-size query and the clock are function pointers
 * that can be swapped out.
 */
#include "vm/media/engine/display.h"

#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "vm/media/engine/bmp.h"
#include "vm/media/engine/playback.h"

DisplayState g_display;

namespace {

constexpr int kFontPoints = 13;
constexpr int kWindowFrameHeight = 48;

// Asks for the usable bounds first, since they leave out areas the desktop reserves. If that
// fails, it falls back to the full desktop mode of display 0.
bool QueryUsableBoundsFromSdl(int* width, int* height) {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
    *width = bounds.w;
    *height = bounds.h;
    return true;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *width = mode.w;
    *height = mode.h;
    return true;
  }
  return false;
}

// Zero at the first reading (the media library's first use).
int32_t SteadyClock() {
  // The static start is set on the first call, so every later reading counts from that moment.
  static const auto start = std::chrono::steady_clock::now();
  return (int32_t)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

UsableBoundsQuery g_usableBounds = QueryUsableBoundsFromSdl;
DisplayClock g_clock = SteadyClock;

void DestroyTexture(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

// Copies a texture over the whole window, outside the view as well.
void CopyOverWindow(SDL_Texture* texture) {
  // The clip is cleared first because the renderer is normally clipped to viewRect, which would
  // cut the copy down to the view.
  SDL_RenderSetClipRect(g_display.renderer, nullptr);
  SDL_RenderCopy(g_display.renderer, texture, nullptr, nullptr);
}

}  // namespace

void SetUsableBoundsQuery(UsableBoundsQuery query) {
  g_usableBounds = query != nullptr ? query : QueryUsableBoundsFromSdl;
}

void SetDisplayClock(DisplayClock clock) { g_clock = clock != nullptr ? clock : SteadyClock; }

int ChooseWindowScale(int configured, int width, int height, int usableWidth, int usableHeight) {
  // Clamps to 1..4. Shrinking only happens from 2 up and only when the area is known. Example:
  // configured 4, display 320x240, usable 1280x800. At 4, 4*240+48=1008 is more than 800, so it
  // tries 3, where 720+48=768 fits and the result is 3.
  int scale = configured < 1 ? 1 : configured > 4 ? 4 : configured;
  if (usableWidth > 0 && usableHeight > 0 && scale >= 2) {
    while (scale > 1 && (scale * width > usableWidth || scale * height + kWindowFrameHeight > usableHeight)) scale--;
  }
  return scale;
}

void DisplayConfigure(uint16_t width, uint16_t height) {
  DisplayState& d = g_display;
  // Even orientations swap the sides. With orientation 0, open(320,240) gives a 240x320 display.
  bool swap = d.orientation % 2 == 0;
  d.displayWidth = swap ? height : width;
  d.displayHeight = swap ? width : height;
  if (d.viewWidth == 0 || d.viewHeight == 0) {
    d.viewWidth = d.displayWidth;
    d.viewHeight = d.displayHeight;
  }
  // Centres the view. A 200x100 view on a 320x240 display gets x=60 and y=70.
  d.viewRect.x = ((int)d.displayWidth - (int)d.viewWidth) / 2;
  d.viewRect.y = ((int)d.displayHeight - (int)d.viewHeight) / 2;
  d.viewRect.w = d.viewWidth;
  d.viewRect.h = d.viewHeight;
  d.viewX = (int16_t)d.viewRect.x;
  d.viewY = (int16_t)d.viewRect.y;
}

DisplayStartResult DisplayStart() {
  DisplayState& d = g_display;
  // Each later library failure shuts down the ones already started, so a LibraryFailed result
  // leaves nothing running.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return DisplayStartResult::LibraryFailed;
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return DisplayStartResult::LibraryFailed;
  }
  if (TTF_Init() != 0) {
    IMG_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return DisplayStartResult::LibraryFailed;
  }
  // From here on, any failure leaves the libraries running with videoStarted set, so DisplayClose
  // still stops them.
  d.videoStarted = true;

  int configured = d.windowScale < 1 ? 1 : d.windowScale > 4 ? 4 : d.windowScale;
  int usableWidth = 0, usableHeight = 0;
  if (!g_usableBounds(&usableWidth, &usableHeight)) usableWidth = usableHeight = 0;
  int scale = ChooseWindowScale(configured, d.displayWidth, d.displayHeight, usableWidth, usableHeight);
  if (scale != configured) std::printf("Window scale x%d does not fit on screen, using x%d\n", configured, scale);
  // SDL reads hint value "0" as nearest-pixel sampling, so magnified pixels stay sharp.
  if (scale > 1) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");

  if (SDL_CreateWindowAndRenderer(scale * d.displayWidth, scale * d.displayHeight, 0, &d.window, &d.renderer) != 0) {
    return DisplayStartResult::WindowFailed;
  }
  // The logical size lets drawing use display coordinates while SDL scales them up to the larger
  // window.
  if (scale > 1) SDL_RenderSetLogicalSize(d.renderer, d.displayWidth, d.displayHeight);
  SDL_RenderSetClipRect(d.renderer, &d.viewRect);

  const char* fontPath = FindDisplayFont();
  d.font = fontPath != nullptr ? TTF_OpenFont(fontPath, kFontPoints) : nullptr;
  if (d.font == nullptr) return DisplayStartResult::FontFailed;

  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  SDL_RenderClear(d.renderer);
  return DisplayStartResult::Ok;
}

uint32_t DisplayClose() {
  DisplayState& d = g_display;
  DestroyTexture(d.background);
  DestroyTexture(d.skin);
  // The byte count is captured before it is zeroed, so the caller can take it off the image memory
  // count.
  uint32_t released = d.backgroundBytes;
  d.backgroundBytes = 0;
  d.backgroundWidth = d.backgroundHeight = 0;
  d.autoClear = true;
  d.showBackground = false;
  if (d.font != nullptr) TTF_CloseFont(d.font);
  d.font = nullptr;
  if (d.renderer != nullptr) SDL_DestroyRenderer(d.renderer);
  d.renderer = nullptr;
  if (d.window != nullptr) SDL_DestroyWindow(d.window);
  d.window = nullptr;
  if (d.videoStarted) {
    TTF_Quit();
    IMG_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    d.videoStarted = false;
  }
  // A zero view makes the next DisplayConfigure use the whole display again.
  d.viewWidth = d.viewHeight = 0;
  return released;
}

bool DisplayUpdate() {
  DisplayState& d = g_display;
  if (d.videoStarted) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return false;
    }
  }
  Playback* playback = ActivePlayback();
  // A playback that reports false ends the update before anything is presented or timed.
  if (playback != nullptr && !PlaybackUpdate(playback, d.renderer)) return false;
  if (d.renderer != nullptr) {
    SDL_RenderSetClipRect(d.renderer, nullptr);
    // Presenting happens before the base is laid. The skin, background or clear below becomes the
    // start of the next frame, which scripts then draw over.
    SDL_RenderPresent(d.renderer);
    if (d.skin != nullptr) SDL_RenderCopy(d.renderer, d.skin, nullptr, nullptr);
    // In display mode 1 the view gets no base and the clip stays cleared.
    if (d.displayMode != 1) {
      SDL_RenderSetClipRect(d.renderer, &d.viewRect);
      if (d.showBackground && d.background != nullptr) {
        // Background coordinates are relative to the view, so the view's offset is added.
        SDL_Rect target{d.backgroundX + d.viewRect.x, d.backgroundY + d.viewRect.y, d.backgroundWidth,
                        d.backgroundHeight};
        SDL_RenderCopy(d.renderer, d.background, nullptr, &target);
      } else if (d.autoClear) {
        uint32_t c = d.backgroundColour;
        SDL_SetRenderDrawColor(d.renderer, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
        SDL_RenderFillRect(d.renderer, &d.viewRect);
      }
    }
  }
  d.clockPrevious = d.clockNow;
  // A playback with a fixed frame step moves the clock forward by exactly that step instead of
  // reading real time.
  if (playback != nullptr && playback->frameMs != 0) {
    d.clockNow = (int32_t)((uint32_t)d.clockNow + playback->frameMs);
  } else {
    d.clockNow = g_clock();
  }
  // Converts milliseconds to seconds. Readings 1000 and 1016 give 0.016.
  d.frameTime = (float)(d.clockNow - d.clockPrevious) / 1000.0f;
  return true;
}

void DisplayResetClock() {
  g_display.clockNow = g_display.clockPrevious = g_clock();
  g_display.frameTime = 0;
}

bool DisplayLoadBackground(const char* hostPath, uint32_t* bytesBefore) {
  DisplayState& d = g_display;
  *bytesBefore = 0;
  SDL_Surface* image = ReadBmpFile(hostPath);
  if (image == nullptr) {
    std::printf("Error al cargar la imagen: %s\n", SDL_GetError());
    return false;
  }
  SDL_Texture* texture = d.renderer != nullptr ? SDL_CreateTextureFromSurface(d.renderer, image) : nullptr;
  if (texture == nullptr) {
    if (d.renderer == nullptr) SDL_SetError("no window is open");
    std::printf("Error al crear la textura: %s\n", SDL_GetError());
    SDL_FreeSurface(image);
    return false;
  }
  uint32_t format = 0;
  int width = 0, height = 0;
  SDL_QueryTexture(texture, &format, nullptr, &width, &height);
  SDL_FreeSurface(image);
  // The old background is only released once the new texture exists, so a failed load keeps the
  // old one.
  DestroyTexture(d.background);
  *bytesBefore = d.backgroundBytes;
  d.background = texture;
  // The count is bytes per pixel times the area. A 4-byte format at 320x240 counts 307200.
  d.backgroundBytes = (uint32_t)(SDL_BYTESPERPIXEL(format) * width * height);
  d.backgroundWidth = (uint16_t)width;
  d.backgroundHeight = (uint16_t)height;
  return true;
}

SkinResult DisplayLoadSkin(const char* hostPath) {
  DisplayState& d = g_display;
  // The old skin is dropped before reading, so any failure leaves no skin at all.
  DestroyTexture(d.skin);
  SDL_Surface* image = ReadBmpFile(hostPath);
  if (image == nullptr) {
    std::printf("Error loading image (%s): %s\n", hostPath, SDL_GetError());
    return SkinResult::ReadFailed;
  }
  d.skin = d.renderer != nullptr ? SDL_CreateTextureFromSurface(d.renderer, image) : nullptr;
  SDL_FreeSurface(image);
  if (d.skin == nullptr) {
    if (d.renderer == nullptr) SDL_SetError("no window is open");
    std::printf("Error creating texture: %s\n", SDL_GetError());
    return SkinResult::TextureFailed;
  }
  CopyOverWindow(d.skin);
  // Restores the view clip that CopyOverWindow cleared, except in display mode 1, where
  // DisplayUpdate also leaves it cleared.
  if (d.displayMode != 1) SDL_RenderSetClipRect(d.renderer, &d.viewRect);
  return SkinResult::Ok;
}

const char* FindDisplayFont() {
  static const char* const kNames[] = {"font/consola.ttf", "font/DejaVuSansMono.ttf"};
  for (const char* name : kNames) {
    if (access(name, R_OK) == 0) return name;
  }
  // The string is static so the returned pointer stays valid after return, until the next call
  // overwrites it.
  static std::string besideExecutable;
  char executable[4096];
  // readlink does not add a terminator, so one byte is kept free and the terminator is written by
  // hand.
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return nullptr;
  executable[length] = '\0';
  std::string folder(executable);
  folder.erase(folder.find_last_of('/') + 1);
  for (const char* name : kNames) {
    besideExecutable = folder + name;
    if (access(besideExecutable.c_str(), R_OK) == 0) return besideExecutable.c_str();
  }
  return nullptr;
}
