// The module table of ZorvVM and the media library loaded on first use.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/interpreter/assembler.h"
#include "vm/modules/media_library.h"
#include "vm/modules/module_openers.h"
#include "vm/native_modules.h"

namespace {

bool IsLoaded(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

class ModuleOpenersTest : public ::testing::Test {
 protected:
  void SetUp() override { InitVM(kModuleOpeners.data()); }
  void TearDown() override { FreeVM(); }
};

TEST_F(ModuleOpenersTest, EachOpenerMakesTheModuleOfItsIndex) {
  for (int index : {NativeModuleIndexOf_Math, NativeModuleIndexOf_File, NativeModuleIndexOf_JSON, NativeModuleIndexOf_GC,
                    NativeModuleIndexOf_Http, NativeModuleIndexOf_Input, NativeModuleIndexOf_Timer,
                    NativeModuleIndexOf_I2C, NativeModuleIndexOf_Power}) {
    ObjModule* module = kModuleOpeners[index]();
    ASSERT_NE(module, nullptr) << kNativeModuleNames[index];
    EXPECT_STREQ(module->name->chars, kNativeModuleNames[index]);
  }
}

// One process, in order: programs without media modules leave SDL unloaded;
// the first media module loads the library, which uses this process's VM.
TEST_F(ModuleOpenersTest, MediaLibraryLoadsOnFirstUseOnly) {
  Assembler plain("<main>");
  plain.Op(OP_USEMODULE, NativeModuleIndexOf_Math).Op(OP_USEMODULE, NativeModuleIndexOf_Input);
  plain.Op(OP_GETMODULE, NativeModuleIndexOf_Input).Int(0).Str("A").Named(OP_INVOKE, "map", 2).Op(OP_POP);
  plain.ReturnNil();
  ASSERT_EQ(RunMain(plain.function()), 0);
  EXPECT_FALSE(IsLoaded(kMediaLibraryFile));
  EXPECT_FALSE(IsLoaded("libSDL2-2.0.so.0"));

  // The first media module loads the library and opens through it.
  Assembler display("<main>");
  display.Op(OP_USEMODULE, NativeModuleIndexOf_Display).ReturnNil();
  EXPECT_EQ(RunMain(display.function()), 0);
  EXPECT_TRUE(IsLoaded(kMediaLibraryFile));
  EXPECT_TRUE(IsLoaded("libSDL2-2.0.so.0"));

  const MediaLibrary* library = LoadMediaLibrary();
  ASSERT_NE(library, nullptr);
  for (int index : {NativeModuleIndexOf_Math, NativeModuleIndexOf_File, NativeModuleIndexOf_GPIO,
                    NativeModuleIndexOf_Input, NativeModuleIndexOf_LED}) {
    EXPECT_EQ(library->openers[index], nullptr) << "not a media module: " << kNativeModuleNames[index];
  }
  int keyCount = 0;
  EXPECT_NE(MediaKeyboardState(&keyCount), nullptr);
  EXPECT_GT(keyCount, 0);
}

}  // namespace
