// The methods of strings. Strings are immutable: every method makes a new
// (interned) string or returns the receiver. Searches compare whole byte
// sequences, zero bytes included.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vm/builtins/builtins.h"
#include "vm/builtins/native_support.h"
#include "vm/print.h"

namespace {

// args[0] is the receiver string; the arguments start at args[1].
ObjString* Receiver(Value* args) { return AsString(args[0]); }

// First occurrence of needle in [from, end), or null.
const char* FindBytes(const char* from, const char* end, const ObjString* needle) {
  // Both the range and the needle are bounded by length, so neither needs a terminator; the result
  // is null when nothing matches.
  return (const char*)memmem(from, (size_t)(end - from), needle->chars, (size_t)needle->length);
}

// Non-overlapping occurrences from left to right; the needle must not be empty.
int32_t CountOccurrences(const ObjString* text, const ObjString* needle) {
  int32_t count = 0;
  const char* end = text->chars + text->length;
  // Each search resumes after the end of the last match, so overlaps are skipped: "aaaa" holds
  // "aa" twice, not three times.
  for (const char* at = FindBytes(text->chars, end, needle); at != nullptr;
       at = FindBytes(at + needle->length, end, needle)) {
    count++;
  }
  return count;
}

// Space plus the ASCII controls from tab through carriage return ('\t' to '\r'); all other bytes,
// including those above 127, are not white space.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Value Find(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("Method 'find()' takes 1 or 2 arguments, but got %d.", argCount);
  }
  // n is 1-based: find(s) is find(s, 1), the first occurrence.
  int32_t n = 1;
  if (argCount == 2) {
    if (!IsInt(args[2])) return ArgTypeError("Index passed to 'find()' must be an integer.");
    n = AsInt(args[2]);
  }
  // The index type is checked before the substring type, so a call that is wrong in both reports
  // the index.
  if (!IsString(args[1])) return ArgTypeError("Substring passed to 'find()' must be a string.");
  ObjString* needle = AsString(args[1]);
  if (n <= 0 || needle->length == 0) return IntValue(0);  // the empty text is found where the search starts
  ObjString* text = Receiver(args);
  const char* end = text->chars + text->length;
  const char* cursor = text->chars;
  const char* match = nullptr;
  // Each round searches past the previous match; e.g. "abcabc".find("bc", 2) matches at 1, resumes
  // at 3 and returns 4. Fewer than n matches gives -1.
  for (int32_t i = 0; i < n; i++) {
    match = FindBytes(cursor, end, needle);
    if (match == nullptr) return IntValue(-1);
    cursor = match + needle->length;
  }
  return IntValue((int32_t)(match - text->chars));
}

// A copy with the ASCII letters of one case turned into the other.
Value ChangeCase(Value* args, char from, char to) {
  ObjString* text = Receiver(args);
  // One extra byte holds the terminating zero written after the loop; the buffer is then handed to
  // TakeString.
  char* bytes = AllocateArray<char>((size_t)text->length + 1);
  for (int32_t i = 0; i < text->length; i++) {
    char c = text->chars[i];
    // Only the 26 letters starting at from are shifted; e.g. 'C' with from 'A' and to 'a' gives
    // 'C' - 'A' + 'a' = 'c', and every other byte passes through.
    bytes[i] = (c >= from && c <= from + 25) ? (char)(c - from + to) : c;
  }
  bytes[text->length] = '\0';
  return ObjValue(TakeString(bytes, text->length));
}

Value Lower(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'lower()' takes no arguments, but got %d.", argCount);
  return ChangeCase(args, 'A', 'a');
}

Value Upper(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'upper()' takes no arguments, but got %d.", argCount);
  return ChangeCase(args, 'a', 'A');
}

