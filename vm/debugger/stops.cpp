// Breakpoints, step modes and the line hook: where a debugged program stops.
#include "vm/debugger/client.h"
#include "vm/debugger/json_read.h"
#include "vm/json_writer.h"
#include "vm/vm.h"

namespace {

// Checked against the raw JSON string length, before normalisation.
constexpr size_t kMaxBreakpointFile = 511;

// {"file": text, "line": integer}: false unless the file has 1 to 511 bytes
// and the line is at least 1.
bool ReadBreakpointFields(const std::string& payload, std::string* file, int32_t* line) {
  ParsedJson root = ParseJson(payload);
  if (root == nullptr || root->type != json_object) return false;
  const json_value* fileValue = JsonMember(root.get(), "file");
  const json_value* lineValue = JsonMember(root.get(), "line");
  if (fileValue == nullptr || fileValue->type != json_string || lineValue == nullptr ||
      lineValue->type != json_integer) {
    return false;
  }
  if (fileValue->u.string.length == 0 || fileValue->u.string.length > kMaxBreakpointFile) return false;
  // Keeps the later cast to int32_t exact.
  if (lineValue->u.integer < 1 || lineValue->u.integer > INT32_MAX) return false;
  *file = NormalizeSourcePath(JsonText(fileValue));
  *line = (int32_t)lineValue->u.integer;
  // Normalisation can empty a path. For example "./" or "/" becomes "" and is rejected.
  return !file->empty();
}

// Sends {"file","line"} packed. If any allocation fails, nothing is sent, and the node is freed
// either way.
void SendLocationEvent(uint8_t code, const char* file, int32_t line) {
  JsonNode* event = JsonObjectNew(2);
  if (event == nullptr) return;
  if (JsonObjectAdd(event, "file", JsonStringNew(file)) && JsonObjectAdd(event, "line", JsonIntegerNew(line))) {
    DebuggerSendEvent(code, JsonToText(event, {JSON_MODE_PACKED, 0, 0}).c_str());
  }
  JsonValueFree(event);
}

}  // namespace

// Turns backslashes into slashes, then strips any leading run of "./" and "/". For example
// ".\.\src\main.z" becomes "src/main.z". Inner "./" and "../" segments are kept.
std::string NormalizeSourcePath(const std::string& path) {
  std::string normalized = path;
  for (char& c : normalized) {
    if (c == '\\') c = '/';
  }
  size_t start = 0;
  for (;;) {
    if (normalized.compare(start, 2, "./") == 0) {
      start += 2;
    } else if (start < normalized.size() && normalized[start] == '/') {
      start++;
    } else {
      break;
    }
  }
  return normalized.substr(start);
}

// Matches each normalised source as a suffix of the breakpoint path on a whole component boundary.
// The longest match wins and ties keep the lowest index. For "game/src/main.z", both "main.z" and
// "src/main.z" match, and "src/main.z" wins. "xmain.z" never matches "main.z". Returns -1 when
// nothing matches.
int32_t ResolveBreakpointSource(const DebugInfo& info, const std::string& file) {
  int32_t best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < info.sources.size(); i++) {
    const std::string source = NormalizeSourcePath(info.sources[i]);
    if (source.empty() || source.size() > file.size()) continue;
    const size_t start = file.size() - source.size();
    const bool matches = file.compare(start, source.size(), source) == 0 && (start == 0 || file[start - 1] == '/');
    if (matches && source.size() > bestLength) {
      best = (int32_t)i;
      bestLength = source.size();
    }
  }
  return best;
}

bool DebuggerAddBreakpoint(const std::string& payload) {
  if (!vm.debugger.debugMode) return false;
  std::string file;
  int32_t line;
  if (!ReadBreakpointFields(payload, &file, &line)) return false;
  DebuggerClient& client = Client();
  // Unresolved while no info is loaded; DebuggerLoadDebugInfo resolves it later.
  const int32_t sourceIndex = client.info.loaded ? ResolveBreakpointSource(client.info, file) : -1;
  for (Breakpoint& breakpoint : client.breakpoints) {
    // A repeated (file, line) only refreshes its sourceIndex, so no duplicates are stored.
    if (breakpoint.line == line && breakpoint.file == file) {
      breakpoint.sourceIndex = sourceIndex;
      return true;
    }
  }
  client.breakpoints.push_back({file, line, sourceIndex});
  vm.debugger.breakpointCount = (int32_t)client.breakpoints.size();
  return true;
}

// Removes only the first matching entry. An unknown breakpoint changes nothing.
void DebuggerRemoveBreakpoint(const std::string& payload) {
  if (!vm.debugger.debugMode) return;
  std::string file;
  int32_t line;
  if (!ReadBreakpointFields(payload, &file, &line)) return;
  DebuggerClient& client = Client();
  for (auto it = client.breakpoints.begin(); it != client.breakpoints.end(); ++it) {
    if (it->line == line && it->file == file) {
      client.breakpoints.erase(it);
      break;
    }
  }
  vm.debugger.breakpointCount = (int32_t)client.breakpoints.size();
}

