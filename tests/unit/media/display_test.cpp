// The display: window scale fitting, view rectangle, frame clock, the base
// layer laid by each update, background images and closing.
#include "media_fixture.h"

using namespace media_test;

namespace {

// Each case pairs a configured scale with a usable area for a 320 x 240 display. The cases show
// the scale clamped to 1..4 first, then lowered until 320 times it fits the width and 240 times it
// plus 48 fits the height. A 0 x 0 area keeps the clamped scale. For example, scale 4 in 1280 x
// 1000 needs 1008 rows, so it drops to 3, which needs 720 + 48 = 768.
TEST(WindowScale, FitsTheUsableArea) {
  struct Case {
    int configured, usableWidth, usableHeight, expected;
  };
  const Case cases[] = {
      {4, 1280, 1010, 4},  // 1280 <= 1280 and 960 + 48 <= 1010
      {4, 1280, 1000, 3},  // 1008 > 1000
      {9, 1280, 1010, 4},  // clamped to 4 first
      {0, 1280, 1010, 1},
      {4, 0, 0, 4},        // unknown area: kept
      {3, 320, 240, 1},    // nothing above 1 fits
      {2, 640, 527, 1},    // 480 + 48 > 527
      {2, 640, 528, 2},
  };
  for (const Case& c : cases) {
    // The streamed values name the failing case, since the loop shares one test.
    EXPECT_EQ(ChooseWindowScale(c.configured, 320, 240, c.usableWidth, c.usableHeight), c.expected)
        << c.configured << " in " << c.usableWidth << "x" << c.usableHeight;
  }
}

// Orientations 1 and 3 keep the 320 x 240 size, while 0 and 2 swap it. A view is used only when
// both its sides are non-zero, and it is centred. For example, 200 x 100 gives ((320 - 200) / 2,
// (240 - 100) / 2) = (60, 70), and 400 x 300 gives (-40, -30).
TEST(DisplayConfiguration, OrientationAndView) {
  struct Case {
    uint8_t orientation;
    uint16_t viewWidth, viewHeight;
    uint16_t displayWidth, displayHeight;
    SDL_Rect view;
  };
  const Case cases[] = {
      {1, 0, 0, 320, 240, {0, 0, 320, 240}},
      {3, 0, 0, 320, 240, {0, 0, 320, 240}},
      {0, 0, 0, 240, 320, {0, 0, 240, 320}},
      {2, 0, 0, 240, 320, {0, 0, 240, 320}},
      {1, 200, 100, 320, 240, {60, 70, 200, 100}},
      {1, 200, 0, 320, 240, {0, 0, 320, 240}},    // one side alone: the whole display
      {1, 400, 300, 320, 240, {-40, -30, 400, 300}},  // larger than the display: negative offset
  };
  for (const Case& c : cases) {
    // g_display is global, so each case starts from default state and keeps nothing from the case
    // before.
    g_display = DisplayState{};
    g_display.orientation = c.orientation;
    g_display.viewWidth = c.viewWidth;
    g_display.viewHeight = c.viewHeight;
    DisplayConfigure(320, 240);
    EXPECT_EQ(g_display.displayWidth, c.displayWidth);
    EXPECT_EQ(g_display.displayHeight, c.displayHeight);
    EXPECT_EQ(g_display.viewRect.x, c.view.x);
    EXPECT_EQ(g_display.viewRect.y, c.view.y);
    EXPECT_EQ(g_display.viewRect.w, c.view.w);
    EXPECT_EQ(g_display.viewRect.h, c.view.h);
    // viewX and viewY carry the same offset as the rectangle.
    EXPECT_EQ(g_display.viewX, c.view.x);
    EXPECT_EQ(g_display.viewY, c.view.y);
  }
  // Reset the shared state so later tests do not inherit the last case's view.
  g_display = DisplayState{};
}

// Reports 1280 x 1000, where scale 4 needs 960 + 48 = 1008 rows and so does not fit.
bool UsableBounds1280x1000(int* width, int* height) {
  *width = 1280;
  *height = 1000;
  return true;
}

// DisplayStart lowers the scale and prints why. The window becomes 3 x 320 by 3 x 240, and the
// logical size stays 320 x 240, so drawing coordinates do not change with the scale.
TEST(DisplayWindow, ScaleThatDoesNotFitIsLoweredWithAMessage) {
  g_display = DisplayState{};
  g_display.windowScale = 4;
  SetUsableBoundsQuery(UsableBounds1280x1000);
  DisplayConfigure(320, 240);
  // Capture starts before DisplayStart because that call prints the message.
  testing::internal::CaptureStdout();
  ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok) << SDL_GetError();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Window scale x4 does not fit on screen, using x3\n");
  int width, height, logicalWidth, logicalHeight;
  SDL_GetWindowSize(g_display.window, &width, &height);
  SDL_RenderGetLogicalSize(g_display.renderer, &logicalWidth, &logicalHeight);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 720);
  EXPECT_EQ(logicalWidth, 320);
  EXPECT_EQ(logicalHeight, 240);
  DisplayClose();

  // With 1010 rows, scale 4 fits exactly (1008 <= 1010), so it is kept with no message and the
  // window is 4 x 320 = 1280 wide.
  SetUsableBoundsQuery(UsableBounds1280x1010);
  DisplayConfigure(320, 240);
  testing::internal::CaptureStdout();
  ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  SDL_GetWindowSize(g_display.window, &width, &height);
  EXPECT_EQ(width, 1280);
  DisplayClose();
  // Restore the default usable-area query for the tests that follow.
  SetUsableBoundsQuery(nullptr);
  g_display = DisplayState{};
}