Value Replace(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Method 'replace()' takes 2 arguments, but got %d.", argCount);
  if (!(IsString(args[1]) && IsString(args[2]))) return ArgTypeError("Arguments for 'replace()' must be strings.");
  ObjString* text = Receiver(args);
  ObjString* old = AsString(args[1]);
  ObjString* replacement = AsString(args[2]);
  // An empty old text occurs everywhere and nowhere: there is nothing sound to replace.
  if (old->length == 0) return ArgValueError("Text to replace in 'replace()' must not be empty.");
  int32_t count = CountOccurrences(text, old);
  // With nothing to replace, the receiver itself is returned and nothing is allocated.
  if (count == 0) return args[0];
  // Each match changes the size by the length difference; e.g. "a-b-c" with "-" turned into "--"
  // gives 5 - 2 * (1 - 2) = 7. The 64-bit arithmetic lets the limit check see sizes that would
  // overflow int32_t.
  int64_t length = (int64_t)text->length - (int64_t)count * (old->length - replacement->length);
  if (!FitsInString(length)) return StringTooLongError();
  char* bytes = AllocateArray<char>((size_t)length + 1);
  char* out = bytes;
  const char* end = text->chars + text->length;
  const char* cursor = text->chars;
  // The scan steps past each match just as CountOccurrences does, so it writes exactly the counted
  // replacements into a buffer sized for them.
  for (const char* at = FindBytes(cursor, end, old); at != nullptr; at = FindBytes(cursor, end, old)) {
    std::memcpy(out, cursor, (size_t)(at - cursor));
    out += at - cursor;
    std::memcpy(out, replacement->chars, (size_t)replacement->length);
    out += replacement->length;
    cursor = at + old->length;
  }
  // Copies the text after the last match, which may be empty.
  std::memcpy(out, cursor, (size_t)(end - cursor));
  bytes[length] = '\0';
  return ObjValue(TakeString(bytes, (int32_t)length));
}

Value Strip(Value* args, bool front, bool back) {
  ObjString* text = Receiver(args);
  // The back scan never passes start, so text that is all white space leaves start equal to end
  // and gives the empty string.
  int32_t start = 0, end = text->length;
  while (front && start < end && IsWhiteSpace(text->chars[start])) start++;
  while (back && end > start && IsWhiteSpace(text->chars[end - 1])) end--;
  return StringValue(text->chars + start, end - start);
}

Value LeftStrip(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'leftStrip()' takes no arguments, but got %d.", argCount);
  return Strip(args, true, false);
}

Value RightStrip(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'rightStrip()' takes no arguments, but got %d.", argCount);
  return Strip(args, false, true);
}

Value StripBoth(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'strip()' takes no arguments, but got %d.", argCount);
  return Strip(args, true, true);
}

// strtod over the whole text: nothing parsed, or anything left over, is not a number.
bool ParseNumber(const ObjString* text, double* number) {
  char* end = nullptr;
  *number = std::strtod(text->chars, &end);
  // Both tests are needed: end == chars means nothing was read, and an end short of length means
  // bytes were left over; strtod skips leading white space, so " 12" parses but "12 " does not,
  // and a zero byte inside the text stops the parse early.
  return end != text->chars && end == text->chars + text->length;
}

Value ToInt(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toInt()' takes no arguments, but got %d.", argCount);
  double number;
  if (!ParseNumber(Receiver(args), &number)) {
    return ArgTypeError("Can not convert '%s' to a number.", Receiver(args)->chars);
  }
  // Truncates toward zero: "-3.7" gives -3.
  number = std::trunc(number);
  // The negated range test also catches NaN, since every comparison with NaN is false;
  // out-of-range text such as "3e10" and NaN both give INT32_MIN.
  if (!(number >= -2147483648.0 && number <= 2147483647.0)) return IntValue(INT32_MIN);
  return IntValue((int32_t)number);
}

// A text that is not a number gives the error value, which the script can test.
Value ToFloat(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toFloat()' takes no arguments, but got %d.", argCount);
  double number;
  // Returned as an ordinary value rather than through ArgTypeError as in toInt().
  if (!ParseNumber(Receiver(args), &number)) return ErrorValue(ERR_TYPE_MISMATCH);
  return DoubleValue(RoundToSingle(number));
}

