// The Sprite module: sprites made from a bitmap, another sprite or an
// exported sprite; their 36 properties and 11 methods (the record and the
// animation are engine/sprite_data.h). Property writes and most methods
// return error values; new, load, hits, hitsGrid and onCollision raise.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "vm/errors.h"
#include "vm/media/engine/bmp.h"
#include "vm/media/engine/media_files.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/media/physics_glue.h"
#include "vm/media/sprite_hooks.h"
#include "vm/memory.h"
#include "vm/physics/sprite_body.h"
#include "vm/physics/sprite_physics.h"
#include "vm/storage_paths.h"
#include "vm/vm.h"

namespace {

// Finalizer given to NewMediaObject: releases the engine images, the array of bitmap pointers and
// the physics record, then the payload block itself. The bitmaps are collected objects of their
// own and are not freed here. Clearing payload leaves the object pointing at nothing freed.
void FreeSprite(ObjAbstract* object) {
  SpriteObject* sprite = SpriteObjectOf(object);
  if (sprite == nullptr) return;
  FreeSpriteImages(&sprite->sprite);
  if (sprite->bitmaps != nullptr) FreeArray<ObjBitmap*>(sprite->bitmaps, sprite->bitmapCapacity);
  FreeSpriteBody(&sprite->sprite);
  ReallocAlloc(sprite, sizeof(SpriteObject), 0);
  object->payload = nullptr;
}

char* DescribeSprite(ObjAbstract*) { return CopyTypeName("sprite"); }

// A new sprite object at (x, y) with the settings of InitSpriteData; pushed on
// the value stack (the caller pops it). Needs one free stack slot.
SpriteObject* PushNewSprite(float x, float y) {
  ObjAbstract* object = NewMediaObject(ABSTRACT_SPRITE, nullptr, FreeSprite, DescribeSprite, vm.SpriteMethods);
  Push(ObjValue(object));  // reachable across the payload's allocation
  // ReallocAlloc may run a collection. The object's payload is still null at that point, and
  // BlackenObject calls a subtype tracer only for a non-null payload, so no tracer sees a
  // half-built record.
  SpriteObject* sprite = (SpriteObject*)ReallocAlloc(nullptr, 0, sizeof(SpriteObject));
  InitSpriteData(&sprite->sprite, x, y);
  sprite->bitmaps = nullptr;
  sprite->bitmapCapacity = 0;
  sprite->onCollision = NIL_VAL;
  // The payload is attached only after every field is set.
  object->payload = sprite;
  return sprite;
}

// Appends a frame: the bitmap kept (its array growing to 4, then by half,
// through the VM allocator) and its image given to the engine. False at
// kMaxSpriteFrames. The bitmap must stay reachable across the call.
bool AddSpriteFrame(SpriteObject* object, ObjBitmap* bitmap) {
  SpriteData* sprite = &object->sprite;
  // The frame cap is tested before any growth, so a full sprite allocates nothing and keeps no
  // bitmap.
  if (sprite->imageCount >= kMaxSpriteFrames) return false;
  if (sprite->imageCount == object->bitmapCapacity) {
    // Capacity grows 0 → 4 → 6 → 9 → 13 → 19, each step three halves of the last with integer
    // division, and is then cut to kMaxSpriteFrames.
    uint16_t grown = object->bitmapCapacity == 0 ? 4 : (uint16_t)(object->bitmapCapacity * 3 / 2);
    if (grown > kMaxSpriteFrames) grown = kMaxSpriteFrames;
    object->bitmaps = GrowArray<ObjBitmap*>(object->bitmaps, object->bitmapCapacity, grown);
    object->bitmapCapacity = grown;
  }
  // The bitmap pointer is stored at index imageCount before the engine call, so it is kept even
  // when AddSpriteImage returns false.
  object->bitmaps[sprite->imageCount] = bitmap;
  return AddSpriteImage(sprite, bitmap->image);
}

SpriteData* Receiver(Value* args) { return SpriteOf(args[0]); }

// ---- Module functions

Value New(int argCount, Value* args) {
  // Two forms: Sprite.new(source), placed at (0, 0), or Sprite.new(x, y, source).
  if (argCount != 1 && argCount != 3) {
    return ArgCountError("Se esperaban 1 o 3 argumentos: (bitmap|sprite) o (x, y, bitmap|sprite).");
  }
  double x = 0, y = 0;
  if (argCount == 3) {
    if (!CheckNumber(args[1], &x)) return ArgTypeError("X coordinate must be a number.");
    if (!CheckNumber(args[2], &y)) return ArgTypeError("Y coordinate must be a number.");
  }
  // The source is always the last argument: args[1] with one argument, args[3] with three.
  Value source = args[argCount];
  if (!IsBitmap(source) && !IsSprite(source)) return ArgTypeError("Argument must be a bitmap or a sprite.");
  // A sprite source must have frames to copy. A bitmap source needs no such check.
  if (IsSprite(source) && (SpriteOf(source)->imageCount == 0 || SpriteOf(source)->images == nullptr)) {
    return ArgValueError("Source sprite has no frames.");
  }
  // One slot is needed for the sprite that PushNewSprite pushes.
  if (!StackHasRoom(1)) return NativeStackOverflow();
  SpriteObject* made = PushNewSprite((float)x, (float)y);
  SpriteData* sprite = &made->sprite;
  if (IsBitmap(source)) {
    AddSpriteFrame(made, AsBitmap(source));
  } else {
    const SpriteObject* fromObject = SpriteObjectOf(source);
    const SpriteData* from = &fromObject->sprite;
    // The new sprite shares the source's bitmap objects: the pointers are copied, not the bitmaps.
    // The array is sized exactly to imageCount, so the next addImage grows it through
    // AddSpriteFrame.
    made->bitmaps = AllocateArray<ObjBitmap*>(from->imageCount);
    made->bitmapCapacity = from->imageCount;
    for (uint16_t i = 0; i < from->imageCount; i++) made->bitmaps[i] = fromObject->bitmaps[i];
    if (!CopySpriteImages(sprite, from)) {
      Pop();  // the sprite without frames is left to the collector
      return ErrorValue(ERR_OUT_OF_MEMORY);
    }
    // Size, pivot, frame rate, loop, yoyo and flips come from the source. Position comes from the
    // arguments.
    sprite->width = from->width;
    sprite->height = from->height;
    sprite->pivotX = from->pivotX;
    sprite->pivotY = from->pivotY;
    sprite->frameRate = from->frameRate;
    sprite->loop = from->loop;
    sprite->yoyo = from->yoyo;
    sprite->flipX = from->flipX;
    sprite->flipY = from->flipY;
  }
  // The collider is set to the full frame rectangle, whatever collider the source sprite had.
  SetRectangleCollider(sprite, 0, 0, sprite->width, sprite->height);
  return Pop();
}

// A sprite's description is a few lines per frame: far less than this.
constexpr size_t kMaxSpriteDescriptionBytes = size_t(4) << 20;

// False when the file cannot be opened (errno tells why: EFBIG when it is
// larger than kMaxSpriteDescriptionBytes) or read.
bool ReadWholeFile(const char* path, std::string* text) {
  FILE* file = OpenUnitFile(path);
  if (file == nullptr) return false;
  char chunk[4096];
  size_t read;
  bool tooLarge = false;
  // Reading stops at the first chunk that pushes the text past the limit. At most
  // kMaxSpriteDescriptionBytes plus 4096 bytes are held before giving up.
  while (!tooLarge && (read = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text->append(chunk, read);
    tooLarge = text->size() > kMaxSpriteDescriptionBytes;
  }
  // The result is false when the file is too large or a read error is flagged. End of file alone
  // is not an error.
  const bool ok = !tooLarge && std::ferror(file) == 0;
  std::fclose(file);
  // errno is set after fclose, so a failing fclose cannot overwrite EFBIG.
  if (tooLarge) errno = EFBIG;
  return ok;
}

Value Load(int argCount, Value* args) {
  const char* path;
  // A missing argument and a non-string argument both get this count error.
  if (argCount != 1 || !CheckString(args[1], &path)) {
    return ArgCountError("'Sprite.load()' expects 1 string argument (path to .spr file).");
  }
  // The description file is the base path plus ".json". It is cut to kMediaPathBuffer − 1
  // characters so it fits such a buffer with its terminator.
  std::string base = SpriteBasePath(path);
  std::string description = (base + ".json").substr(0, kMediaPathBuffer - 1);
  char hostPath[kMediaPathBuffer];
  std::string text;
  SpriteDescription d;
  const bool mapped = MapScriptPath(description.c_str(), hostPath);
  const bool read = mapped && ReadWholeFile(hostPath, &text);
  // An errno text is looked up only when the path mapped but the read failed. An unmapped path, or
  // a text that does not parse, falls through to the second message, which shows the description
  // path as built.
  const char* problem = mapped && !read ? MediaFileProblem(errno) : nullptr;
  if (problem != nullptr) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot load metadata file %s: %s.",
                             ShownPath(description.c_str()).c_str(), problem);
  }
  if (!read || !ParseSpriteDescription(text.data(), text.size(), &d)) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot load or parse metadata file: %s", description.c_str());
  }
  // This is checked before anything is allocated, so a description naming too many frames creates
  // no object.
  if (d.totalFrames > kMaxSpriteFrames) {
    return ArgValueError("Sprite '%s' has %lld frames; at most %d are supported.", path, (long long)d.totalFrames,
                         kMaxSpriteFrames);
  }
  // Two slots are needed: the sprite, and in turn each frame bitmap while it is being added.
  if (!StackHasRoom(2)) return NativeStackOverflow();
  SpriteObject* made = PushNewSprite(0, 0);
  SpriteData* sprite = &made->sprite;
  sprite->width = (uint16_t)d.frameWidth;
  sprite->height = (uint16_t)d.frameHeight;
  // An fps of 25 gives 1000 / 25 = 40. A zero or negative fps gives 0.
  sprite->frameRate = d.fps > 0 ? (int16_t)(1000 / d.fps) : 0;
  // The pivot is the frame centre: a 32×48 frame gives (16, 24).
  sprite->pivotX = (int16_t)(d.frameWidth / 2);
  sprite->pivotY = (int16_t)(d.frameHeight / 2);
  SetRectangleCollider(sprite, 0, 0, (int32_t)d.frameWidth, (int32_t)d.frameHeight);
  // Without a background colour the frames are opaque: black stays black.
  bool keyed = d.hasBackgroundColour;
  for (int64_t i = 0; i < d.totalFrames; i++) {
    uint8_t status;
    // Each frame path is built from the base, the frame index and the description's suffix. With a
    // background colour, that colour is passed as the key.
    ObjBitmap* frame = LoadBitmap(SpriteFramePath(base, i, d.suffix).c_str(), keyed, (uint32_t)d.backgroundColour, &status);
    if (frame == nullptr) {
      Pop();  // the half-built sprite is left to the collector
      // A loader status of BMP_NO_MEMORY becomes out of memory. Any other failure becomes file not
      // found.
      return ErrorValue(status == BMP_NO_MEMORY ? ERR_OUT_OF_MEMORY : ERR_FILE_NOT_FOUND);
    }
    Push(ObjValue(frame));  // reachable across the growth of the image array
    // totalFrames was already checked against kMaxSpriteFrames, so the frame cap in AddSpriteFrame
    // is not reached here.
    AddSpriteFrame(made, frame);
    Pop();
  }
  return Pop();
}