// Milliseconds returned by FakeClock; tests set it by hand to step time exactly.
int32_t g_fakeNow = 0;
int32_t FakeClock() { return g_fakeNow; }

// frameTime is the millisecond difference between clock readings divided by 1000. Going from 1000
// to 3000 gives 2.0, and 3000 to 3016 gives 0.016. Resetting the clock makes it 0.
TEST_F(DisplayTest, FrameTimeIsTheSecondsBetweenUpdates) {
  SetDisplayClock(FakeClock);
  g_fakeNow = 1000;
  DisplayResetClock();
  EXPECT_EQ(g_display.frameTime, 0.0f);
  g_fakeNow = 3000;
  EXPECT_TRUE(DisplayUpdate());
  EXPECT_FLOAT_EQ(g_display.frameTime, 2.0f);
  g_fakeNow = 3016;
  DisplayUpdate();
  EXPECT_FLOAT_EQ(g_display.frameTime, 0.016f);
  EXPECT_EQ(g_display.clockNow, 3016);
  // Hand the real clock back so the fake one does not leak into other tests.
  SetDisplayClock(nullptr);
}

// A queued SDL_QUIT makes exactly one update return false. The event is used up, so the next
// update returns true.
TEST_F(DisplayTest, QuitRequestEndsTheUpdate) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(DisplayUpdate());
  EXPECT_TRUE(DisplayUpdate());
}

TEST_F(DisplayTest, UpdateLaysTheBaseOfTheNextFrame) {
  // A 200 x 100 view centred in 320 x 240: (60, 70) to (259, 169).
  DisplayClose();
  // The fixture's window was closed above, so the view size is set before DisplayConfigure and
  // DisplayStart read it.
  g_display.viewWidth = 200;
  g_display.viewHeight = 100;
  DisplayConfigure(320, 240);
  ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok);
  g_display.backgroundColour = 0x0000FF;
  // Red fills the whole window. Under autoClear, the update then paints only the view in the
  // background colour, so the pixels one step outside it at (59, 70) and (260, 169) stay red.
  Clear(0xFF0000);
  DisplayUpdate();  // autoClear: the view only
  EXPECT_EQ(ReadPixel(60, 70), 0x0000FFu);
  EXPECT_EQ(ReadPixel(259, 169), 0x0000FFu);
  EXPECT_EQ(ReadPixel(59, 70), 0xFF0000u);
  EXPECT_EQ(ReadPixel(260, 169), 0xFF0000u);
  // The next frame is clipped to the view.
  SDL_SetRenderDrawColor(g_display.renderer, 0, 255, 0, 255);
  // A null rectangle means the whole target, but the clip left by the update limits the fill to
  // the view.
  SDL_RenderFillRect(g_display.renderer, nullptr);
  EXPECT_EQ(ReadPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(ReadPixel(100, 100), 0x00FF00u);

  // Without autoClear, the update keeps the frame as drawn instead of repainting the view.
  g_display.autoClear = false;
  DisplayUpdate();
  EXPECT_EQ(ReadPixel(100, 100), 0x00FF00u);

  // Mode 1: no clip, no clearing.
  g_display.autoClear = true;
  // Mode 1 neither clears nor clips: the green stays, and a point drawn at (0, 0) outside the view
  // lands.
  g_display.displayMode = 1;
  DisplayUpdate();
  EXPECT_EQ(ReadPixel(100, 100), 0x00FF00u);
  SDL_SetRenderDrawColor(g_display.renderer, 255, 255, 255, 255);
  SDL_RenderDrawPoint(g_display.renderer, 0, 0);
  EXPECT_EQ(ReadPixel(0, 0), 0xFFFFFFu);
}

