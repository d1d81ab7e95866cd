// LED: addressable RGB strips. Each strip keeps its pixels in the VM heap;
// `show` copies them into the strip's area of the shared block, where the
// simulator panel draws them.
//
// The placement of every strip (slot, pixel offset, count) is the VM's own
// record below. The block's copy of it is written for the panel only and never
// read back: another process can change it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared_memory.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/modules/sim_bridge.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

constexpr int kMaxLeds = 1024;

struct StripPlacement {
  bool inUse;
  uint16_t pixelOffset;  // into the pixel area
  uint16_t count;
};

struct LedState : ModuleState {
  StripPlacement placements[kSimStripCount] = {};
  uint32_t placementsGeneration = 0;  // the block generation the placements belong to
};

struct LedStrip {
  uint8_t* pixels;      // count * 3 bytes (R, G, B); null after close
  int32_t order;        // stored only
  uint32_t generation;  // block generation the slot belongs to
  uint16_t pin;
  uint16_t count;
  uint8_t brightness;
  int8_t slot;  // placement index, -1 when none
};
static_assert(sizeof(LedStrip) == 24, "a strip record counts 24 bytes");

// The placements of the current block, dropped when the block was created anew.
StripPlacement* Placements() {
  LedState& state = ModuleStateOf<LedState>(NativeModuleIndexOf_LED);
  if (state.placementsGeneration != SimBridgeGeneration()) {
    std::memset(state.placements, 0, sizeof state.placements);
    state.placementsGeneration = SimBridgeGeneration();
  }
  return state.placements;
}

// The strip's placement when it holds one in the open block, else null.
StripPlacement* PlacementOf(LedStrip* strip) {
  if (strip->slot < 0 || strip->generation != SimBridgeGeneration() || SimBridgeView() == nullptr) return nullptr;
  StripPlacement* placement = &Placements()[strip->slot];
  return placement->inUse ? placement : nullptr;
}

void ReleasePlacement(LedStrip* strip) {
  StripPlacement* placement = PlacementOf(strip);
  if (placement != nullptr) {
    placement->inUse = false;
    StoreU8(SimBridgeView(), SimStripOffset(strip->slot) + kSimStripInUse, 0);
  }
  strip->slot = -1;
}

// Copies the strip's pixels into its area, clamped to the pixel area.
void CopyPixelsToBlock(LedStrip* strip, const uint8_t* pixels, uint8_t brightness) {
  StripPlacement* placement = PlacementOf(strip);
  if (placement == nullptr) return;
  size_t offset = placement->pixelOffset;
  size_t bytes = 3 * (size_t)(placement->count < strip->count ? placement->count : strip->count);
  if (offset >= kSimPixelAreaSize) return;
  if (bytes > kSimPixelAreaSize - offset) bytes = kSimPixelAreaSize - offset;
  uint8_t* view = SimBridgeView();
  std::memcpy(view + kSimPixelsOffset + offset, pixels, bytes);
  size_t record = SimStripOffset(strip->slot);
  StoreU8(view, record + kSimStripBrightness, brightness);
  StoreU8(view, record + kSimStripUpdated, 1);
}

void FreePixels(LedStrip* strip) {
  if (strip->pixels == nullptr) return;
  ReallocAlloc(strip->pixels, 3 * (size_t)strip->count, 0);
  strip->pixels = nullptr;
}

// Run by the collector: the block area is released without blanking it.
void ReleaseStrip(ObjAbstract* object) {
  LedStrip* strip = (LedStrip*)object->payload;
  if (strip == nullptr) return;
  ReleasePlacement(strip);
  FreePixels(strip);
  ReallocAlloc(strip, sizeof(LedStrip), 0);
  object->payload = nullptr;
}

