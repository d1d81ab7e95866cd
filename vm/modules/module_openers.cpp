/*
 * Builds kModuleOpeners, the opener table indexed by native module index, from a list that pairs
 * each index with its opener. Two static_asserts check at compile time that the list has one entry
 * per module and that entry i carries index i, so the table can drop the indices. Built-in modules
 * map to their own open functions. Media modules map to OpenMediaModuleAt instantiations, which
 * load the media library only when such a module is first opened.
 */
#include "vm/modules/module_openers.h"

#include <iterator>

#include "vm/modules/media_library.h"

namespace {

struct ModuleOpener {
  int index;
  ModuleOpenFn open;
};

// One line per module, in module order (checked below).
constexpr ModuleOpener kOpeners[] = {
    {NativeModuleIndexOf_Math, OpenMathModule},
    {NativeModuleIndexOf_Display, OpenMediaModuleAt<NativeModuleIndexOf_Display>},
    {NativeModuleIndexOf_File, OpenFileModule},
    {NativeModuleIndexOf_JSON, OpenJsonModule},
    {NativeModuleIndexOf_Draw, OpenMediaModuleAt<NativeModuleIndexOf_Draw>},
    {NativeModuleIndexOf_Bytes, OpenMediaModuleAt<NativeModuleIndexOf_Bytes>},
    {NativeModuleIndexOf_Bitmap, OpenMediaModuleAt<NativeModuleIndexOf_Bitmap>},
    {NativeModuleIndexOf_Sprite, OpenMediaModuleAt<NativeModuleIndexOf_Sprite>},
    {NativeModuleIndexOf_Scene, OpenMediaModuleAt<NativeModuleIndexOf_Scene>},
    {NativeModuleIndexOf_GPIO, OpenGpioModule},
    {NativeModuleIndexOf_GC, OpenGcModule},
    {NativeModuleIndexOf_Http, OpenHttpModule},
    {NativeModuleIndexOf_MQTT, OpenMqttModule},
    {NativeModuleIndexOf_GridMap, OpenMediaModuleAt<NativeModuleIndexOf_GridMap>},
    {NativeModuleIndexOf_Input, OpenInputModule},
    {NativeModuleIndexOf_Timer, OpenTimerModule},
    {NativeModuleIndexOf_I2C, OpenI2cModule},
    {NativeModuleIndexOf_Power, OpenPowerModule},
    {NativeModuleIndexOf_LED, OpenLedModule},
    {NativeModuleIndexOf_Sound, OpenMediaModuleAt<NativeModuleIndexOf_Sound>},
};
static_assert(std::size(kOpeners) == kNativeModuleCount, "one opener per module");

constexpr bool InModuleOrder() {
  for (int i = 0; i < kNativeModuleCount; i++) {
    if (kOpeners[i].index != i) return false;
  }
  return true;
}
static_assert(InModuleOrder(), "the openers follow the module order");

// Copies the openers in list order; the order check above makes position i the opener of module i.
constexpr std::array<ModuleOpenFn, kNativeModuleCount> OpenersOnly() {
  std::array<ModuleOpenFn, kNativeModuleCount> table{};
  for (int i = 0; i < kNativeModuleCount; i++) table[i] = kOpeners[i].open;
  return table;
}

}  // namespace

const std::array<ModuleOpenFn, kNativeModuleCount> kModuleOpeners = OpenersOnly();