Value Split(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'split()' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'split()' must be a string.");
  // Checked before the list exists, since the list and one part at a time are pushed below.
  if (!StackHasRoom(4)) return NativeStackOverflow();
  ObjString* text = Receiver(args);
  ObjString* separator = AsString(args[1]);
  ObjList* parts = NewList();
  Push(ObjValue(parts));  // the receiver and separator are held by the caller
  const char* end = text->chars + text->length;
  // An empty separator splits into single bytes: "abc" gives ["a", "b", "c"], and the empty string
  // gives an empty list.
  if (separator->length == 0) {
    for (const char* at = text->chars; at < end; at++) {
      // Each new part stays on the stack until it is in the list, which holds it from then on.
      Push(StringValue(at, 1));
      ListAppend(parts, Peek(0));
      Pop();
    }
    return Pop();
  }
  const char* cursor = text->chars;
  // At least one part is appended and empty parts are kept: "a,,b" gives ["a", "", "b"], "a,"
  // gives ["a", ""] and "" gives [""].
  for (;;) {
    const char* at = FindBytes(cursor, end, separator);
    const char* partEnd = at == nullptr ? end : at;
    Push(StringValue(cursor, (int32_t)(partEnd - cursor)));
    ListAppend(parts, Peek(0));
    Pop();
    if (at == nullptr) break;
    // Resumes after the separator, so separators do not overlap.
    cursor = at + separator->length;
  }
  return Pop();
}

Value Contains(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'contains()' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'contains()' must be a string.");
  ObjString* text = Receiver(args);
  return BoolValue(FindBytes(text->chars, text->chars + text->length, AsString(args[1])) != nullptr);
}

Value StartsWith(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'startsWith()' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'startsWith()' must be a string.");
  ObjString* text = Receiver(args);
  ObjString* prefix = AsString(args[1]);
  // Checked first so that memcmp never reads past the receiver; an empty prefix compares zero
  // bytes and gives true.
  if (prefix->length > text->length) return FALSE_VAL;
  return BoolValue(std::memcmp(text->chars, prefix->chars, (size_t)prefix->length) == 0);
}

Value EndsWith(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'endsWith()' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'endsWith()' must be a string.");
  ObjString* text = Receiver(args);
  ObjString* suffix = AsString(args[1]);
  if (suffix->length > text->length) return FALSE_VAL;
  // tail points at the last suffix->length bytes, which are in range thanks to the check above.
  const char* tail = text->chars + text->length - suffix->length;
  return BoolValue(std::memcmp(tail, suffix->chars, (size_t)suffix->length) == 0);
}

Value ToBool(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toBool()' takes no arguments, but got %d.", argCount);
  // Only emptiness matters: "0" and "false" both give true.
  return BoolValue(Receiver(args)->length > 0);
}

// True when the string is not empty and every byte passes the test.
Value AllBytes(Value* args, bool (*test)(char)) {
  ObjString* text = Receiver(args);
  // An empty string gives false rather than the vacuous true, so "".isDigit() is false.
  if (text->length == 0) return FALSE_VAL;
  for (int32_t i = 0; i < text->length; i++) {
    if (!test(text->chars[i])) return FALSE_VAL;
  }
  return TRUE_VAL;
}

Value IsAlpha(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isAlpha()' takes no arguments, but got %d.", argCount);
  return AllBytes(args, IsLetter);
}

Value IsDigitMethod(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isDigit()' takes no arguments, but got %d.", argCount);
  return AllBytes(args, IsDigit);
}

Value IsAlnum(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isAlnum()' takes no arguments, but got %d.", argCount);
  // The lambda captures nothing, so it converts to the function pointer that AllBytes takes.
  return AllBytes(args, [](char c) { return IsLetter(c) || IsDigit(c); });
}

Value Count(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'count()' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'count()' must be a string.");
  ObjString* needle = AsString(args[1]);
  // An empty needle counts as 0, which also keeps CountOccurrences from searching for it.
  if (needle->length == 0) return IntValue(0);
  return IntValue(CountOccurrences(Receiver(args), needle));
}