char* DescribeStrip(ObjAbstract* object) {
  char* text = (char*)std::malloc(48);
  if (text == nullptr) return nullptr;
  LedStrip* strip = (LedStrip*)object->payload;
  if (strip == nullptr) {
    std::snprintf(text, 48, "<ledstrip closed>");
  } else {
    std::snprintf(text, 48, "<ledstrip pin:%d leds:%d>", strip->pin, strip->count);
  }
  return text;
}

uint8_t ClampChannel(Value value) {
  if (!IsInt(value)) return 0;
  int32_t channel = AsInt(value);
  return channel < 0 ? 0 : channel > 255 ? 255 : (uint8_t)channel;
}

int32_t IntOrZero(Value value) { return IsInt(value) ? AsInt(value) : 0; }

void HsvToRgb(int32_t h, int32_t s, int32_t v, uint8_t rgb[3]) {
  int64_t value = (uint16_t)v;
  if (s == 0) {
    rgb[0] = rgb[1] = rgb[2] = (uint8_t)value;
    return;
  }
  int64_t hue = h % 360;
  if (hue < 0) hue += 360;
  int64_t region = hue / 60;
  int64_t f = ((hue % 60) * 255) / 60;
  int64_t saturation = s;
  // Arithmetic shifts of 64-bit intermediates: no overflow for any 32-bit s.
  uint8_t p = (uint8_t)(((255 - saturation) * value) >> 8);
  uint8_t q = (uint8_t)(((255 - ((saturation * f) >> 8)) * value) >> 8);
  uint8_t t = (uint8_t)(((255 - ((saturation * (255 - f)) >> 8)) * value) >> 8);
  uint8_t full = (uint8_t)value;
  const uint8_t table[6][3] = {
      {full, t, p}, {q, full, p}, {p, full, t}, {p, q, full}, {t, p, full}, {full, p, q},
  };
  std::memcpy(rgb, table[region], 3);
}

// ---- LED.new -----------------------------------------------------------------

Value LedNew(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("LED.new() expects 2 arguments: pin, count.");
  int32_t pin = IntOrZero(args[1]);
  int32_t count = IntOrZero(args[2]);
  if (count < 1 || count > kMaxLeds) {
    return ArgValueError("LED count must be between 1 and 1024. Got %d.", count);
  }
  uint8_t* view = SimBridgeView();
  StripPlacement* placements = Placements();
  int slot = -1;
  size_t placement = 0;
  for (int i = 0; i < kSimStripCount; i++) {
    if (!placements[i].inUse) {
      if (slot < 0) slot = i;
      continue;
    }
    size_t end = placements[i].pixelOffset + 3 * (size_t)placements[i].count;
    if (end > placement) placement = end;
  }
  if (view == nullptr || slot < 0 || placement + 3 * (size_t)count > kSimPixelAreaSize) {
    return ThrowRuntimeError(ERR_INVALID_OPERATION,
                             "Could not allocate LED strip (pin:%d, count:%d). No free slots or pixel pool full.",
                             pin, count);
  }
  placements[slot] = StripPlacement{true, (uint16_t)placement, (uint16_t)count};
  size_t record = SimStripOffset(slot);
  StoreU8(view, record + kSimStripPin, (uint8_t)pin);
  StoreU16LE(view, record + kSimStripCountField, (uint16_t)count);
  StoreU8(view, record + kSimStripBrightness, 255);
  StoreU8(view, record + kSimStripUpdated, 0);
  StoreU8(view, record + kSimStripMatrixWidth, 0);
  StoreU8(view, record + kSimStripMatrixHeight, 0);
  StoreU16LE(view, record + kSimStripPixelOffset, (uint16_t)placement);
  std::memset(view + kSimPixelsOffset + placement, 0, 3 * (size_t)count);
  StoreU8(view, record + kSimStripInUse, 1);

  // Record and pixels are owned by no object until NewAbstract returns: nothing
  // collectable refers to them, so the allocations in between are harmless.
  LedStrip* strip = (LedStrip*)ReallocAlloc(nullptr, 0, sizeof(LedStrip));
  *strip = LedStrip{nullptr, 0, SimBridgeGeneration(), (uint16_t)pin, (uint16_t)count, 255, (int8_t)slot};
  strip->pixels = (uint8_t*)ReallocAlloc(nullptr, 0, 3 * (size_t)count);
  std::memset(strip->pixels, 0, 3 * (size_t)count);
  ObjAbstract* object = NewAbstract(ABSTRACT_LEDSTRIP, strip, ReleaseStrip, DescribeStrip);
  // The properties share the entries of the strip method table; never freed here.
  object->properties = vm.LedStripMethods;
  object->properties.inlineEntries = 1;
  return ObjValue(object);
}