// ---- Property helpers (read with no argument, written with one)

// Two numbers from a list of exactly two; the failure codes differ by property.
bool TwoNumbers(Value arg, double* first, double* second, Value* failure, uint32_t lengthCode, uint32_t elementCode) {
  ObjList* list;
  // Checks run in order. A non-list gives ERR_TYPE_MISMATCH, a wrong length gives lengthCode, and
  // a non-number item gives elementCode. pos passes ERR_INVALID_VALUE and ERR_TYPE_MISMATCH; the
  // body vectors pass ERR_INVALID_VALUE for both.
  if (!CheckList(arg, &list)) {
    *failure = ErrorValue(ERR_TYPE_MISMATCH);
    return false;
  }
  if (list->count != 2) {
    *failure = ErrorValue(lengthCode);
    return false;
  }
  if (!CheckNumber(list->items[0], first) || !CheckNumber(list->items[1], second)) {
    *failure = ErrorValue(elementCode);
    return false;
  }
  return true;
}

// The list is pushed so that ListAppend, which goes through the allocator, cannot let a collection
// free it. The final Pop returns it as the result.
Value PairList(double first, double second) {
  if (!StackHasRoom(3)) return NativeStackOverflow();
  ObjList* list = NewList();
  Push(ObjValue(list));
  ListAppend(list, DoubleValue(first));
  ListAppend(list, DoubleValue(second));
  return Pop();
}

