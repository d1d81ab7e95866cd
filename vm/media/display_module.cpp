// The Display module: the window, its view, skin and background images and
// the frame clock (the engine is engine/display.h). Failures are returned as
// error values, except the argument errors of loadTFT, which raise.
#include <cstdio>
#include <cstdlib>

#include "vm/boot_config.h"
#include "vm/errors.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/render.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// The running VM's Display module, whose width and height members Open updates.
struct DisplayModuleState : ModuleState {
  // The module object is kept per VM so that SetMember can rewrite its width, height, view_width
  // and view_height constants after the module was built.
  ObjModule* module = nullptr;
};
// The program wrote viewWidth or viewHeight since the last close: a second
// open keeps that view (the view that open derived from the old size goes).
bool g_viewWritten = false;

// Stores value under name in the Display module's members; OpenDisplayModule must have saved the
// module in the state first, since the lookup goes through it.
void SetMember(const char* name, int32_t value) {
  ObjModule* module = ModuleStateOf<DisplayModuleState>(NativeModuleIndexOf_Display).module;
  DefineConstant(&module->members, name, IntValue(value));
}

// Destroys what the window holds; the image memory count loses the background.
void CloseWindow() {
  // DisplayClose returns the bytes it freed, which come off the VM's native memory count; the flag
  // is cleared so that the next open uses a view derived from its own size.
  ReleaseRendererTextures();
  vm.nativeBytes -= DisplayClose();
  g_viewWritten = false;
}

