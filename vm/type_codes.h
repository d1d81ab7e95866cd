// The codes of the TYPE instruction and the predefined names the compiler
// gives them. Values that are not objects have the codes 0 to 5; an object's
// code is its kind plus kObjectTypeCodeBase (a closure reports its function's
// code). Programs compare against these numbers, so they are fixed.
#pragma once

#include <cstdint>

#include "vm/object.h"

constexpr int32_t kTypeCodeBool = 0;
constexpr int32_t kTypeCodeNil = 1;
constexpr int32_t kTypeCodeInteger = 2;
constexpr int32_t kTypeCodeFloat = 3;
constexpr int32_t kTypeCodeException = 4;
constexpr int32_t kTypeCodeOtherValue = 5;  // an error value
constexpr int32_t kObjectTypeCodeBase = 6;

constexpr int32_t ObjectTypeCode(ObjKind kind) { return kObjectTypeCodeBase + kind; }

// The predefined type names, in the compiler's definition order: X(name, code).
#define ZORV_TYPE_NAMES(X)                     \
  X(tInteger, kTypeCodeInteger)                \
  X(tFloat, kTypeCodeFloat)                    \
  X(tBool, kTypeCodeBool)                      \
  X(tNil, kTypeCodeNil)                        \
  X(tError, kTypeCodeException)                \
  X(tString, ObjectTypeCode(OBJ_STRING))       \
  X(tClass, ObjectTypeCode(OBJ_CLASS))         \
  X(tFunction, ObjectTypeCode(OBJ_FUNCTION))   \
  X(tInstance, ObjectTypeCode(OBJ_INSTANCE))   \
  X(tNative, ObjectTypeCode(OBJ_NATIVE))       \
  X(tMethod, ObjectTypeCode(OBJ_BOUND_METHOD)) \
  X(tList, ObjectTypeCode(OBJ_LIST))           \
  X(tMap, ObjectTypeCode(OBJ_MAP))             \
  X(tArray, ObjectTypeCode(OBJ_ARRAY))         \
  X(tFile, ObjectTypeCode(OBJ_FILE))           \
  X(tBitmap, ObjectTypeCode(OBJ_BITMAP))       \
  X(tModule, ObjectTypeCode(OBJ_MODULE))       \
  X(tAbstract, ObjectTypeCode(OBJ_ABSTRACT))   \
  X(tEnumerator, ObjectTypeCode(OBJ_ENUM))

// The numbers scripts see.
static_assert(ObjectTypeCode(OBJ_BOUND_METHOD) == 6 && ObjectTypeCode(OBJ_CLASS) == 7 &&
              ObjectTypeCode(OBJ_FUNCTION) == 9 && ObjectTypeCode(OBJ_INSTANCE) == 10 &&
              ObjectTypeCode(OBJ_NATIVE) == 11 && ObjectTypeCode(OBJ_STRING) == 12 &&
              ObjectTypeCode(OBJ_LIST) == 13 && ObjectTypeCode(OBJ_MAP) == 14 && ObjectTypeCode(OBJ_ARRAY) == 15 &&
              ObjectTypeCode(OBJ_FILE) == 16 && ObjectTypeCode(OBJ_BITMAP) == 17 &&
              ObjectTypeCode(OBJ_MODULE) == 18 && ObjectTypeCode(OBJ_ABSTRACT) == 20 &&
              ObjectTypeCode(OBJ_ENUM) == 22,
              "type codes are part of the language");