// ---- Strip methods -----------------------------------------------------------

LedStrip* StripOf(Value* args) { return (LedStrip*)AsAbstract(args[0])->payload; }

// The strip, or null with *failure set: a wrong count, or a strip whose record
// (needPixels: or pixel buffer) is gone.
LedStrip* OpenStrip(int argCount, Value* args, int expected, const char* countMessage, bool needPixels,
                    Value* failure) {
  if (expected >= 0 && argCount != expected) {
    *failure = ArgCountError("%s", countMessage);
    return nullptr;
  }
  LedStrip* strip = StripOf(args);
  if (strip == nullptr || (needPixels && strip->pixels == nullptr)) {
    *failure = ThrowRuntimeError(ERR_INVALID_OPERATION, "Strip closed.");
    return nullptr;
  }
  return strip;
}

// An index argument within 0..count-1, else -1.
int32_t LedIndex(LedStrip* strip, Value value) {
  if (!IsInt(value) || AsInt(value) < 0 || AsInt(value) >= strip->count) return -1;
  return AsInt(value);
}

Value IndexOutOfRange() { return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "LED index out of range."); }

void SetLed(LedStrip* strip, int32_t index, const uint8_t rgb[3]) { std::memcpy(strip->pixels + 3 * index, rgb, 3); }

// Colour arguments: three channels clamped to 0..255, or hue, saturation and value.
typedef void (*ColourFn)(const Value* three, uint8_t rgb[3]);
void RgbColour(const Value* three, uint8_t rgb[3]) {
  for (int i = 0; i < 3; i++) rgb[i] = ClampChannel(three[i]);
}
void HsvColour(const Value* three, uint8_t rgb[3]) {
  HsvToRgb(IntOrZero(three[0]), IntOrZero(three[1]), IntOrZero(three[2]), rgb);
}

// setPixel / setHSV: (index, colour).
Value SetOneLed(int argCount, Value* args, const char* countMessage, ColourFn colour) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, 4, countMessage, true, &failure);
  if (strip == nullptr) return failure;
  int32_t index = LedIndex(strip, args[1]);
  if (index < 0) return IndexOutOfRange();
  uint8_t rgb[3];
  colour(args + 2, rgb);
  SetLed(strip, index, rgb);
  return TRUE_VAL;
}

// fill / fillHSV: (colour) for every LED.
Value FillAllLeds(int argCount, Value* args, const char* countMessage, ColourFn colour) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, 3, countMessage, true, &failure);
  if (strip == nullptr) return failure;
  uint8_t rgb[3];
  colour(args + 1, rgb);
  for (int32_t i = 0; i < strip->count; i++) SetLed(strip, i, rgb);
  return TRUE_VAL;
}

Value StripSetPixel(int argCount, Value* args) {
  return SetOneLed(argCount, args, "setPixel() expects 4 args.", RgbColour);
}
Value StripSetHsv(int argCount, Value* args) { return SetOneLed(argCount, args, "setHSV() expects 4 args.", HsvColour); }
Value StripFill(int argCount, Value* args) { return FillAllLeds(argCount, args, "fill() expects 3 args.", RgbColour); }
Value StripFillHsv(int argCount, Value* args) {
  return FillAllLeds(argCount, args, "fillHSV() expects 3 args.", HsvColour);
}

