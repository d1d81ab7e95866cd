// The media modules as scripts see them: opened through ZorvVM's module table
// (which loads the media library), their natives called with the values the
// interpreter would pass, results shown as text. Windows use SDL's dummy video
// driver; pixels are read back through Draw.getPixel.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "temp_folder.h"
#include "unit/builtins/builtins_fixture.h"
#include "vm/indexing.h"
#include "vm/modules/module_openers.h"

class MediaModulesTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    InitVM(kModuleOpeners.data());
    vm.gcEnabled = 1;
    std::filesystem::create_directories(Folder());
    // Script paths ("flash:x.bmp" or "x.bmp") lead into the test's folder.
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", Folder().c_str());
  }
  void TearDown() override {
    if (display != nullptr) Call(display, "close", {});
    vm.stackTop = vm.stack;
    vm.gcEnabled = 0;
    FreeVM();
  }

  // Opens a module as USEMODULE does: once, collection off meanwhile.
  ObjModule* Open(int index) {
    if (vm.moduleCache[index] != nullptr) return vm.moduleCache[index];
    uint8_t gc = vm.gcEnabled;
    vm.gcEnabled = 0;
    ObjModule* module = vm.moduleOpeners[index]();
    vm.gcEnabled = gc;
    EXPECT_NE(module, nullptr) << kNativeModuleNames[index];
    vm.moduleCache[index] = module;
    if (index == NativeModuleIndexOf_Display) display = module;
    return module;
  }

  // A module function: the module is the receiver.
  static Value Call(ObjModule* module, const char* name, std::vector<Arg> args) {
    args.insert(args.begin(), Arg::Of(ObjValue(module)));
    return Method(module->members, name, args);
  }
  static std::string Shown(ObjModule* module, const char* name, std::vector<Arg> args) {
    return Show(Call(module, name, std::move(args)));
  }
  // A property read (no argument) or write (one).
  static Value Read(ObjModule* module, const char* name) { return Call(module, name, {}); }
  // A method of a media object, through the object's own property table.
  static Value Invoke(Value object, const char* name, std::vector<Arg> args) {
    args.insert(args.begin(), Arg::Of(object));
    return Method(AsAbstract(object)->properties, name, args);
  }
  static std::string InvokeShown(Value object, const char* name, std::vector<Arg> args) {
    return Show(Invoke(object, name, std::move(args)));
  }

  // A one-dimensional array of the values, held.
  static Value Array(const std::vector<Arg>& items) {
    Push(IntValue((int32_t)items.size()));
    EXPECT_TRUE(BuildArray(1));
    Value array = Peek(0);  // stays held where BuildArray left it
    for (size_t i = 0; i < items.size(); i++) AsArray(array)->items[i] = ToValue(items[i]);
    return array;
  }

  // A folder of this process's own for the files a test writes.
  static std::string Folder() {
    static const TestTempFolder folder("zorv-media-modules");
    return folder.str();
  }
  static std::string PathOf(const std::string& name) { return Folder() + "/" + name; }

  // A File object over an open host file.
  static Value OpenFile(const std::string& path, const char* mode) {
    ObjFile* file = NewFile();
    Hold(ObjValue(file));
    file->handle = std::fopen(path.c_str(), mode);
    EXPECT_NE(file->handle, nullptr) << path;
    return ObjValue(file);
  }

  // Writes a 24-bit BMP of the colours (rows top-down) through Bitmap's writer
  // into the test's folder.
  void WriteBmp(const std::string& name, int width, int height, const std::vector<int>& colours) {
    ObjModule* bitmap = Open(NativeModuleIndexOf_Bitmap);
    Scope scope;
    Value file = OpenFile(PathOf(name), "wb");
    EXPECT_EQ(Shown(bitmap, "writeHeader", {Arg::Of(file), width, height, 24}), "nil");
    for (int r = 0; r < height; r++) {
      std::vector<Arg> row;
      for (int c = 0; c < width; c++) row.push_back(colours[(size_t)(r * width + c)]);
      EXPECT_EQ(Shown(bitmap, "writeLine", {Arg::Of(file), Arg::Of(List(row))}), "nil");
    }
    std::fclose(AsFile(file)->handle);
    AsFile(file)->handle = nullptr;
  }

  // Opens a window of the given size with the Display module.
  void OpenWindow(int width = 320, int height = 240) {
    ObjModule* module = Open(NativeModuleIndexOf_Display);
    ASSERT_EQ(Shown(module, "open", {width, height}), "true");
  }

  // The window's pixel as Draw.getPixel prints it: "R,G,B".
  std::string Pixel(int x, int y) {
    ObjModule* draw = Open(NativeModuleIndexOf_Draw);
    Scope scope;
    testing::internal::CaptureStdout();
    Call(draw, "getPixel", {x, y});
    std::string line = testing::internal::GetCapturedStdout();
    int r = -1, g = -1, b = -1, a = -1;
    size_t at = line.find("R=");
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "R=%d, G=%d, B=%d, A=%d", &r, &g, &b, &a) != 4) {
      return "no pixel: " + line;
    }
    // Back to the precision of the RGB565 images, so pure colours read exactly.
    auto level = [](int v, int bits) { int q = v >> (8 - bits); return bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4); };
    return std::to_string(level(r, 5)) + "," + std::to_string(level(g, 6)) + "," + std::to_string(level(b, 5));
  }

  ObjModule* display = nullptr;
};
