/*
 * Loads a ZXR program file into function objects. The header is read and checked, a code marker is
 * searched for after it, and the body's SHA-256 is compared with the header's digest, where a
 * mismatch only warns. The body is a run of whitespace-separated tokens and raw byte runs; each
 * function has a tag and header, its bytecode, a constant section and a line table. Once all
 * records are read, owner names are linked into enclosing chains and every function is verified,
 * then quickened outside debug mode; the last record is the top-level function. Collection is off
 * for the whole load, and each failure prints a message and yields an error value.
 */
#include "vm/loader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/bounded_file.h"
#include "platform/sha256.h"
#include "vm/error_codes.h"
#include "vm/memory.h"
#include "vm/debug_hooks.h"
#include "vm/program_verifier.h"
#include "vm/quicken.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// No function record is shorter: "FN a 0 0 a 0 0 0 CN 0 LN 0" is twelve tokens
// and eleven separators (26 bytes); the bound stays well below that.
constexpr uint32_t kMinFunctionRecordBytes = 16;

// One per declared function, for the duration of one load.
struct LoaderRecord {
  uint32_t id;
  ObjFunction* function;
  // Used only to link enclosing functions once every record is read.
  ObjString* ownerName;
};

// Ids of the records read so far: a function constant may only name an earlier record.
using RecordIds = std::unordered_map<uint32_t, ObjFunction*>;

// Prints to stdout and returns false, so a failure reads as return Report(...).
bool Report(const char* message) {
  std::fputs(message, stdout);
  return false;
}

// Accepts only a whole base-10 token that fits int32_t. For example, "12x" stops at x and
// "3000000000" is out of range; both are rejected.
bool ReadSignedInt(const char* token, int32_t* value) {
  if (!*token) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(token, &end, 10);
  if (errno == ERANGE || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = (int32_t)parsed;
  return true;
}

// Doubles are written with %.17g: subnormals are accepted (they round-trip),
// overflow and an underflow to zero are not.
bool ReadDouble(const char* token, double* value) {
  // strtod also sets ERANGE for subnormal results, so ERANGE leads to a refusal only together with
  // an infinite or zero result.
  if (!*token) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(token, &end);
  if (*end != 0) return false;
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0)) return false;
  *value = parsed;
  return true;
}

// Reads the six tokens after the tag: name, kind (0 to 2), id, owner name, arity and upvalue
// count. Each number is range-checked before it is cast to the field types.
bool ReadFunctionRecord(FILE* stream, LoaderRecord* record) {
  ObjFunction* function = NewFunction();
  char name[kProgramMaxTokenLength + 1];
  char owner[kProgramMaxTokenLength + 1];
  uint64_t kind, id, arity, upvalues;
  if (!ReadToken(stream, name) || !ReadUnsigned(stream, 10, 2, &kind) || !ReadUnsigned(stream, 10, UINT32_MAX, &id) ||
      !ReadToken(stream, owner) || !ReadUnsigned(stream, 10, INT32_MAX, &arity) ||
      !ReadUnsigned(stream, 10, INT32_MAX, &upvalues)) {
    return Report("Error: Invalid ZXR function header.\n");
  }
  function->kind = (int32_t)kind;
  function->arity = (int32_t)arity;
  function->upvalueCount = (int32_t)upvalues;
  function->name = CopyCString(name);
  record->id = (uint32_t)id;
  function->recordId = (int32_t)id;  // the debug file names functions by this id
  record->function = function;
  record->ownerName = CopyCString(owner);
  return true;
}

// Bytes left from the current position to the end, or -1.
long RemainingBytes(FILE* stream) {
  const long at = StreamTell(stream);
  const long size = StreamSize(stream);
  if (at < 0 || size < 0) return -1;
  return size - at;
}

// The length is range-checked and compared with the bytes left in the file before anything is
// allocated, so a false length cannot cause a large allocation. The raw text starts right after
// the single whitespace byte that ReadToken consumed behind the length.
bool ReadStringConstant(FILE* stream, ObjFunction* function) {
  uint64_t length;
  if (!ReadUnsigned(stream, 10, (uint64_t)StringLengthLimit(), &length)) {
    return Report("Error: Invalid string length in ZXR program.\n");
  }
  const long remaining = RemainingBytes(stream);
  if (remaining < 0 || (uint64_t)remaining < length) {
    return Report("Error: Truncated string constant in ZXR program.\n");
  }
  char* buffer = AllocateArray<char>(length + 1);
  if (std::fread(buffer, 1, length, stream) != length) {
    FreeArray(buffer, length + 1);
    return Report("Error: Could not read string constant in ZXR program.\n");
  }
  buffer[length] = 0;
  AddConstant(&function->chunk, ObjValue(TakeString(buffer, (int32_t)length)));
  return true;
}