Value IntList(std::initializer_list<int32_t> values) {
  if (!StackHasRoom(1)) return NativeStackOverflow();
  return NewIntList(values.begin(), values.size());
}

// A call with no argument reads, one argument writes. A write with turns set also bumps revision,
// as collider, pivot and addImage writes do. Among the float properties only angle passes true.
Value FloatProperty(int argCount, Value* args, float* field, bool turns) {
  if (argCount == 0) return DoubleValue(*field);
  double value;
  if (!CheckNumber(args[1], &value)) return ErrorValue(ERR_TYPE_MISMATCH);
  *field = (float)value;
  if (turns) Receiver(args)->revision++;
  return NIL_VAL;
}

// true or false only.
Value BoolProperty(int argCount, Value* args, uint8_t* field) {
  // Stored as 0 or 1. Only a boolean is accepted on write.
  if (argCount == 0) return BoolValue(*field != 0);
  bool value;
  if (!CheckBool(args[1], &value)) return ErrorValue(ERR_TYPE_MISMATCH);
  *field = value;
  return NIL_VAL;
}

// A write always fails with writeCode and leaves the field unchanged.
Value ReadOnly(int argCount, int32_t value, uint32_t writeCode) {
  return argCount == 0 ? IntValue(value) : ErrorValue(writeCode);
}

Value Angle(int argCount, Value* args) { return FloatProperty(argCount, args, &Receiver(args)->angle, true); }
Value Y(int argCount, Value* args) { return FloatProperty(argCount, args, &Receiver(args)->y, false); }
Value Spin(int argCount, Value* args) { return FloatProperty(argCount, args, &Receiver(args)->spin, false); }