// The out parameter receives the bytes counted for the background being replaced. The 99 becomes 0
// because none was loaded yet. The count is at least 2 bytes per pixel, 4 x 2 x 2 = 16.
TEST_F(DisplayTest, BackgroundImageIsCountedAndShownAtItsPosition) {
  std::string path = WriteFile("bg.bmp", MakeBmp24(4, 2, std::vector<uint32_t>(8, 0x00FF00)));
  uint32_t before = 99;
  ASSERT_TRUE(DisplayLoadBackground(path.c_str(), &before));
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(g_display.backgroundWidth, 4);
  EXPECT_EQ(g_display.backgroundHeight, 2);
  uint32_t counted = g_display.backgroundBytes;
  EXPECT_GE(counted, 4u * 2 * 2);
  ASSERT_TRUE(DisplayLoadBackground(path.c_str(), &before));
  EXPECT_EQ(before, counted);  // what the replaced background had counted

  // The 4 x 2 image at (10, 20) covers x 10..13 and y 20..21, so (14, 21) keeps the black clear.
  g_display.showBackground = true;
  g_display.backgroundX = 10;
  g_display.backgroundY = 20;
  Clear(0);
  DisplayUpdate();
  EXPECT_EQ(ReadPixel(10, 20), 0x00FF00u);
  EXPECT_EQ(ReadPixel(13, 21), 0x00FF00u);
  EXPECT_EQ(ReadPixel(14, 21), 0u);

  testing::internal::CaptureStdout();
  // A missing file prints an error and leaves the loaded background and its count in place.
  EXPECT_FALSE(DisplayLoadBackground((TempFolder() + "/none.bmp").c_str(), &before));
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error al cargar la imagen: "), std::string::npos) << printed;
  EXPECT_EQ(g_display.backgroundBytes, counted);  // the old background stays
  // DisplayClose returns the background's counted bytes and resets the display state, including
  // the view size.
  EXPECT_EQ(DisplayClose(), counted);
  EXPECT_EQ(g_display.backgroundBytes, 0u);
  EXPECT_FALSE(g_display.showBackground);
  EXPECT_EQ(g_display.viewWidth, 0);
  // Reopen so the fixture's TearDown has a window to close.
  DisplayConfigure(320, 240);
  ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok);
}

// A 2 x 2 skin is stretched over the whole 320 x 240 window, so opposite corners are both yellow.
TEST_F(DisplayTest, SkinCoversTheWholeWindow) {
  std::string path = WriteFile("skin.bmp", MakeBmp24(2, 2, std::vector<uint32_t>(4, 0xFFFF00)));
  ASSERT_EQ(DisplayLoadSkin(path.c_str()), SkinResult::Ok);
  EXPECT_EQ(ReadPixel(0, 0), 0xFFFF00u);
  EXPECT_EQ(ReadPixel(319, 239), 0xFFFF00u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(DisplayLoadSkin((TempFolder() + "/none.bmp").c_str()), SkinResult::ReadFailed);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error loading image (" + TempFolder() + "/none.bmp): "), std::string::npos) << printed;
  EXPECT_EQ(g_display.skin, nullptr);
}

// DisplayClose shuts only the video subsystem. A 22050 Hz mono 16-bit audio device opened before
// it keeps playing.
TEST(DisplayClose, LeavesTheAudioDeviceRunning) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  SDL_AudioSpec want{}, have{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  ASSERT_NE(device, 0u) << SDL_GetError();
  // Unpausing makes the device's status SDL_AUDIO_PLAYING, which is the state checked after the
  // close.
  SDL_PauseAudioDevice(device, 0);

  g_display = DisplayState{};
  SetUsableBoundsQuery(UsableBounds1280x1010);
  DisplayConfigure(320, 240);
  ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok);
  DisplayClose();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
  SetUsableBoundsQuery(nullptr);
  // Close the device before quitting the audio subsystem it belongs to.
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
