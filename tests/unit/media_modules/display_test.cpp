// The Display module: its natives' results and errors, the view, the base
// layer of each frame and the image memory of background images.
#include <SDL.h>
#include <dlfcn.h>

#include "media_modules_fixture.h"

namespace {

// Every test gets the Display module opened by SetUp, on top of the fixture's own state.
class DisplayModuleTest : public MediaModulesTest {
 protected:
  // The fixture's SetUp runs first, so its state is ready before the module is opened.
  void SetUp() override {
    MediaModulesTest::SetUp();
    module = Open(NativeModuleIndexOf_Display);
  }
  // Looks the name up in the module's members table and renders it with Show. The value starts as
  // nil, and that is what is shown if the lookup leaves it untouched.
  std::string Member(const char* name) {
    Value value = NIL_VAL;
    TableGet(&module->members, ObjValue(CopyCString(name)), &value);
    return Show(value);
  }
  // Filled by SetUp. Every test reads and calls Display through it.
  ObjModule* module = nullptr;
};

// Each row gives a native, its arguments and the rendered result. Wrong counts, wrong types and
// out-of-range values come back as Error values rather than being raised. The same code recurs
// across natives for the same kind of fault, for example a float where an integer is wanted, or a
// string where a number or bool is wanted.
TEST_F(DisplayModuleTest, FailuresAreReturnedAsErrorValues) {
  struct Row {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  };
  // backlight accepts both a bool and a number (7 shows true) but not a string. mode with no
  // argument reads the current mode, which starts at 2.
  const Row rows[] = {
      {"open", {320}, "Error(9)"},
      {"open", {320.0, 240}, "Error(7)"},
      {"open", {0, 240}, "Error(8)"},
      {"open", {320, 65536}, "Error(8)"},
      {"close", {1}, "Error(9)"},
      {"update", {1}, "Error(9)"},
      {"orientation", {}, "Error(9)"},
      {"orientation", {1.0}, "Error(7)"},
      {"backlight", {true}, "true"},
      {"backlight", {7}, "true"},
      {"backlight", {"on"}, "Error(7)"},
      {"backlight", {}, "Error(9)"},
      {"loadBG", {}, "Error(9)"},
      {"loadBG", {5}, "Error(7)"},
      {"posBG", {}, "Error(9)"},  // not readable
      {"posBG", {Arg::Of(List({10, 20}))}, "nil"},
      {"posBG", {Arg::Of(List({1, 2, 3}))}, "Error(9)"},
      {"posBG", {Arg::Of(List({1, "2"}))}, "Error(7)"},
      {"posBG", {"10,20"}, "Error(7)"},
      {"viewWidth", {"wide"}, "Error(7)"},
      {"mode", {}, "2"},
      {"mode", {3}, "Error(7)"},
      {"mode", {1, 2}, "Error(9)"},
      {"showBG", {2.5}, "Error(7)"},
      {"autoClear", {"yes"}, "Error(7)"},
  };
  // Each row runs in its own Scope. The streamed name and argument count identify which row
  // failed.
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(Shown(module, row.name, row.args), row.expected) << row.name << "/" << row.args.size();
  }
  // With autoClear switched off, setting mode 1 returns true and turns autoClear back on, and mode
  // then reads 1.
  Call(module, "autoClear", {false});
  EXPECT_EQ(Shown(module, "mode", {1}), "true");  // mode 1 turns autoClear on
  EXPECT_EQ(Shown(module, "autoClear", {}), "true");
  EXPECT_EQ(Shown(module, "mode", {}), "1");
  // Back in mode 2, showBG with the number 7 returns nil and leaves it reading true. The final
  // call switches it off again.
  Call(module, "mode", {2});
  EXPECT_EQ(Shown(module, "showBG", {7}), "nil");
  EXPECT_EQ(Shown(module, "showBG", {}), "true");
  Call(module, "showBG", {false});
}

// Skin errors are raised, not returned. ExpectMethods passes the module itself as the first
// argument to loadTFT, and the messages name Display.skin, with the offending argument marked
// between > and <.
TEST_F(DisplayModuleTest, SkinArgumentsRaise) {
  const CallCase cases[] = {
      {"loadTFT", {Arg::Of(ObjValue(module)), 1, "a.bmp"}, "ERR_INVALID_ARG_NUMBER: Wrong argument count in 'Display.skin()'."},
      {"loadTFT", {Arg::Of(ObjValue(module)), 1.5, 2, "a.bmp"},
       "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin( > x <, y, fileName)'."},
      {"loadTFT", {Arg::Of(ObjValue(module)), 1, "2", "a.bmp"},
       "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin( x , > y < , fileName)'."},
      {"loadTFT", {Arg::Of(ObjValue(module)), 1, 2, 3}, "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin(fileName)'."},
      {"loadTFT", {Arg::Of(ObjValue(module)), Arg::Nil()}, "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin(fileName)'."},
  };
  ExpectMethods(module->members, cases);
  // With a window open, a missing file gives Error(23) and prints an image-loading message.
  OpenWindow();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Shown(module, "loadTFT", {"missing.bmp"}), "Error(23)");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error loading image ("), std::string::npos);
  testing::internal::CaptureStdout();
  // A 300-character name gives a different code, and the output is exactly the length message, so
  // no image-loading message is printed.
  EXPECT_EQ(Shown(module, "loadTFT", {std::string(300, 'a').c_str()}), "Error(1)");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File name too long\n");
}