bool ReadConstantSection(FILE* stream, ObjFunction* function, const RecordIds& earlier) {
  char token[kProgramMaxTokenLength + 1];
  uint64_t count;
  if (!ReadToken(stream, token) || std::strcmp(token, "CN") != 0) {
    return Report("Error: Expected CN section in ZXR function.\n");
  }
  if (!ReadUnsigned(stream, 10, INT32_MAX, &count)) return Report("Error: Invalid ZXR constant count.\n");
  for (uint64_t i = 0; i < count; i++) {
    if (!ReadToken(stream, token)) return Report("Error: Missing ZXR constant type.\n");
    if (std::strcmp(token, "I") == 0) {
      int32_t value;
      if (!ReadToken(stream, token) || !ReadSignedInt(token, &value)) {
        return Report("Error: Invalid integer constant in ZXR program.\n");
      }
      AddConstant(&function->chunk, IntValue(value));
    } else if (std::strcmp(token, "F") == 0) {
      double value;
      if (!ReadToken(stream, token) || !ReadDouble(token, &value)) {
        return Report("Error: Invalid floating-point constant in ZXR program.\n");
      }
      AddConstant(&function->chunk, DoubleValue(value));
    } else if (std::strcmp(token, "O") == 0) {
      if (!ReadToken(stream, token)) return Report("Error: Unsupported object constant in ZXR program.\n");
      if (std::strcmp(token, "S") == 0) {
        if (!ReadStringConstant(stream, function)) return false;
      } else if (std::strcmp(token, "F") == 0) {
        uint64_t id;
        if (!ReadToken(stream, token) || !ReadUnsigned(stream, 10, UINT32_MAX, &id)) {
          return Report("Error: Invalid function reference in ZXR program.\n");
        }
        auto found = earlier.find((uint32_t)id);
        if (found == earlier.end()) {
          std::printf("Error: Function constant %s references an unknown function.\n", token);
          return false;
        }
        AddConstant(&function->chunk, ObjValue(found->second));
      } else {
        return Report("Error: Unsupported object constant in ZXR program.\n");
      }
    } else {
      return Report("Error: Unsupported constant type in ZXR program.\n");
    }
  }
  return true;
}

// Counts and entries are capped at 65535 to fit the 16-bit fields. lineCount follows the entries
// actually filled, so after a bad entry it covers only the valid ones.
bool ReadLineSection(FILE* stream, ObjFunction* function) {
  char token[kProgramMaxTokenLength + 1];
  uint64_t count;
  if (!ReadToken(stream, token) || std::strcmp(token, "LN") != 0) {
    return Report("Error: Expected LN section in ZXR function.\n");
  }
  if (!ReadUnsigned(stream, 10, 65535, &count)) return Report("Error: Invalid ZXR line count.\n");
  Chunk& chunk = function->chunk;
  chunk.lines = count ? AllocateArray<LineRun>(count) : nullptr;
  chunk.lineCapacity = (uint16_t)count;
  chunk.lineCount = 0;
  for (uint64_t i = 0; i < count; i++) {
    uint64_t line, bytes;
    if (!ReadUnsigned(stream, 10, 65535, &line) || !ReadUnsigned(stream, 10, 65535, &bytes)) {
      return Report("Error: Invalid line entry in ZXR program.\n");
    }
    chunk.lines[i] = {(uint16_t)line, (uint16_t)bytes};
    chunk.lineCount = (uint16_t)(i + 1);
  }
  return true;
}

// The byte count is checked against the file before allocating. The bytes are read raw, right
// after the whitespace that ended the length token. A zero length leaves code null.
bool ReadCode(FILE* stream, ObjFunction* function) {
  uint64_t length;
  if (!ReadUnsigned(stream, 10, UINT32_MAX, &length)) return Report("Error: Invalid ZXR bytecode size.\n");
  const long remaining = RemainingBytes(stream);
  if (remaining < 0 || (uint64_t)remaining < length) return Report("Error: Truncated ZXR bytecode.\n");
  if (length > INT32_MAX) return Report("Error: Invalid ZXR bytecode size.\n");
  Chunk& chunk = function->chunk;
  chunk.code = length ? AllocateArray<uint8_t>(length) : nullptr;
  chunk.capacity = (int32_t)length;
  chunk.count = (int32_t)length;
  if (length && std::fread(chunk.code, 1, length, stream) != length) {
    return Report("Error: Could not read complete ZXR bytecode.\n");
  }
  return true;
}