// Looks up the line entry for the offset and compares it with each breakpoint by resolved source
// index and line. On a hit it pauses and records the stop location, which the step logic in the
// line hook checks against.
bool DebuggerCheckBreakpoint(const ObjFunction* function, const DebugFunction* record, uint32_t offset) {
  DebuggerClient& client = Client();
  if (!vm.debugger.debugMode || function == nullptr || record == nullptr || client.breakpoints.empty() ||
      !client.info.loaded || offset >= record->lineTable.size()) {
    return false;
  }
  const LineEntry entry = record->lineTable[offset];
  for (const Breakpoint& breakpoint : client.breakpoints) {
    if (breakpoint.sourceIndex == (int32_t)entry.sourceIndex && breakpoint.line == entry.line) {
      vm.debugger.runMode = DEBUG_PAUSED;
      client.stopFunction = function;
      client.stopLine = entry.line;
      // The pause holds even when the IDE cannot be told.
      SendLocationEvent(EVT_BREAKPOINT_HIT, client.info.SourcePath(entry.sourceIndex), entry.line);
      return true;
    }
  }
  return false;
}

// Called before an instruction while the debugger wants it. Runs what the IDE
// sent meanwhile, then acts only where the (line, source) pair changes.
bool DebuggerLineHook(CallFrame* frame) {
  // A cheap relaxed check, so the ring lock is taken only when something is waiting.
  if (std::atomic_ref<int32_t>(vm.debugger.commandsWaiting).load(std::memory_order_relaxed) != 0) {
    DebuggerRunQueuedCommands();
  }
  if (!vm.debugger.debugMode) return true;
  DebuggerClient& client = *vm.debugger.client;
  const ObjFunction* function = frame->closure->function;
  // The record lookup is cached per function and redone only when the executing function changes.
  if (function != client.lastFunction) {
    client.lastFunction = function;
    client.lastOffset = -1;
    client.lastRecord = client.info.loaded ? client.info.FunctionById(function->recordId) : nullptr;
  }
  const DebugFunction* record = client.lastRecord;
  if (record == nullptr) return true;
  const int64_t offset = frame->ip - function->chunk.code;
  // Repeated calls at the same instruction offset do nothing.
  if (offset == client.lastOffset) return true;
  client.lastOffset = offset;
  if (offset < 0 || (uint64_t)offset >= record->lineTable.size()) return true;
  const LineEntry entry = record->lineTable[offset];
  const char* source = client.info.SourcePath(entry.sourceIndex);
  // Compares source pointers, not text. The cache means each line triggers the checks once per
  // entry into it.
  if (entry.line == client.lastLine && source == client.lastSource) return true;
  client.lastLine = entry.line;
  client.lastSource = source;

  const bool hit = !client.breakpoints.empty() && DebuggerCheckBreakpoint(function, record, (uint32_t)offset);
  // This wait covers a breakpoint hit or a pause requested by a command just dispatched.
  if (vm.debugger.debugMode && vm.debugger.runMode == DEBUG_PAUSED) DebuggerWaitWhilePaused();

  const int32_t mode = vm.debugger.runMode;
  const bool stepEnds = mode == DEBUG_STEP_INTO || (mode == DEBUG_STEP_OVER && vm.frameCount <= client.stepStartDepth) ||
                        (mode == DEBUG_STEP_OUT && vm.frameCount < client.stepStartDepth);
  if (!hit && vm.debugger.debugMode && stepEnds &&
      (function != client.stopFunction || entry.line != client.stopLine)) {
    vm.debugger.runMode = DEBUG_PAUSED;
    client.stopFunction = function;
    client.stopLine = entry.line;
    SendLocationEvent(EVT_STEP_COMPLETE, source, entry.line);
  }
  // This wait holds the pause just set by a finished step.
  if (vm.debugger.debugMode && vm.debugger.runMode == DEBUG_PAUSED) DebuggerWaitWhilePaused();
  return true;
}

// Maps a function and byte offset to its source path through the debug info. Returns null when
// there is no client or no info, or when LookupLine finds no entry.
const char* DebuggerSourceFileOf(const ObjFunction* function, int offset) {
  if (vm.debugger.client == nullptr || function == nullptr || offset < 0) return nullptr;
  DebugInfo& info = vm.debugger.client->info;
  if (!info.loaded) return nullptr;
  int32_t line;
  const char* path;
  return info.LookupLine(function->recordId, (uint32_t)offset, &line, &path) ? path : nullptr;
}