Value StripGetPixel(int argCount, Value* args) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, 1, "getPixel() expects 1 arg.", true, &failure);
  if (strip == nullptr) return failure;
  int32_t index = LedIndex(strip, args[1]);
  if (index < 0) return IndexOutOfRange();
  ObjList* list = NewList();
  Push(ObjValue(list));  // reachable across the appends' allocations
  for (int i = 0; i < 3; i++) ListAppend(list, IntValue(strip->pixels[3 * index + i]));
  Pop();
  return ObjValue(list);
}

Value StripSetBrightness(int argCount, Value* args) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, 1, "setBrightness() expects 1 arg.", false, &failure);
  if (strip == nullptr) return failure;
  int32_t value = IsInt(args[1]) ? AsInt(args[1]) : 255;
  strip->brightness = value < 0 ? 0 : value > 255 ? 255 : (uint8_t)value;
  return TRUE_VAL;
}

Value StripClear(int argCount, Value* args) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, -1, nullptr, true, &failure);
  if (strip == nullptr) return failure;
  std::memset(strip->pixels, 0, 3 * (size_t)strip->count);
  return TRUE_VAL;
}

Value StripShow(int argCount, Value* args) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, -1, nullptr, true, &failure);
  if (strip == nullptr) return failure;
  CopyPixelsToBlock(strip, strip->pixels, strip->brightness);
  return TRUE_VAL;
}

Value StripLength(int, Value* args) {
  LedStrip* strip = StripOf(args);
  return IntValue(strip == nullptr ? 0 : strip->count);
}

Value StripSetOrder(int argCount, Value* args) {
  Value failure;
  LedStrip* strip = OpenStrip(argCount, args, 1, "setOrder() expects 1 arg.", false, &failure);
  if (strip == nullptr) return failure;
  if (!IsInt(args[1]) || AsInt(args[1]) < 0 || AsInt(args[1]) > 5) {
    return ArgValueError("Invalid color order constant.");
  }
  strip->order = AsInt(args[1]);
  return TRUE_VAL;
}

// Blanks the strip's area in the block and releases it; the record stays so
// that length and the text still show pin and count.
Value StripClose(int, Value* args) {
  LedStrip* strip = StripOf(args);
  if (strip == nullptr) return TRUE_VAL;
  if (strip->slot >= 0) {
    if (strip->pixels != nullptr) {
      std::memset(strip->pixels, 0, 3 * (size_t)strip->count);
      CopyPixelsToBlock(strip, strip->pixels, 255);
    }
    ReleasePlacement(strip);
  }
  FreePixels(strip);
  return TRUE_VAL;
}

const NativeEntry kStripMethods[] = {
    {"setPixel", StripSetPixel}, {"setHSV", StripSetHsv},   {"getPixel", StripGetPixel},
    {"fill", StripFill},         {"fillHSV", StripFillHsv}, {"setBrightness", StripSetBrightness},
    {"clear", StripClear},       {"show", StripShow},       {"length", StripLength},
    {"setOrder", StripSetOrder}, {"close", StripClose},
};

const struct {
  const char* name;
  int32_t value;
} kColourOrders[] = {{"GRB", 0}, {"RGB", 1}, {"BRG", 2}, {"RBG", 3}, {"GBR", 4}, {"BGR", 5}};

}  // namespace

ObjModule* OpenLedModule() {
  SimBridgeOpen();  // without a block LED.new fails with the allocation message
  ObjModule* module = BeginModule("LED");
  // Strips share these entries, so the table is refilled in place, never freed.
  DefineNatives(&vm.LedStripMethods, kStripMethods);
  DefineNative(&module->members, "new", LedNew);
  for (const auto& order : kColourOrders) DefineConstant(&module->members, order.name, IntValue(order.value));
  EndModule();
  return module;
}
