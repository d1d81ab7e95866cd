// Runtime error codes. The compiler predefines ERR_... 1 to 29 with these values.
#pragma once

#include <cstdint>

// Each entry is X(name, number). The enum and the name table both expand this one list, so an
// entry's position must equal its number, because ErrorCodeName indexes the names by code.
#define ZORV_ERROR_CODES(X)             \
  X(ERR_NO_ERROR, 0)                    \
  X(ERR_UNKNOWN, 1)                     \
  X(ERR_OUT_OF_MEMORY, 2)               \
  X(ERR_RECURSION_DEPTH_EXCEEDED, 3)    \
  X(ERR_ASSERTION_FAILED, 4)            \
  X(ERR_NAME_NOT_FOUND, 5)              \
  X(ERR_ATTRIBUTE_NOT_FOUND, 6)         \
  X(ERR_TYPE_MISMATCH, 7)               \
  X(ERR_INVALID_VALUE, 8)               \
  X(ERR_INVALID_ARG_NUMBER, 9)          \
  X(ERR_EMPTY_LIST, 10)                 \
  X(ERR_INDEX_OUT_OF_RANGE, 11)         \
  X(ERR_KEY_NOT_FOUND, 12)              \
  X(ERR_INVALID_OPERATION, 13)          \
  X(ERR_DIVISION_BY_ZERO, 14)           \
  X(ERR_NOT_IMPLEMENTED, 15)            \
  X(ERR_MODULE_NOT_FOUND, 16)           \
  X(ERR_CIRCULAR_IMPORT, 17)            \
  X(ERR_FILE_NOT_FOUND, 18)             \
  X(ERR_FILE_EXISTS, 19)                \
  X(ERR_PERMISSION_DENIED, 20)          \
  X(ERR_IS_A_DIRECTORY, 21)             \
  X(ERR_NOT_A_DIRECTORY, 22)            \
  X(ERR_FILE_READ_FAIL, 23)             \
  X(ERR_FILE_WRITE_FAIL, 24)            \
  X(ERR_INVALID_FORMAT, 25)             \
  X(ERR_NETWORK_UNAVAILABLE, 26)        \
  X(ERR_CONNECTION_REFUSED, 27)         \
  X(ERR_CONNECTION_RESET, 28)           \
  X(ERR_TIME_OUT, 29)

// The enumerators take their values from the list, for example ERR_KEY_NOT_FOUND = 12.
enum ErrorCode : int32_t {
#define ZORV_ERROR_ENUM(name, number) name = number,
  ZORV_ERROR_CODES(ZORV_ERROR_ENUM)
#undef ZORV_ERROR_ENUM
};

// This count is written by hand rather than derived from the list. It must match the list's entry
// count (30, for codes 0 to 29), since it sizes the name table and bounds ErrorCodeName.
constexpr int kErrorCodeCount = 30;

// The code's name, or "InvalidErrorCode" for a code outside 0..29.
const char* ErrorCodeName(int32_t code);