// Consumes the rest of the stream; any non-space byte after the last record fails the load.
bool OnlyWhitespaceLeft(FILE* stream) {
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

// Each record's function is enclosed by the first function in file order named
// as its owner. Same-named functions can make that a cycle (an inner "f" inside
// an outer "f" names itself), and walks of the enclosing chain must end: a link
// that closes a cycle is dropped. A true owner always follows its inner
// functions in the file, so the dropped link is one that points backwards.
void LinkOwners(LoaderRecord* records, uint32_t count) {
  // Keyed by the name object's address, so two names match only when they are the same string
  // object. emplace keeps the first index for each name.
  std::unordered_map<ObjString*, uint32_t> firstByName;
  for (uint32_t i = 0; i < count; i++) firstByName.emplace(records[i].function->name, i);
  // -1 means no enclosing function, because the owner name matches no record.
  std::vector<int64_t> link(count, -1);
  for (uint32_t i = 0; i < count; i++) {
    auto found = firstByName.find(records[i].ownerName);
    if (found != firstByName.end()) link[i] = found->second;
  }
  // Functional graph: walk each unvisited path; a node met again on the current path closes a cycle.
  std::vector<uint8_t> state(count, 0);  // 0 new, 1 on the current path, 2 done
  std::vector<uint32_t> path;
  for (uint32_t start = 0; start < count; start++) {
    path.clear();
    int64_t node = start;
    while (node >= 0 && state[node] == 0) {
      state[node] = 1;
      path.push_back((uint32_t)node);
      node = link[node];
    }
    // A walk that stops on a node still marked 1 has come round onto its own path, so node lies on
    // a cycle.
    if (node >= 0 && state[node] == 1) {
      int64_t at = node;
      do {
        // Around a cycle the indices cannot rise at every step, so some link points to the same or
        // a smaller index, and the first such link met is cut. Example: record 0 named g with
        // owner f and record 1 named f with owner g link 0 to 1 and 1 to 0. The link of record 1
        // is dropped, so g is enclosed by f and f by nothing.
        if (link[at] <= at) {
          link[at] = -1;
          break;
        }
        at = link[at];
      } while (at != node);
    }
    // Nodes on a finished path are never walked again, so the whole pass stays linear in the
    // record count.
    for (uint32_t visited : path) state[visited] = 2;
  }
  for (uint32_t i = 0; i < count; i++) {
    records[i].function->enclosing = link[i] >= 0 ? records[link[i]].function : nullptr;
  }
}

// Stops at the first function that fails verification. stackDepth is set only after a function
// passes.
bool VerifyFunctions(const LoaderRecord* records, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    VerifyFailure failure;
    ObjFunction* function = records[i].function;
    if (!VerifyFunction(function, &failure)) {
      std::printf("Error: Invalid bytecode in ZXR function %s at offset %d: %s.\n", function->name->chars,
                  failure.offset, failure.reason);
      return false;
    }
    function->stackDepth = ProvenStackDepth(function);
  }
  return true;
}

// Records grow as functions are read, never sized from the header's count: a
// hostile count costs only the bytes actually present.
struct LoaderRecords {
  LoaderRecord* items = nullptr;
  uint32_t capacity = 0;
};

// Fills *result only after every step succeeds; otherwise the caller's error value stays. The tag
// may be FN, IN, MT or MN, and all four are read the same way.
bool LoadFunctions(FILE* stream, const ZxrHeader& header, LoaderRecords* grown, Value* result) {
  RecordIds earlier;
  char tag[kProgramMaxTokenLength + 1];
  for (uint32_t i = 0; i < header.functionCount; i++) {
    if (!ReadToken(stream, tag) || (std::strcmp(tag, "FN") != 0 && std::strcmp(tag, "IN") != 0 &&
                                    std::strcmp(tag, "MT") != 0 && std::strcmp(tag, "MN") != 0)) {
      std::printf("Error: Expected function %u of %u in ZXR program.\n", i + 1, header.functionCount);
      return false;
    }
    if (i == grown->capacity) {
      // Capacity grows 8, 16, 32 and so on, and the new slots are zeroed.
      const uint32_t capacity = grown->capacity < 8 ? 8 : grown->capacity * 2;
      grown->items = GrowArray(grown->items, grown->capacity, capacity);
      std::memset(grown->items + grown->capacity, 0, sizeof(LoaderRecord) * (capacity - grown->capacity));
      grown->capacity = capacity;
    }
    LoaderRecord& record = grown->items[i];
    if (!ReadFunctionRecord(stream, &record) || !ReadCode(stream, record.function) ||
        !ReadConstantSection(stream, record.function, earlier) || !ReadLineSection(stream, record.function)) {
      return false;
    }
    // Registering the id only after the record is complete makes it available to later records
    // alone.
    earlier.emplace(record.id, record.function);
  }
  if (!OnlyWhitespaceLeft(stream)) return Report("Error: Unexpected data after the declared ZXR functions.\n");
  LoaderRecord* records = grown->items;
  LinkOwners(records, header.functionCount);
  if (!VerifyFunctions(records, header.functionCount)) return false;
  // The top-level closure is made without capture pairs: it has nothing to capture.
  ObjFunction* main = records[header.functionCount - 1].function;
  if (main->upvalueCount != 0) {
    std::printf("Error: Invalid bytecode in ZXR function %s at offset -1: the top-level function has %d upvalues.\n",
                main->name->chars, main->upvalueCount);
    return false;
  }
  // A debugger that stops at every instruction runs the code as written.
  if (!vm.debugger.debugMode) {
    for (uint32_t i = 0; i < header.functionCount; i++) QuickenFunction(records[i].function);
  }
  *result = ObjValue(main);
  return true;
}

}  // namespace

