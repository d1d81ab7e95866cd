/*
 * Prints VM values to stdout and turns them into C strings and type names. PrintValue dispatches
 * on the value's tag and PrintObject on the object's kind, recursing into lists, maps and structs.
 * That recursion is guarded by the global print path and depth in vm, so every container entered
 * has to be popped again. ValueToCString returns a new malloc'd copy for every value except
 * strings, which hand back their own characters; FreeValueCString, given the same value, frees
 * only the copies.
 */
#include "vm/print.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/vm.h"

static void PrintFunctionName(ObjFunction* function) {
  if (function->name == nullptr) {
    std::printf("<main>");
  } else {
    std::printf("<fn %s>", function->name->chars);
  }
}

// Lists, maps and structs being printed, outermost first. One met again on this
// path (a cycle), or nested deeper than the path holds, prints as "[...]",
// "{...}" or "Name{...}" instead of recursing without end.
// The path is vm.printPath.

static bool EnterContainer(const Obj* object) {
  // At the depth limit, the container prints in its short form instead of being pushed.
  if (vm.printDepth == kMaxPrintNesting) return false;
  for (int i = 0; i < vm.printDepth; i++) {
    if (vm.printPath[i] == object) return false;
  }
  vm.printPath[vm.printDepth++] = object;
  return true;
}

void PrintObject(Obj* object) {
  const bool container = object->kind == OBJ_LIST || object->kind == OBJ_MAP || object->kind == OBJ_STRUCT;
  // A container printed in short form was never pushed, so the early return also skips the pop at
  // the end.
  if (container && !EnterContainer(object)) {
    if (object->kind == OBJ_STRUCT) {
      std::printf("%s{...}", ((ObjStruct*)object)->definition->name->chars);
    } else {
      std::printf(object->kind == OBJ_LIST ? "[...]" : "{...}");
    }
    return;
  }
  switch (object->kind) {
    case OBJ_BOUND_METHOD:
      PrintFunctionName(((ObjBoundMethod*)object)->method->function);
      std::printf(" Bound Method");
      break;
    case OBJ_CLASS: std::printf("%s Class", ((ObjClass*)object)->name->chars); break;
    case OBJ_CLOSURE: PrintFunctionName(((ObjClosure*)object)->function); break;
    case OBJ_FUNCTION: PrintFunctionName((ObjFunction*)object); break;
    case OBJ_INSTANCE: std::printf("%s instance", ((ObjInstance*)object)->klass->name->chars); break;
    case OBJ_NATIVE: std::printf("<native fn>"); break;
    case OBJ_STRING: std::printf("%s", ((ObjString*)object)->chars); break;
    case OBJ_LIST: {
      ObjList* list = (ObjList*)object;
      std::printf("[");
      for (int32_t i = 0; i < list->count; i++) {
        if (i > 0) std::printf(", ");
        PrintValue(list->items[i]);
      }
      std::printf("]");
      break;
    }
    case OBJ_MAP: {
      Table* table = &((ObjMap*)object)->entries;
      std::printf("{");
      bool first = true;
      // Walks every table slot and skips EMPTY_VAL keys, so entries print in slot order, not
      // insertion order.
      for (int32_t i = 0; i < table->capacity; i++) {
        Entry* entry = &table->entries[i];
        if (entry->key == EMPTY_VAL) continue;
        if (!first) std::printf(", ");
        first = false;
        PrintValue(entry->key);
        std::printf(": ");
        PrintValue(entry->value);
      }
      std::printf("}");
      break;
    }
    case OBJ_ARRAY: {
      ObjArray* array = (ObjArray*)object;
      std::printf("Array <");
      // Dimensions 3 and 4 print as "Array <3*4*>".
      for (int i = 0; i < array->dimCount; i++) std::printf("%d*", AsInt(array->dims[i]));
      std::printf(">");
      break;
    }
    case OBJ_FILE: {
      const char* path = ((ObjFile*)object)->path;
      std::printf("<file %s>", path != nullptr ? path : "");
      break;
    }
    case OBJ_BITMAP: std::printf("<Obj Bitmap>"); break;
    case OBJ_MODULE: std::printf("%s", ((ObjModule*)object)->name->chars); break;
    case OBJ_UPVALUE: std::printf("upvalue"); break;
    case OBJ_ABSTRACT: std::printf("<Obj Abstract>"); break;
    case OBJ_ITERATOR: std::printf("<Obj Iterator>"); break;
    case OBJ_ENUM: std::printf("<enum>"); break;
    case OBJ_STRUCT: {
      ObjStruct* instance = (ObjStruct*)object;
      ObjStructDef* definition = instance->definition;
      std::printf("%s{", definition->name->chars);
      // Stops at the smaller of the value count and the field count.
      for (int32_t i = 0; i < instance->count && i < definition->fieldCount; i++) {
        if (i > 0) std::printf(", ");
        ObjString* name = definition->fieldNames[i];
        std::printf("%s: ", name != nullptr ? name->chars : "");
        PrintValue(instance->values[i]);
      }
      std::printf("}");
      break;
    }
    case OBJ_STRUCT_DEF: std::printf("<struct %s>", ((ObjStructDef*)object)->name->chars); break;
    case OBJ_EXCEPTION: {
      ObjException* exception = (ObjException*)object;
      std::printf("%s: %s", exception->name ? exception->name->chars : "", exception->message ? exception->message->chars : "");
      break;
    }
    case OBJ_VECTOR3D: break;
  }
  // Pops only containers that were pushed; all other kinds never entered the path.
  if (container) vm.printDepth--;
}