Value Join(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'join()' takes 1 argument (a list), but got %d.", argCount);
  if (!IsList(args[1])) return ArgTypeError("Argument for 'join()' must be a list.");
  // The receiver is the separator: ",".join(["a", "b"]) gives "a,b".
  ObjString* separator = Receiver(args);
  ObjList* list = AsList(args[1]);
  int32_t count = list->count;
  // An empty list gives the empty string before count - 1 below could go negative.
  if (count == 0) return StringValue("", 0);
  // Strings only: their bytes are copied straight from the list.
  int64_t joined = (int64_t)separator->length * (count - 1);
  for (int32_t i = 0; i < count && joined >= 0; i++) {
    if (IsString(list->items[i])) {
      joined += AsString(list->items[i])->length;
    } else {
      joined = -1;
    }
  }
  if (!FitsInString(joined)) return StringTooLongError();
  // All strings: one buffer of the exact size, filled with separator and element bytes in turn.
  if (joined >= 0) {
    char* bytes = AllocateArray<char>((size_t)joined + 1);  // may collect: the list and its strings are reachable
    char* out = bytes;
    for (int32_t i = 0; i < count; i++) {
      if (i > 0) {
        std::memcpy(out, separator->chars, (size_t)separator->length);
        out += separator->length;
      }
      ObjString* text = AsString(list->items[i]);
      std::memcpy(out, text->chars, (size_t)text->length);
      out += text->length;
    }
    bytes[joined] = '\0';
    return ObjValue(TakeString(bytes, (int32_t)joined));
  }
  // Mixed list: texts and lengths record each element's bytes, borrowed for strings and produced
  // by ValueToCString for the rest.
  char** texts = AllocateArray<char*>((size_t)count);
  int32_t* lengths = AllocateArray<int32_t>((size_t)count);
  // Recomputed from the start because the first pass stopped at the first non-string.
  int64_t length = (int64_t)separator->length * (count - 1);
  for (int32_t i = 0; i < count; i++) {
    Value element = list->items[i];
    if (IsString(element)) {
      texts[i] = AsString(element)->chars;
      lengths[i] = AsString(element)->length;
    } else {
      texts[i] = ValueToCString(element);
      lengths[i] = (int32_t)std::strlen(texts[i]);
    }
    length += lengths[i];
  }
  Value result;
  // A result that is too long still falls through to the cleanup below, so converted texts are
  // released either way.
  if (!FitsInString(length)) {
    result = StringTooLongError();
  } else {
    char* bytes = AllocateArray<char>((size_t)length + 1);
    char* out = bytes;
    for (int32_t i = 0; i < count; i++) {
      if (i > 0) {
        std::memcpy(out, separator->chars, (size_t)separator->length);
        out += separator->length;
      }
      std::memcpy(out, texts[i], (size_t)lengths[i]);
      out += lengths[i];
    }
    bytes[length] = '\0';
    result = ObjValue(TakeString(bytes, (int32_t)length));
  }
  for (int32_t i = 0; i < count; i++) {
    // Only the elements that were converted are given back, matching how texts was filled.
    if (!IsString(list->items[i])) FreeValueCString(list->items[i], texts[i]);
  }
  FreeArray<char*>(texts, (size_t)count);
  FreeArray<int32_t>(lengths, (size_t)count);
  return result;
}

// Entries installed into vm.StringMethods by RegisterStringMethods; size shares SizeNative with
// lists.
const NativeEntry kStringMethods[] = {
    {"size", SizeNative, NATIVE_SIZE}, {"find", Find},
    {"lower", Lower},             {"upper", Upper},
    {"replace", Replace},         {"leftStrip", LeftStrip},
    {"rightStrip", RightStrip},   {"strip", StripBoth},
    {"toInt", ToInt},             {"toFloat", ToFloat},
    {"split", Split},             {"contains", Contains},
    {"startsWith", StartsWith},   {"endsWith", EndsWith},
    {"toBool", ToBool},           {"isAlpha", IsAlpha},
    {"isDigit", IsDigitMethod},   {"isAlnum", IsAlnum},
    {"count", Count},             {"join", Join},
};

}  // namespace

// Shared by strings and lists: both keep a count of their elements.
Value SizeNative(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'size()' takes no arguments, but got %d.", argCount);
  // The receiver's type picks which count is read; any other receiver gets a type error.
  if (IsString(args[0])) return IntValue(AsString(args[0])->length);
  if (IsList(args[0])) return IntValue(AsList(args[0])->count);
  return ArgTypeError("Method 'size()' needs a string or a list.");
}

void RegisterStringMethods() { DefineNatives(&vm.StringMethods, kStringMethods); }