// Prints a context line before the type error. The write itself goes through FloatProperty.
Value X(int argCount, Value* args) {
  if (argCount == 1 && !IsNumber(args[1])) {
    ErrorPrint("In 'x',");
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  return FloatProperty(argCount, args, &Receiver(args)->x, false);
}

// Write-only: reading pos is an argument-count error. A list [x, y] sets both coordinates at once.
Value Position(int argCount, Value* args) {
  if (argCount == 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);  // not readable
  double x, y;
  Value failure;
  if (!TwoNumbers(args[1], &x, &y, &failure, ERR_INVALID_VALUE, ERR_TYPE_MISMATCH)) return failure;
  Receiver(args)->x = (float)x;
  Receiver(args)->y = (float)y;
  return NIL_VAL;
}

// Accepts a boolean or a number. Any nonzero number, such as 2 or -1, turns the sprite on.
Value Active(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return BoolValue(sprite->active != 0);
  Value v = args[1];
  if (IsBool(v)) sprite->active = AsBool(v);
  else if (IsNumber(v)) sprite->active = AsNumber(v) != 0;
  else return ErrorValue(ERR_TYPE_MISMATCH);
  return NIL_VAL;
}

Value Width(int argCount, Value* args) { return ReadOnly(argCount, Receiver(args)->width, ERR_INVALID_ARG_NUMBER); }
Value Height(int argCount, Value* args) { return ReadOnly(argCount, Receiver(args)->height, ERR_INVALID_ARG_NUMBER); }
Value ColliderType(int argCount, Value* args) {
  return ReadOnly(argCount, Receiver(args)->colliderType, ERR_INVALID_ARG_NUMBER);
}
// Writes fail with ERR_INVALID_OPERATION, unlike width, height and colliderType.
Value Frames(int argCount, Value* args) { return ReadOnly(argCount, Receiver(args)->frameCount, ERR_INVALID_OPERATION); }

Value Collider(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) {
    // A circle reads as three items, with colliderW third. Any other collider type reads as four
    // items, adding colliderH.
    if (sprite->colliderType == COLLIDER_CIRCLE) return IntList({sprite->colliderX, sprite->colliderY, sprite->colliderW});
    return IntList({sprite->colliderX, sprite->colliderY, sprite->colliderW, sprite->colliderH});
  }
  ObjList* list;
  if (!CheckList(args[1], &list)) return ErrorValue(ERR_TYPE_MISMATCH);
  // Every item is type-checked before the length. So ["a"] fails with ERR_TYPE_MISMATCH, not
  // ERR_INVALID_VALUE.
  for (int32_t i = 0; i < list->count; i++) {
    if (!IsNumber(list->items[i])) return ErrorValue(ERR_TYPE_MISMATCH);
  }
  if (list->count != 3 && list->count != 4) return ErrorValue(ERR_INVALID_VALUE);
  int32_t v[4];
  for (int32_t i = 0; i < list->count; i++) v[i] = NumberWrapToInt32(list->items[i]);
  // Four numbers make a rectangle. Three make a circle whose third value is passed as its size.
  if (list->count == 4) SetRectangleCollider(sprite, v[0], v[1], v[2], v[3]);
  else SetCircleCollider(sprite, v[0], v[1], v[2]);
  sprite->revision++;
  return NIL_VAL;
}

Value Pivot(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntList({sprite->pivotX, sprite->pivotY});
  ObjList* list;
  if (!CheckList(args[1], &list)) return ErrorValue(ERR_TYPE_MISMATCH);
  for (int32_t i = 0; i < list->count; i++) {
    if (!IsNumber(list->items[i])) return ErrorValue(ERR_TYPE_MISMATCH);
  }
  if (list->count != 2) return ErrorValue(ERR_INVALID_VALUE);
  // Each value is wrapped to 32 bits, then cut to 16: 70000 becomes 4464.
  sprite->pivotX = (int16_t)NumberWrapToInt32(list->items[0]);
  sprite->pivotY = (int16_t)NumberWrapToInt32(list->items[1]);
  sprite->revision++;
  return NIL_VAL;
}