// open(width, height): both must be integers from 1 to 65535, so 0 or 70000 gives
// ERR_INVALID_VALUE; args[1] and args[2] are the two arguments.
Value Open(int argCount, Value* args) {
  if (argCount != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  int32_t width, height;
  if (!CheckInt(args[1], &width) || !CheckInt(args[2], &height)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return ErrorValue(ERR_INVALID_VALUE);
  // CloseWindow clears g_viewWritten, so the view size and the flag are captured before it runs
  // and put back only when the program had written them.
  if (g_display.videoStarted) {  // a second open starts from a closed window
    uint16_t viewWidth = g_display.viewWidth, viewHeight = g_display.viewHeight;
    bool written = g_viewWritten;
    CloseWindow();
    if (written) {
      g_display.viewWidth = viewWidth;
      g_display.viewHeight = viewHeight;
      g_viewWritten = true;
    }
  }
  // The scale comes from the boot configuration on every open; after DisplayConfigure the width
  // and height members are read back from g_display.
  g_display.windowScale = g_bootConfig.window.scale;
  DisplayConfigure((uint16_t)width, (uint16_t)height);
  SetMember("width", g_display.displayWidth);
  SetMember("height", g_display.displayHeight);
  // Any DisplayStart result other than Ok becomes ERR_UNKNOWN, and the width and height members
  // are already updated by then.
  return DisplayStart() == DisplayStartResult::Ok ? TRUE_VAL : ErrorValue(ERR_UNKNOWN);
}

Value Close(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  CloseWindow();
  return TRUE_VAL;
}

Value Update(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  // std::exit(0) ends the whole process from inside the native call with a success status, so
  // nothing after this call in the script runs.
  if (!DisplayUpdate()) {  // the window was closed: the program ends
    std::fflush(stdout);
    std::exit(0);
  }
  return TRUE_VAL;
}

Value Orientation(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  int32_t n;
  if (!CheckInt(args[1], &n)) return ErrorValue(ERR_TYPE_MISMATCH);
  // Only the low two bits are kept: 5 becomes 1 and -1 becomes 3.
  g_display.orientation = (uint8_t)(n & 3);
  return TRUE_VAL;
}

Value Backlight(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  bool on;
  return CheckSwitch(args[1], &on) ? TRUE_VAL : ErrorValue(ERR_TYPE_MISMATCH);
}

Value LoadBackground(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  const char* name;
  if (!CheckString(args[1], &name)) return ErrorValue(ERR_TYPE_MISMATCH);
  char path[kMediaPathBuffer];
  // A name too long for the path buffer prints a message and returns false instead of an error
  // value, the same result as a failed DisplayLoadBackground.
  if (!MapScriptPath(name, path)) {
    std::printf("Error al cargar la imagen: %s\n", "File name too long");
    return FALSE_VAL;
  }
  uint32_t replaced = 0;
  if (!DisplayLoadBackground(path, &replaced)) return FALSE_VAL;
  // The count grows by the new background's bytes and loses the replaced one's: a 4000-byte
  // background replacing a 1000-byte one adds 3000.
  vm.nativeBytes += g_display.backgroundBytes - replaced;
  return TRUE_VAL;
}

Value LoadSkin(int argCount, Value* args) {
  // skin takes either (fileName) or (x, y, fileName); x and y are only type-checked, and the file
  // name is always the last argument, args[argCount].
  if (argCount != 1 && argCount != 3) return ArgCountError("Wrong argument count in 'Display.skin()'.");
  if (argCount == 3) {
    if (!IsInt(args[1])) return ArgTypeError("Invalid argument type in 'Display.skin( > x <, y, fileName)'.");
    if (!IsInt(args[2])) return ArgTypeError("Invalid argument type in 'Display.skin( x , > y < , fileName)'.");
  }
  const char* name;
  if (!CheckString(args[argCount], &name)) return ArgTypeError("Invalid argument type in 'Display.skin(fileName)'.");
  char path[kMediaPathBuffer];
  if (!MapScriptPath(name, path)) {
    std::printf("File name too long\n");
    return ErrorValue(ERR_UNKNOWN);
  }
  // Each SkinResult maps to one result; the return after the switch covers a value outside the
  // enum.
  switch (DisplayLoadSkin(path)) {
    case SkinResult::Ok: return TRUE_VAL;
    case SkinResult::ReadFailed: return ErrorValue(ERR_FILE_READ_FAIL);
    case SkinResult::TextureFailed: return ErrorValue(ERR_UNKNOWN);
  }
  return ErrorValue(ERR_UNKNOWN);
}

Value BackgroundPosition(int argCount, Value* args) {
  // A two-item list [x, y] is required; other lengths also give ERR_INVALID_ARG_NUMBER. Each
  // coordinate is truncated and cut to 16 bits, so 70000 becomes 4464.
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);  // not readable
  ObjList* list;
  if (!CheckList(args[1], &list)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (list->count != 2) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (!IsNumber(list->items[0]) || !IsNumber(list->items[1])) return ErrorValue(ERR_TYPE_MISMATCH);
  g_display.backgroundX = (int16_t)NumberWrapToInt32(list->items[0]);
  g_display.backgroundY = (int16_t)NumberWrapToInt32(list->items[1]);
  return NIL_VAL;
}

// viewWidth / viewHeight: the view size used by the next open.
Value ViewSide(int argCount, Value* args, uint16_t* side, const char* member) {
  // With no argument the property is read. A write truncates to 32 bits and keeps the low 16
  // unsigned, so -1 becomes 65535.
  if (argCount == 0) return IntValue(*side);
  if (!IsNumber(args[1])) return ErrorValue(ERR_TYPE_MISMATCH);
  *side = (uint16_t)NumberWrapToInt32(args[1]);
  // Marking the view as written makes the next open keep it; the value is also mirrored into the
  // lower-case constant named by member.
  g_viewWritten = true;
  SetMember(member, *side);
  return NIL_VAL;
}
Value ViewWidth(int argCount, Value* args) { return ViewSide(argCount, args, &g_display.viewWidth, "view_width"); }
Value ViewHeight(int argCount, Value* args) { return ViewSide(argCount, args, &g_display.viewHeight, "view_height"); }

// mode() reads the mode and mode(n) sets it to 0, 1 or 2; a non-number or any other value, such as
// 3, gives ERR_TYPE_MISMATCH.
Value Mode(int argCount, Value* args) {
  if (argCount > 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (argCount == 0) return IntValue(g_display.displayMode);
  int64_t mode;
  if (!CheckNumber(args[1], &mode) || mode < 0 || mode > 2) return ErrorValue(ERR_TYPE_MISMATCH);
  g_display.displayMode = (uint8_t)mode;
  // Choosing mode 1 also turns autoClear on; modes 0 and 2 leave autoClear as it was.
  if (mode == 1) g_display.autoClear = true;
  return TRUE_VAL;
}

// Shared by the boolean properties: a read returns the flag, and a write goes through CheckSwitch
// straight into the flag.
Value Flag(int argCount, Value* args, bool* flag) {
  if (argCount == 0) return BoolValue(*flag);
  return CheckSwitch(args[1], flag) ? NIL_VAL : ErrorValue(ERR_TYPE_MISMATCH);
}
Value ShowBackground(int argCount, Value* args) { return Flag(argCount, args, &g_display.showBackground); }
Value AutoClear(int argCount, Value* args) { return Flag(argCount, args, &g_display.autoClear); }

// Only the plain natives are listed here; the properties and mode are defined one by one in
// OpenDisplayModule.
const NativeEntry kFunctions[] = {
    {"open", Open},         {"close", Close},           {"update", Update}, {"orientation", Orientation},
    {"backlight", Backlight}, {"loadBG", LoadBackground}, {"loadTFT", LoadSkin},
};

}  // namespace

// The Draw module is opened once and cached, then exposed as the draw constant. The module is
// saved in the state before SetMember runs, because SetMember looks it up there. Width and height
// start from whatever g_display holds at this point.
ObjModule* OpenDisplayModule() {
  PrepareMediaRuntime();
  ObjModule* draw = OpenDrawModuleOnce();
  ObjModule* module = BeginModule("Display");
  ModuleStateOf<DisplayModuleState>(NativeModuleIndexOf_Display).module = module;
  DefineNatives(&module->members, kFunctions);
  DefineNativeProperty(&module->members, "posBG", BackgroundPosition);
  DefineNativeProperty(&module->members, "viewWidth", ViewWidth);
  DefineNativeProperty(&module->members, "viewHeight", ViewHeight);
  DefineNative(&module->members, "mode", Mode);
  DefineNativeProperty(&module->members, "showBG", ShowBackground);
  DefineNativeProperty(&module->members, "autoClear", AutoClear);
  DefineConstant(&module->members, "draw", ObjValue(draw));
  SetMember("width", g_display.displayWidth);
  SetMember("height", g_display.displayHeight);
  EndModule();
  return module;
}