long StreamTell(FILE* stream) { return std::ftell(stream); }

// Measures by seeking to the end and back. It returns -1 if any step fails and keeps the position
// on success.
long StreamSize(FILE* stream) {
  const long at = std::ftell(stream);
  if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(stream);
  if (std::fseek(stream, at, SEEK_SET) != 0) return -1;
  return size;
}

// Skips leading whitespace, then reads up to kProgramMaxTokenLength characters. The whitespace
// byte that ends a token is consumed, which lets raw data follow it directly. A longer token
// clears the buffer and fails, and so does reaching end of file before any character.
bool ReadToken(FILE* stream, char buffer[kProgramMaxTokenLength + 1]) {
  int c;
  do c = std::fgetc(stream);
  while (c != EOF && std::isspace(c));
  int length = 0;
  while (c != EOF && !std::isspace(c)) {
    if (length == kProgramMaxTokenLength) {
      buffer[0] = 0;
      return false;
    }
    buffer[length++] = (char)c;
    c = std::fgetc(stream);
  }
  buffer[length] = 0;
  return length > 0;
}

bool ReadUnsigned(FILE* stream, int base, uint64_t maximum, uint64_t* value) {
  char token[kProgramMaxTokenLength + 1];
  // Signs are refused because strtoull would turn "-1" into the largest value without a range
  // error.
  if (!ReadToken(stream, token) || token[0] == '-' || token[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(token, &end, base);
  if (errno == ERANGE || *end != 0 || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// A zero body size only warns and counts as verified. The body is hashed in 4096-byte pieces. The
// stream is put back at bodyStart after a short read and after the comparison, match or not.
bool VerifyProgramChecksum(FILE* stream, const ZxrHeader& header, long bodyStart) {
  if (header.bodySize == 0) {
    std::fputs("Warning: Program size is 0; there is no content to verify.\n", stdout);
    return true;
  }
  if (std::fseek(stream, bodyStart, SEEK_SET) != 0) return false;
  Sha256 sha;
  uint8_t piece[4096];
  for (uint32_t left = header.bodySize; left > 0;) {
    const size_t want = left < sizeof piece ? left : sizeof piece;
    if (std::fread(piece, 1, want, stream) != want) {
      std::fseek(stream, bodyStart, SEEK_SET);
      return false;
    }
    sha.Update(piece, want);
    left -= (uint32_t)want;
  }
  uint8_t digest[kProgramDigestSize];
  sha.Final(digest);
  const bool matches = std::memcmp(digest, header.digest, sizeof digest) == 0;
  std::fputs(matches ? "Checksum verified successfully\n"
                     : "Warning: Checksum does not match; the program will still be loaded.\n",
             stdout);
  std::fseek(stream, bodyStart, SEEK_SET);
  return matches;
}

// On success the stream stands at the first byte after the code marker, which is also *bodyStart.
// Major versions must match exactly. A header longer than the fixed part is allowed, and the rest
// is skipped by seeking to headerSize.
bool ReadProgramHeader(FILE* stream, ZxrHeader* header, long* bodyStart) {
  uint8_t bytes[kProgramHeaderSize];
  if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) {
    return Report("Error: Could not read the complete ZXR header.\n");
  }
  *header = DecodeZxrHeader(bytes);
  if (header->magic != kProgramMagic) {
    return Report("Error: File is not a valid ZORV program (incorrect magic number).\n");
  }
  if (header->majorVersion != kProgramMajorVersion) {
    std::printf("Error: Program version %u.%u requires a newer VM than %u.%u.\n", header->majorVersion,
                header->minorVersion, kProgramMajorVersion, kProgramMinorVersion);
    return false;
  }
  if (header->headerSize < kProgramHeaderSize) {
    std::printf("Error: Invalid ZXR header size: %u.\n", header->headerSize);
    return false;
  }
  std::printf("Valid ZORV program, version %u.%u.%u\n", header->majorVersion, header->minorVersion,
              header->patchVersion);
  // The stored time is shown in local time; if conversion or formatting fails, the line is
  // skipped.
  const time_t seconds = (time_t)header->time;
  struct tm local;
  if (localtime_r(&seconds, &local)) {
    char date[64];
    if (std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local) > 0) std::printf("Compilation date: %s\n", date);
  }
  std::printf("Functions: %u, program size: %u bytes\n", header->functionCount, header->bodySize);
  if (header->flags & kProgramFlagDebug) std::fputs("Debug mode enabled\n", stdout);
  if (header->flags & kProgramFlagCompressed) std::fputs("Compressed bytecode format\n", stdout);
  char digest[80];
  FormatProgramDigest(header->digest, digest);
  std::printf("Program SHA-256: %s\n", digest);

  if (std::fseek(stream, header->headerSize, SEEK_SET) != 0) {
    return Report("Error: Could not seek to the end of the ZXR header.\n");
  }
  int matched = 0;
  // The marker must be complete within kProgramMarkerSearchLimit bytes of the header's end. On a
  // mismatching byte, matching restarts, and that byte counts as the first marker byte when it
  // equals it.
  for (int scanned = 0; matched < kProgramCodeMarkerLength && scanned < kProgramMarkerSearchLimit; scanned++) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    if (c == kProgramCodeMarker[matched]) {
      matched++;
    } else {
      matched = c == kProgramCodeMarker[0] ? 1 : 0;
    }
  }
  if (matched < kProgramCodeMarkerLength) {
    std::printf("Error: Marker %s was not found after the ZXR header.\n", kProgramCodeMarker);
    return false;
  }
  *bodyStart = StreamTell(stream);
  const long size = StreamSize(stream);
  // bodySize must fit between bodyStart and the end of the file.
  if (*bodyStart < 0 || size < 0 || (uint64_t)header->bodySize > (uint64_t)(size - *bodyStart)) {
    return Report("Error: ZXR program size exceeds the available file data.\n");
  }
  // The result is not checked, so a checksum mismatch warns and loading goes on.
  VerifyProgramChecksum(stream, *header, *bodyStart);
  return std::fseek(stream, *bodyStart, SEEK_SET) == 0;
}

// Returns the top-level function as a value. The error value is file not found when opening fails
// and invalid format for any other failure.
Value LoadProgram(const char* path) {
  std::printf("Loading program: %s\n", path);
  // A FIFO or a device named as the program is refused, not waited on.
  FILE* stream = OpenRegularFile(path);
  if (!stream) {
    std::printf("Error: File %s could not be opened.\n", path);
    return ErrorValue(ERR_FILE_NOT_FOUND);
  }
  ZxrHeader header;
  long bodyStart = 0;
  if (!ReadProgramHeader(stream, &header, &bodyStart)) {
    std::fclose(stream);
    return ErrorValue(ERR_INVALID_FORMAT);
  }
  // Before anything is read or allocated for them: every declared function takes bytes.
  if (header.functionCount < 1 || header.functionCount > kProgramMaxFunctionCount ||
      header.functionCount > header.bodySize / kMinFunctionRecordBytes) {
    // Each record takes at least kMinFunctionRecordBytes, so a body of 100 bytes allows at most 6
    // functions.
    std::printf("Error: Invalid function count in ZXR header: %u.\n", header.functionCount);
    std::fclose(stream);
    return ErrorValue(ERR_INVALID_FORMAT);
  }

  // Nothing made here is reachable from a root yet: no collection while loading.
  const uint8_t gcWasEnabled = vm.gcEnabled;
  vm.gcEnabled = 0;
  LoaderRecords records;
  Value result = ErrorValue(ERR_INVALID_FORMAT);
  // The return value adds nothing to result, which stays the error value unless loading succeeded.
  LoadFunctions(stream, header, &records, &result);
  // Only the record array is freed here; the function objects are not.
  FreeArray(records.items, records.capacity);
  std::fclose(stream);
  // The collector's previous setting is restored on every path that reaches this point.
  vm.gcEnabled = gcWasEnabled;
  return result;
}