Value FrameRate(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntValue(sprite->frameRate);
  if (!IsNumber(args[1])) {
    ErrorPrint("In 'animation_speed',");
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  // The same 16-bit cut applies: a write of 70000 stores 4464.
  sprite->frameRate = (int16_t)NumberWrapToInt32(args[1]);
  return NIL_VAL;
}

Value Loop(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return BoolValue(sprite->loop != 0);
  Value v = args[1];
  if (IsBool(v)) sprite->loop = AsBool(v);
  else if (IsDouble(v)) sprite->loop = AsDouble(v) != 0;
  else {  // integers included
    ErrorPrint("In 'anim_repeat',");
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  return NIL_VAL;
}

Value Frame(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntValue(sprite->frame);
  int32_t frame;
  if (!CheckInt(args[1], &frame)) return ErrorValue(ERR_TYPE_MISMATCH);
  // Valid indices run from 0 to frameCount − 1. With no frames, every write is out of range.
  if (frame < 0 || frame >= sprite->frameCount) return ErrorValue(ERR_INDEX_OUT_OF_RANGE);
  sprite->frame = (uint8_t)frame;
  return NIL_VAL;
}

Value Direction(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntValue(sprite->dir);
  int32_t dir;
  if (!CheckInt(args[1], &dir)) return ErrorValue(ERR_TYPE_MISMATCH);
  // Only the low byte is tested. -1 becomes 255 and is stored as -1, and 1 is stored as 1. 257
  // also passes as 1, while 0 and 2 fail.
  uint8_t low = (uint8_t)dir;
  if (low != 1 && low != 255) return ErrorValue(ERR_INVALID_VALUE);
  sprite->dir = low == 1 ? 1 : -1;
  return NIL_VAL;
}

Value Yoyo(int argCount, Value* args) { return BoolProperty(argCount, args, &Receiver(args)->yoyo); }
Value FlipX(int argCount, Value* args) { return BoolProperty(argCount, args, &Receiver(args)->flipX); }
Value FlipY(int argCount, Value* args) { return BoolProperty(argCount, args, &Receiver(args)->flipY); }

Value BodyType(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntValue((int32_t)sprite->bodyType);
  int32_t type;
  if (!CheckInt(args[1], &type)) return ErrorValue(ERR_TYPE_MISMATCH);
  // The range 0 to 3 matches the VISUAL, DYNAMIC, STATIC and KINEMATIC constants defined by
  // OpenSpriteModule.
  if (type < 0 || type > 3) return ErrorValue(ERR_INVALID_VALUE);
  if ((uint32_t)type == sprite->bodyType) return NIL_VAL;
  // Switching to VISUAL frees the record. Switching from VISUAL to any physics type makes one. A
  // change between two physics types keeps the existing record and its values.
  if (type == SPRITE_VISUAL) {
    FreeSpriteBody(sprite);  // the sprite leaves physics
  } else if (sprite->bodyType == SPRITE_VISUAL) {
    EnsureSpriteBody(sprite);
  }
  sprite->bodyType = (uint32_t)type;
  // A static body is left with zero velocity.
  if (type == SPRITE_STATIC && sprite->body != nullptr) sprite->body->vx = sprite->body->vy = 0;
  return NIL_VAL;
}

// ---- Physics properties: reading without a body gives the defaults of a new
// body; a valid write makes the body.

SpriteBody NewBodyDefaults() {
  SpriteBody defaults;
  InitSpriteBody(&defaults, 0, 0);
  return defaults;
}
const SpriteBody& BodyOrDefaults(const SpriteData* sprite) {
  // Built once, on first use. Reading a physics property of a sprite without a body allocates
  // nothing and gives the values of a fresh record placed at (0, 0).
  static const SpriteBody kDefaults = NewBodyDefaults();
  return sprite->body != nullptr ? *sprite->body : kDefaults;
}

Value VectorProperty(int argCount, Value* args, float SpriteBody::*first, float SpriteBody::*second) {
  SpriteData* sprite = Receiver(args);
  // Reading returns a new two-item list built by PairList.
  if (argCount == 0) return PairList(BodyOrDefaults(sprite).*first, BodyOrDefaults(sprite).*second);
  double a, b;
  Value failure;
  if (!TwoNumbers(args[1], &a, &b, &failure, ERR_INVALID_VALUE, ERR_INVALID_VALUE)) return failure;
  // A valid write makes the record if it is missing, starting at the sprite's current position.
  SpriteBody* body = EnsureSpriteBody(sprite);
  body->*first = (float)a;
  body->*second = (float)b;
  return NIL_VAL;
}
Value Velocity(int argCount, Value* args) { return VectorProperty(argCount, args, &SpriteBody::vx, &SpriteBody::vy); }
// This entry is also registered as acceleration: both names read and write forceX and forceY.
Value Force(int argCount, Value* args) {
  return VectorProperty(argCount, args, &SpriteBody::forceX, &SpriteBody::forceY);
}

Value VelocityComponent(int argCount, Value* args, float SpriteBody::*component) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return DoubleValue(BodyOrDefaults(sprite).*component);
  double value;
  if (!CheckNumber(args[1], &value)) return ErrorValue(ERR_TYPE_MISMATCH);
  EnsureSpriteBody(sprite)->*component = (float)value;
  return NIL_VAL;
}
Value VelocityX(int argCount, Value* args) { return VelocityComponent(argCount, args, &SpriteBody::vx); }
Value VelocityY(int argCount, Value* args) { return VelocityComponent(argCount, args, &SpriteBody::vy); }

// A number property of the body; `store` turns the written number into the field.
using Store = float (*)(double value);
// A non-number write returns ERR_INVALID_ARG_NUMBER, not a type mismatch. The store function
// decides the stored value.
Value BodyNumber(int argCount, Value* args, float SpriteBody::*field, Store store) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return DoubleValue(BodyOrDefaults(sprite).*field);
  double value;
  if (!CheckNumber(args[1], &value)) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureSpriteBody(sprite)->*field = store(value);
  return NIL_VAL;
}
// Clamped to [0, 1]: 1.5 gives 1 and -0.2 gives 0. A NaN fails both tests and is stored as NaN.
float UnitInterval(double v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : (float)v; }
// Negative numbers and NaN become 0.
float NotBelowZero(double v) { return v > 0 ? (float)v : 0.0f; }
float AsIs(double v) { return (float)v; }

