/*
 * Maps a runtime error code to its enumerator's name through a table generated from the shared
 * code list.
 */
#include "error_codes.h"

static const char* const kErrorCodeNames[kErrorCodeCount] = {
#define ZORV_ERROR_NAME(name, number) #name,
    ZORV_ERROR_CODES(ZORV_ERROR_NAME)
#undef ZORV_ERROR_NAME
};

const char* ErrorCodeName(int32_t code) {
  if (code < 0 || code >= kErrorCodeCount) return "InvalidErrorCode";
  return kErrorCodeNames[code];
}
