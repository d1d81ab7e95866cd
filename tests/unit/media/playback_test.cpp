// Playback of a window session: the script's lines, held keys, screenshots
// and closing the window at given updates.
#include "media_fixture.h"
#include "vm/media/engine/bmp.h"
#include "vm/media/engine/playback.h"

using namespace media_test;

namespace {

// Lines hold an update number, a step and its arguments. '#' starts a comment and blank lines are
// skipped. Steps are ordered by update, keeping file order within one update. Each bad line is
// reported as file:line and dropped. Of these 19 lines, 7 survive. frame accepts only plain
// 0..60000.
TEST(PlaybackScript, ParsesStepsInUpdateOrderAndReportsBadLines) {
  std::string errors;
  Playback p = ParsePlayback(
      "# a comment\n"
      "\n"
      "30 keys Right Space   # jump while running\n"
      "10 keys Right\n"
      "40 keys\n"
      "60 shot frame.bmp\n"
      "60 quit\n"
      "0 quit\n"
      "x keys Right\n"
      "5 keys Rightt\n"
      "7 shot\n"
      "8 dance\n"
      "9 quit now\n"
      "12 keys Left_Shift\n"
      "2 frame 16\n"
      "3 frame\n"
      "4 frame -5\n"
      "5 frame 16ms\n"
      "6 frame 60001\n",
      "run.play", &errors);
  ASSERT_EQ(p.steps.size(), 7u);
  EXPECT_EQ(p.steps[0].kind, PlaybackStep::Kind::Frame);
  EXPECT_EQ(p.steps[0].update, 2u);
  EXPECT_EQ(p.steps[0].frameMs, 16u);
  // Removing the frame step at update 2 lines the indices up with the remaining steps.
  p.steps.erase(p.steps.begin());
  EXPECT_EQ(p.steps[0].update, 10u);
  EXPECT_EQ(p.steps[0].keys, (std::vector<SDL_Scancode>{SDL_SCANCODE_RIGHT}));
  EXPECT_EQ(p.steps[1].keys, (std::vector<SDL_Scancode>{SDL_SCANCODE_LSHIFT}));
  EXPECT_EQ(p.steps[2].keys, (std::vector<SDL_Scancode>{SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}));
  EXPECT_TRUE(p.steps[3].keys.empty());
  EXPECT_EQ(p.steps[4].kind, PlaybackStep::Kind::Shot);
  EXPECT_EQ(p.steps[4].file, "frame.bmp");
  EXPECT_EQ(p.steps[5].kind, PlaybackStep::Kind::Quit);  // after the shot of the same update
  EXPECT_EQ(errors,
            "run.play:8: the update number must be a whole number from 1, not '0'\n"
            "run.play:9: the update number must be a whole number from 1, not 'x'\n"
            "run.play:10: unknown key 'Rightt'\n"
            "run.play:11: 'shot' needs a file name\n"
            "run.play:12: unknown step 'dance' (keys, shot, frame or quit)\n"
            "run.play:13: unexpected 'now'\n"
            "run.play:16: 'frame' needs a time in milliseconds from 0 to 60000\n"
            "run.play:17: 'frame' needs a time in milliseconds from 0 to 60000\n"
            "run.play:18: 'frame' needs a time in milliseconds from 0 to 60000\n"
            "run.play:19: 'frame' needs a time in milliseconds from 0 to 60000\n");
}

// With a frame step the display's clock moves on by that step at each update,
// whatever time passes in between; 0 gives the real clock back.
TEST_F(DisplayTest, PlaybackFrameStepsMakeTheFrameTimes) {
  // Update 1 has no step. Updates 2 and 3 step by 16 and update 4 by 40, so the clock moves 16 +
  // 16 + 40 = 72. At update 5, frame 0 returns to the clock function, here fixed at 1000000.
  Playback p = ParsePlayback("2 frame 16\n4 frame 40\n5 frame 0\n", "test", nullptr);
  SetActivePlayback(&p);
  // Update 1 runs on the real clock and gives the starting time.
  EXPECT_TRUE(DisplayUpdate());
  const int32_t start = g_display.clockNow;
  std::vector<float> frameTimes;
  for (int update = 2; update <= 4; update++) {
    EXPECT_TRUE(DisplayUpdate());
    frameTimes.push_back(g_display.frameTime);
  }
  EXPECT_EQ(frameTimes, (std::vector<float>{0.016f, 0.016f, 0.040f}));
  EXPECT_EQ(g_display.clockNow, start + 72);
  SetDisplayClock([] { return int32_t{1000000}; });
  EXPECT_TRUE(DisplayUpdate());
  EXPECT_EQ(g_display.clockNow, 1000000);
  SetDisplayClock(nullptr);
  SetActivePlayback(nullptr);
}

// Keys from update 2 are held until update 4's empty keys step. The shot at update 3 saves the
// frame drawn before that update. Quit at update 5 returns false, and update 6 finds nothing left
// but still counts.
TEST_F(DisplayTest, PlaybackHoldsKeysTakesShotsAndCloses) {
  std::filesystem::create_directories(TempFolder());
  std::string shot = TempFolder() + "/shot.bmp";
  Playback p = ParsePlayback("2 keys Right\n3 shot " + shot + "\n4 keys\n5 quit\n", "test", nullptr);
  SetActivePlayback(&p);
  int count = 0;
  EXPECT_TRUE(DisplayUpdate());
  EXPECT_EQ(PlaybackKeyboardState(&count)[SDL_SCANCODE_RIGHT], 0);
  EXPECT_TRUE(DisplayUpdate());
  EXPECT_EQ(PlaybackKeyboardState(&count)[SDL_SCANCODE_RIGHT], 1);
  // count receives the table's length: every scancode.
  EXPECT_EQ(count, (int)SDL_NUM_SCANCODES);

  // The shot holds the frame drawn before the update, outside the view too.
  Clear(0x0000FF);
  // Clearing the clip lets the square and background reach the whole window.
  SDL_RenderSetClipRect(g_display.renderer, nullptr);
  SDL_Rect square{10, 20, 4, 4};
  SDL_SetRenderDrawColor(g_display.renderer, 255, 0, 0, 255);
  SDL_RenderFillRect(g_display.renderer, &square);
  EXPECT_TRUE(DisplayUpdate());
  SDL_Surface* image = SDL_LoadBMP(shot.c_str());
  ASSERT_NE(image, nullptr) << SDL_GetError();
  EXPECT_EQ(image->w, 320);
  EXPECT_EQ(image->h, 240);
  // Converting to RGB888 reads each pixel as 0xRRGGBB whatever format the saved BMP uses.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB888, 0);
  auto at = [&](int x, int y) { return ((uint32_t*)((uint8_t*)rgb->pixels + y * rgb->pitch))[x] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 20), 0xFF0000u);
  EXPECT_EQ(at(13, 23), 0xFF0000u);
  EXPECT_EQ(at(14, 23), 0x0000FFu);
  EXPECT_EQ(at(319, 239), 0x0000FFu);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(image);

  EXPECT_TRUE(DisplayUpdate());
  EXPECT_EQ(PlaybackKeyboardState(&count)[SDL_SCANCODE_RIGHT], 0);
  EXPECT_FALSE(DisplayUpdate());  // quit: the window is closed
  EXPECT_TRUE(DisplayUpdate());   // nothing more to play
  EXPECT_EQ(p.updates, 6u);
  SetActivePlayback(nullptr);
}

// A shot that cannot be written is reported on stderr with the path, and the update still returns
// true.
TEST_F(DisplayTest, PlaybackShotThatCannotBeWrittenIsReported) {
  Playback p = ParsePlayback("1 shot /nonexistent/folder/shot.bmp\n", "test", nullptr);
  SetActivePlayback(&p);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(DisplayUpdate());
  std::string printed = testing::internal::GetCapturedStderr();
  // rfind from position 0 returning 0 means the output starts with this prefix.
  EXPECT_EQ(printed.rfind("Playback: cannot write /nonexistent/folder/shot.bmp: ", 0), 0u) << printed;
  SetActivePlayback(nullptr);
}

}  // namespace