Value Friction(int argCount, Value* args) { return BodyNumber(argCount, args, &SpriteBody::friction, UnitInterval); }
Value Elasticity(int argCount, Value* args) {
  return BodyNumber(argCount, args, &SpriteBody::elasticity, UnitInterval);
}
Value GravityScale(int argCount, Value* args) { return BodyNumber(argCount, args, &SpriteBody::gravityScale, AsIs); }
Value Damping(int argCount, Value* args) { return BodyNumber(argCount, args, &SpriteBody::damping, NotBelowZero); }
Value AngularDamping(int argCount, Value* args) {
  return BodyNumber(argCount, args, &SpriteBody::angularDamping, NotBelowZero);
}

Value Mass(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return DoubleValue(BodyOrDefaults(sprite).mass);
  double value;
  if (!CheckNumber(args[1], &value)) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  SpriteBody* body = EnsureSpriteBody(sprite);
  // A zero or negative mass becomes 1. invMass is kept in step, so mass 4 gives 0.25, which
  // applyImpulse multiplies by.
  body->mass = value > 0 ? (float)value : 1.0f;
  body->invMass = 1.0f / body->mass;
  return NIL_VAL;
}

Value AngularVelocity(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  // Stored in radians and read back in degrees.
  if (argCount == 0) return DoubleValue(BodyOrDefaults(sprite).angularVel * kRadiansToDegrees);
  double degrees;
  if (!CheckNumber(args[1], &degrees)) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  float radians = (float)degrees * kDegreesToRadians;
  // The speed is clamped in radians to ±kMaxAngularSpeed, after converting from degrees.
  if (radians > kMaxAngularSpeed) radians = kMaxAngularSpeed;
  if (radians < -kMaxAngularSpeed) radians = -kMaxAngularSpeed;
  EnsureSpriteBody(sprite)->angularVel = radians;
  return NIL_VAL;
}

Value Rotates(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return BoolValue(BodyOrDefaults(sprite).fixedRotation == 0);
  bool rotates;
  if (!CheckSwitch(args[1], &rotates)) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  SpriteBody* body = EnsureSpriteBody(sprite);
  body->fixedRotation = !rotates;
  // Turning rotation off also stops any current spin.
  if (!rotates) body->angularVel = 0;
  return NIL_VAL;
}

Value Bullet(int argCount, Value* args) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return BoolValue(BodyOrDefaults(sprite).bullet != 0);
  bool bullet;
  if (!CheckSwitch(args[1], &bullet)) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureSpriteBody(sprite)->bullet = bullet;
  return NIL_VAL;
}

Value FilterBits(int argCount, Value* args, uint16_t SpriteBody::*field) {
  SpriteData* sprite = Receiver(args);
  if (argCount == 0) return IntValue(BodyOrDefaults(sprite).*field);
  int32_t bits;
  if (!CheckInt(args[1], &bits)) return ErrorValue(ERR_TYPE_MISMATCH);
  // The value must fit a 16-bit mask, 0 to 65535.
  if (bits < 0 || bits > 65535) return ErrorValue(ERR_INVALID_VALUE);
  EnsureSpriteBody(sprite)->*field = (uint16_t)bits;
  return NIL_VAL;
}
Value Category(int argCount, Value* args) { return FilterBits(argCount, args, &SpriteBody::category); }
Value CollideWith(int argCount, Value* args) { return FilterBits(argCount, args, &SpriteBody::collideWith); }

// ---- Methods

Value Memory(int argCount, Value* args) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  const SpriteObject* sprite = SpriteObjectOf(args[0]);
  int64_t bytes = 0;
  // Only the pixel bytes of the kept bitmaps are counted. A bitmap shared with another sprite
  // through Sprite.new is counted in each sprite. The sum is returned as a 32-bit integer.
  for (uint16_t i = 0; i < sprite->sprite.imageCount; i++) {
    if (sprite->bitmaps[i] != nullptr) bytes += sprite->bitmaps[i]->pixelBytes;
  }
  return IntValue((int32_t)bytes);
}