// The width starts at 320. After orientation 0 and an open at 320 x 240, width and height read
// swapped: 240 and 320.
TEST_F(DisplayModuleTest, OrientationAndViewActAtTheNextOpen) {
  EXPECT_EQ(Member("width"), "320");
  EXPECT_EQ(Member("draw"), "<object>");
  Call(module, "orientation", {0});
  OpenWindow(320, 240);
  EXPECT_EQ(Member("width"), "240");
  EXPECT_EQ(Member("height"), "320");
  // Orientation 1 shows its effect at the next open, where width reads 320 again.
  Call(module, "orientation", {5});  // the two low bits: 1
  Call(module, "viewWidth", {200});
  // 100.7 is truncated: the member shows 100.
  Call(module, "viewHeight", {100.7});
  EXPECT_EQ(Member("view_width"), "200");
  EXPECT_EQ(Member("view_height"), "100");
  EXPECT_EQ(Shown(module, "viewWidth", {}), "200");
  OpenWindow(320, 240);  // a second open without close: a fresh window
  EXPECT_EQ(Member("width"), "320");

  // The view (60, 70, 200, 100) is cleared with the background colour at update.
  ObjModule* draw = Open(NativeModuleIndexOf_Draw);
  // colorBG sets the colour that update clears the view with (blue), while cls fills the whole
  // window red. After update only the view is blue. Its origin (60, 70) equals (320 - 200) / 2 and
  // (240 - 100) / 2.
  Call(draw, "colorBG", {0x0000FF});
  Call(draw, "cls", {0xFF0000});
  EXPECT_EQ(Shown(module, "update", {}), "true");
  // The view's corners are (60, 70) and (60 + 200 - 1, 70 + 100 - 1) = (259, 169). (59, 70) and
  // (60, 170) lie one pixel outside and keep the red.
  EXPECT_EQ(Pixel(60, 70), "0,0,255");
  EXPECT_EQ(Pixel(259, 169), "0,0,255");
  EXPECT_EQ(Pixel(59, 70), "255,0,0");
  EXPECT_EQ(Pixel(60, 170), "255,0,0");

  EXPECT_EQ(Shown(module, "close", {}), "true");
  EXPECT_EQ(Shown(module, "viewWidth", {}), "0");  // close forgets the view
}

// loadBG adds the image's size to vm.nativeBytes. A 4 x 3 image at two or more bytes per pixel
// adds at least 4 * 3 * 2 = 24 bytes.
TEST_F(DisplayModuleTest, BackgroundImageMemoryIsCountedOnce) {
  OpenWindow();
  const char* path = "background.bmp";
  WriteBmp(path, 4, 3, std::vector<int>(12, 0x00FF00));
  uint32_t before = vm.nativeBytes;
  EXPECT_EQ(Shown(module, "loadBG", {path}), "true");
  uint32_t one = vm.nativeBytes - before;
  EXPECT_GE(one, 4u * 3 * 2);
  EXPECT_EQ(Shown(module, "loadBG", {path}), "true");
  EXPECT_EQ(vm.nativeBytes - before, one);  // the replaced image is uncounted

  // The 4 x 3 image placed at (10, 20) covers x 10..13 and y 20..22. (14, 22) is just past its
  // right edge and shows the black from cls.
  Call(module, "posBG", {Arg::Of(List({10, 20}))});
  Call(module, "showBG", {true});
  Call(Open(NativeModuleIndexOf_Draw), "cls", {0});
  Call(module, "update", {});
  EXPECT_EQ(Pixel(10, 20), "0,255,0");
  EXPECT_EQ(Pixel(13, 22), "0,255,0");
  EXPECT_EQ(Pixel(14, 22), "0,0,0");

  testing::internal::CaptureStdout();
  // A failed load returns false and prints a message. The image already loaded and its counted
  // bytes stay as they were.
  EXPECT_EQ(Shown(module, "loadBG", {"missing.bmp"}), "false");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error al cargar la imagen: "), std::string::npos) << printed;
  EXPECT_EQ(vm.nativeBytes - before, one);
  // close gives back every counted byte, and afterwards showBG reads false and autoClear reads
  // true.
  Call(module, "close", {});
  EXPECT_EQ(vm.nativeBytes, before);
  EXPECT_EQ(Shown(module, "showBG", {}), "false");
  EXPECT_EQ(Shown(module, "autoClear", {}), "true");
}

// With no window open, the draw natives return nil and update still returns true.
TEST_F(DisplayModuleTest, ClosedDisplayDrawsNothingAndStillKeepsTime) {
  ObjModule* draw = Open(NativeModuleIndexOf_Draw);
  EXPECT_EQ(Shown(draw, "rect", {1, 2, 3, 4, true}), "nil");
  EXPECT_EQ(Shown(draw, "text", {1, 2, "hi"}), "nil");
  EXPECT_EQ(Shown(module, "update", {}), "true");
  EXPECT_EQ(Shown(module, "close", {}), "true");
  OpenWindow();
  EXPECT_EQ(Pixel(0, 0), "0,0,0");  // open clears to black
}

// Closing the window (SDL's quit request) ends the program with exit code 0
// from within update.
TEST_F(DisplayModuleTest, ClosingTheWindowEndsTheProgram) {
  // RTLD_NOLOAD makes dlopen return only an SDL library already loaded in the process, so the
  // pushed quit event reaches the queue that update reads. EXPECT_EXIT runs the block in a child
  // process and requires exit code 0. The std::exit(3) would fail the test if update returned.
  OpenWindow();
  EXPECT_EXIT(
      {
        // SDL is the media library's: reached through the loaded library.
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        auto push = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(sdl, "SDL_PushEvent"));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(&quit);
        Call(module, "update", {});
        std::exit(3);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