void PrintValue(Value value) {
  if (IsBool(value)) {
    std::printf(value == TRUE_VAL ? "true" : "false");
  } else if (IsNil(value)) {
    std::printf("nil");
  } else if (IsInt(value)) {
    std::printf("%d", AsInt(value));
  } else if (IsErrorCode(value)) {
    // Only the low 16 bits are shown, read as signed, so 0xFFFF prints as -1.
    std::printf("Error %d", (int)(int16_t)(AsErrorCode(value) & 0xFFFF));
  } else if (IsObj(value)) {
    PrintObject(AsObj(value));
  } else if (IsDouble(value)) {
    // Seventeen significant digits are enough for any double to read back to the same value.
    std::printf("%.17g", AsDouble(value));
  }
}

// Exits the process with status 1 if allocation fails, so it never returns null.
static char* Duplicate(const char* text) {
  size_t length = std::strlen(text);
  char* copy = (char*)std::malloc(length + 1);
  if (copy == nullptr) std::exit(1);
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Integers go through to_chars, leaving one byte for the terminator. Doubles use "%.15g" and are
// cut to kNumberTextSize. On a cut, snprintf's return is the untruncated length.
int NumberToText(Value number, char* buffer) {
  if (IsInt(number)) {  // as "%.15g" would print it: ten digits at most
    char* end = std::to_chars(buffer, buffer + kNumberTextSize - 1, AsInt(number)).ptr;
    *end = '\0';
    return (int)(end - buffer);
  }
  return std::snprintf(buffer, kNumberTextSize, "%.15g", AsDouble(number));
}

char* ValueToCString(Value value) {
  if (IsBool(value)) return Duplicate(value == TRUE_VAL ? "true" : "false");
  // Nil becomes "none" here, while PrintValue writes "nil".
  if (IsNil(value)) return Duplicate("none");
  if (IsNumber(value)) {
    char buffer[kNumberTextSize];
    NumberToText(value, buffer);
    return Duplicate(buffer);
  }
  if (IsObj(value)) {
    Obj* object = AsObj(value);
    // The string's own characters, not a copy. Freeing them directly would corrupt the object,
    // which is why FreeValueCString skips strings.
    if (object->kind == OBJ_STRING) return ((ObjString*)object)->chars;
    if (object->kind == OBJ_ITERATOR) return Duplicate("Iterator");
    return Duplicate("Object");
  }
  return Duplicate("Undefined");
}

void FreeValueCString(Value value, char* text) {
  if (!IsString(value)) std::free(text);
}

const char* TypeName(Value value) {
  // Indexed by object kind, so the order must match the kind numbering; any kind at or beyond
  // kObjKindCount reports "Unknown".
  static const char* const kKindNames[kObjKindCount] = {
      "<Method>", "<Class>",  "<Closure>", "<Function>", "<Instance>", "<Native Std>", "<String>",
      "<List>",   "<Map>",    "<Array>",   "<File>",     "<Bitmap>",   "<Module>",     "<Upvalue>",
      "<Abstract>", "<Iterator>", "<Enum>", "<Struct>",  "<StructDef>", "<Exception>", "<Vector3d>",
  };
  if (IsBool(value)) return "Bool";
  if (IsNil(value)) return "Nil";
  if (IsInt(value)) return "Integer";
  if (IsObj(value)) {
    int kind = AsObj(value)->kind;
    return kind < kObjKindCount ? kKindNames[kind] : "Unknown";
  }
  if (IsDouble(value)) return "Float";
  return "Unknown";
}