Value OnGround(int argCount, Value* args) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  const SpriteData* sprite = Receiver(args);
  return BoolValue(sprite->body != nullptr && sprite->body->onGround);
}

Value NextFrame(int argCount, Value* args) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  SpriteData* sprite = Receiver(args);
  // Wraps to 0 after the last frame: with 3 frames, frame 2 becomes 0. With no frames, the frame
  // becomes 0.
  sprite->frame = sprite->frame + 1 < sprite->frameCount ? (uint8_t)(sprite->frame + 1) : 0;
  return NIL_VAL;
}

Value AddImage(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  ObjBitmap* bitmap;
  if (!CheckBitmap(args[1], &bitmap)) return ErrorValue(ERR_TYPE_MISMATCH);
  SpriteData* sprite = Receiver(args);
  if (!AddSpriteFrame(SpriteObjectOf(args[0]), bitmap)) return ErrorValue(ERR_INVALID_VALUE);  // at most 255 frames
  // The collider is reset to the added bitmap's full rectangle, replacing any collider set
  // earlier.
  SetRectangleCollider(sprite, 0, 0, bitmap->width, bitmap->height);
  sprite->revision++;
  return NIL_VAL;
}

// The force methods need a body already made by a physics write.
Value ForceArguments(int argCount, Value* args, int expected, double* values, SpriteBody** body) {
  // Checks the count, then each argument's type, then the body, and returns kArgsOk when all pass.
  // Unlike the property writes it never makes a body: without one, the call fails with
  // ERR_INVALID_VALUE.
  if (argCount != expected) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  for (int i = 0; i < expected; i++) {
    if (!CheckNumber(args[i + 1], &values[i])) return ErrorValue(ERR_TYPE_MISMATCH);
  }
  *body = Receiver(args)->body;
  return *body != nullptr ? kArgsOk : ErrorValue(ERR_INVALID_VALUE);
}

Value ApplyForce(int argCount, Value* args) {
  double f[2];
  SpriteBody* body;
  Value failure = ForceArguments(argCount, args, 2, f, &body);
  if (failure != kArgsOk) return failure;
  // Forces add to what is already accumulated. Nothing here clears them.
  body->forceX += (float)f[0];
  body->forceY += (float)f[1];
  return NIL_VAL;
}

Value ApplyImpulse(int argCount, Value* args) {
  double i[2];
  SpriteBody* body;
  Value failure = ForceArguments(argCount, args, 2, i, &body);
  if (failure != kArgsOk) return failure;
  // Velocity changes by impulse × invMass: mass 2 and an impulse of (10, 0) add 5 to vx.
  body->vx += body->invMass * (float)i[0];
  body->vy += body->invMass * (float)i[1];
  return NIL_VAL;
}

Value ApplyTorque(int argCount, Value* args) {
  double t;
  SpriteBody* body;
  Value failure = ForceArguments(argCount, args, 1, &t, &body);
  if (failure != kArgsOk) return failure;
  // Taken in degrees and added in radians, like angularVel.
  body->torque += (float)t * kDegreesToRadians;
  return NIL_VAL;
}

Value ApplyForceAt(int argCount, Value* args) {
  double v[4];
  SpriteBody* body;
  Value failure = ForceArguments(argCount, args, 4, v, &body);
  if (failure != kArgsOk) return failure;
  float fx = (float)v[0], fy = (float)v[1];
  body->forceX += fx;
  body->forceY += fy;
  const SpriteData* sprite = Receiver(args);
  // The collider's centre, computed by ColliderGeometry from the collider fields and the pivot as
  // an offset from the sprite's position.
  ColliderShape shape = ColliderGeometry(sprite->colliderType, sprite->colliderX, sprite->colliderY, sprite->colliderW,
                                         sprite->colliderH, sprite->pivotX, sprite->pivotY);
  // Without a shape, only the linear force is applied and no torque is added.
  if (shape.shape == SHAPE_NONE) return NIL_VAL;
  float cx = sprite->x + shape.centre.x, cy = sprite->y + shape.centre.y;
  // With a nonzero angle, the centre offset is rotated by that angle before being added to the
  // position.
  if (sprite->angle != 0) {
    float radians = sprite->angle * kDegreesToRadians, c = std::cos(radians), s = std::sin(radians);
    cx = sprite->x + c * shape.centre.x - s * shape.centre.y;
    cy = sprite->y + s * shape.centre.x + c * shape.centre.y;
  }
  // Torque about the centre is the 2-D cross product of r and F, with r = point − centre. Centre
  // (0, 0), point (0, 10) and force (5, 0) add 0·0 − 10·5 = −50.
  body->torque += ((float)v[2] - cx) * fy - ((float)v[3] - cy) * fx;
  return NIL_VAL;
}

Value OnCollision(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("onCollision() expects 1 or 2 arguments (callback [, minImpulse]).");
  }
  SpriteObject* sprite = SpriteObjectOf(args[0]);
  // nil unregisters the callback and resets the minimum. Both this path and registration return
  // true.
  if (IsNil(args[1])) {
    sprite->onCollision = NIL_VAL;
    sprite->sprite.minImpulse = 0;
    return TRUE_VAL;
  }
  if (!IsScriptCallback(args[1])) return ArgTypeError("Callback must be a function, method or string.");
  double minimum = 0;
  if (!OptNumber(argCount, args, 2, 0.0, &minimum)) return ArgTypeError("minImpulse must be a number.");
  sprite->onCollision = args[1];
  // A zero, negative or omitted minimum is stored as 0.
  sprite->sprite.minImpulse = minimum > 0 ? (float)minimum : 0.0f;
  return TRUE_VAL;
}

// Each name maps to one function that reads when called with no argument and writes with one.
const NativeEntry kProperties[] = {
    {"angle", Angle},
    {"x", X},
    {"y", Y},
    {"pos", Position},
    {"active", Active},
    {"width", Width},
    {"height", Height},
    {"collider", Collider},
    {"colliderType", ColliderType},
    {"pivot", Pivot},
    {"spin", Spin},
    {"frameRate", FrameRate},
    {"loop", Loop},
    {"frame", Frame},
    {"frames", Frames},
    {"dir", Direction},
    {"yoyo", Yoyo},
    {"flipX", FlipX},
    {"flipY", FlipY},
    {"bodyType", BodyType},
    {"velocity", Velocity},
    {"vx", VelocityX},
    {"vy", VelocityY},
    {"force", Force},
    {"acceleration", Force},
    {"friction", Friction},
    {"rotates", Rotates},
    {"angularVel", AngularVelocity},
    {"angularDamping", AngularDamping},
    {"mass", Mass},
    {"elasticity", Elasticity},
    {"gravityScale", GravityScale},
    {"damping", Damping},
    {"category", Category},
    {"collideWith", CollideWith},
    {"bullet", Bullet},
};
static_assert(std::size(kProperties) == 36, "sprites have 36 properties");

const NativeEntry kMethods[] = {
    {"mem", Memory},
    {"onGround", OnGround},
    {"nextFrame", NextFrame},
    {"addImage", AddImage},
    {"hits", SpriteHits},
    {"hitsGrid", SpriteHitsGrid},
    {"applyForce", ApplyForce},
    {"applyImpulse", ApplyImpulse},
    {"applyTorque", ApplyTorque},
    {"applyForceAt", ApplyForceAt},
    {"onCollision", OnCollision},
};
static_assert(std::size(kMethods) == 11, "sprites have 11 methods");

// VISUAL to KINEMATIC are the 0 to 3 values BodyType accepts. RECTANGLE and CIRCLE are collider
// type values.
const struct {
  const char* name;
  int32_t value;
} kConstants[] = {{"VISUAL", 0}, {"DYNAMIC", 1}, {"STATIC", 2}, {"KINEMATIC", 3}, {"RECTANGLE", 1}, {"CIRCLE", 2}};

}  // namespace

// Returns the existing record, or allocates one through ReallocAlloc (which may collect) and
// initializes it at the sprite's current x and y.
SpriteBody* EnsureSpriteBody(SpriteData* sprite) {
  if (sprite == nullptr) return nullptr;
  if (sprite->body == nullptr) {
    sprite->body = (SpriteBody*)ReallocAlloc(nullptr, 0, sizeof(SpriteBody));
    InitSpriteBody(sprite->body, sprite->x, sprite->y);
  }
  return sprite->body;
}

// Does nothing when there is no record. Unlike EnsureSpriteBody, the sprite itself must not be
// null.
void FreeSpriteBody(SpriteData* sprite) {
  if (sprite->body != nullptr) ReallocAlloc(sprite->body, sizeof(SpriteBody), 0);
  sprite->body = nullptr;
}

ObjModule* OpenSpriteModule() {
  PrepareMediaRuntime();
  ObjModule* module = BeginModule("Sprite");
  // Sprites share these entries: the table is filled in place, never freed.
  for (const NativeEntry& property : kProperties) {
    // Properties go into vm.SpriteMethods, the table PushNewSprite hands to every new sprite.
    DefineNativeProperty(&vm.SpriteMethods, property.name, property.function);
  }
  DefineNatives(&vm.SpriteMethods, kMethods);
  // load and new are members of the module itself. The other entries belong to sprites.
  DefineNative(&module->members, "load", Load);
  DefineNative(&module->members, "new", New);
  for (const auto& constant : kConstants) DefineConstant(&module->members, constant.name, IntValue(constant.value));
  EndModule();
  return module;
}
