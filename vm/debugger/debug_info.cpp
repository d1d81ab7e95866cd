/*
 * Loads a program's `.zxd` debug file. The text is read under a size cap, parsed by json-parser
 * under a memory cap proportional to the text, and copied into DebugInfo records. The records are
 * then indexed by id and by name, and each function's sparse offset-to-line mappings are expanded
 * into a dense per-offset line table under one shared entry budget. LookupLine answers queries by
 * indexing that table directly and caches the last function record it found. `loaded` is set only
 * once the header, source list and function list were all found, and LookupLine answers false
 * until then.
 */
#include "vm/debugger/debug_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "platform/bounded_file.h"
#include "vm/debugger/json_read.h"

namespace {

// Strings in the file that are empty or longer than this are reported and read as empty.
constexpr size_t kMaxDebugText = 10000;

// Far above the debug file of any program the compiler writes.
constexpr uint64_t kMaxDebugFileBytes = uint64_t(512) << 20;

// json-parser's tree of a debug file the compiler writes takes about 5.5
// times its text; a text of tiny values ("[{},{},…]") takes 16 to 24 times,
// gigabytes at the size limit. The tree is held to 8 times the text.
constexpr uint64_t kMaxTreeBytesPerTextByte = 8;
// Floor for the parse memory cap, so small files still parse: a 1000-byte text gets 1 MiB, not
// 8000 bytes.
constexpr uint64_t kMinTreeBytes = uint64_t(1) << 20;

// On failure this reports the path, plus a detailed reason for a non-regular or too-large file.
// DebugLoadText then fails on the empty text.
std::string ReadTextFile(const std::string& path) {
  std::string text;
  const FileReadStatus status = ReadRegularFile(path, kMaxDebugFileBytes, text);
  if (status.kind != FileReadStatus::Ok) {
    std::fprintf(stderr, "Error: No se pudo abrir el archivo: %s\n", path.c_str());
    if (status.kind == FileReadStatus::NotRegular || status.kind == FileReadStatus::TooLarge) {
      std::fprintf(stderr, "%s\n", DescribeFileRead(status, "Debug file", path, kMaxDebugFileBytes).c_str());
    }
  }
  return text;
}

// An integer's low 32 bits, a real truncated toward zero; 0 for anything else.
int32_t IntegerField(const json_value* object, const char* key) {
  const json_value* value = JsonMember(object, key);
  if (value == nullptr) return 0;
  // The 64-bit integer is narrowed through unsigned types to its low 32 bits: 4294967297 becomes
  // 1, and -1 stays -1.
  if (value->type == json_integer) return (int32_t)(uint32_t)(uint64_t)value->u.integer;
  // A finite real is truncated toward zero (3.9 gives 3, -3.9 gives -3). NaN, infinities and reals
  // outside the int32 range give 0.
  if (value->type == json_double && std::isfinite(value->u.dbl)) {
    const double truncated = std::trunc(value->u.dbl);
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0) return (int32_t)truncated;
  }
  return 0;
}

// A missing or non-string value yields an empty string silently; only empty or oversized strings
// print the error.
std::string DebugJsonString(const json_value* value) {
  if (value == nullptr || value->type != json_string) return std::string();
  if (value->u.string.length == 0 || value->u.string.length > kMaxDebugText) {
    std::fputs("Error: Puntero de string inválido o longitud sospechosa\n", stderr);
    return std::string();
  }
  return std::string(value->u.string.ptr, value->u.string.length);
}

std::string TextField(const json_value* object, const char* key) { return DebugJsonString(JsonMember(object, key)); }

// Missing fields read as 0 or empty, and entries that are not objects are skipped. fileIndex keeps
// its low 16 bits, so -1 becomes 65535, which SourcePath maps to kUnknownSourcePath.
DebugFunction ReadFunction(const json_value* element) {
  DebugFunction function;
  function.id = IntegerField(element, "id");
  function.name = TextField(element, "name");
  const json_value* mappings = JsonMember(element, "mappings");
  if (mappings != nullptr && mappings->type == json_array) {
    function.mappings.reserve(mappings->u.array.length);
    for (const json_value* mapping : JsonElements(mappings)) {
      if (mapping->type != json_object) continue;
      function.mappings.push_back({(uint32_t)IntegerField(mapping, "offset"), IntegerField(mapping, "line"),
                                   (uint16_t)(uint32_t)IntegerField(mapping, "fileIndex")});
    }
  }
  const json_value* locals = JsonMember(element, "locals");
  if (locals != nullptr && locals->type == json_array) {
    for (const json_value* local : JsonElements(locals)) {
      if (local->type != json_object) continue;
      function.locals.push_back({IntegerField(local, "index"), IntegerField(local, "scopeDepth"),
                                 TextField(local, "name"), IntegerField(local, "startOffset"),
                                 IntegerField(local, "endOffset")});
    }
  }
  return function;
}

bool Fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  return false;
}

}  // namespace

// "prog.bin" gives "prog.zxd", "dir.v2/prog" gives "dir.v2/prog.zxd", and a path without an
// extension just gets ".zxd" appended.
std::string DebugPathOf(const std::string& programPath) {
  const size_t dot = programPath.rfind('.');
  const size_t separator = programPath.find_last_of("/\\");
  const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (hasExtension ? programPath.substr(0, dot) : programPath) + ".zxd";
}

// The pointer indexes into `functions`, so it is only good until that vector changes (Clear or a
// reload).
const DebugFunction* DebugInfo::FunctionById(int32_t id) const {
  auto found = functionById.find(id);
  return found == functionById.end() ? nullptr : &functions[found->second];
}

bool DebugInfo::FindFunctionId(const std::string& name, int32_t* id) const {
  auto found = functionIdByName.find(name);
  if (found == functionIdByName.end()) return false;
  *id = found->second;
  return true;
}

// Indices past the source list, 65535 included, give kUnknownSourcePath instead of failing.
const char* DebugInfo::SourcePath(uint16_t sourceIndex) const {
  return sourceIndex < sources.size() ? sources[sourceIndex].c_str() : kUnknownSourcePath;
}

// The cache holds only the last id looked up, so repeated lookups in one function skip the hash
// map. An offset past the table fails, and so does every offset of a function whose table stayed
// empty (no mappings, or refused by the budget).
bool DebugInfo::LookupLine(int32_t functionId, uint32_t offset, int32_t* line, const char** sourcePath) {
  if (!loaded) return false;
  if (cachedFunction_ == nullptr || cachedId_ != functionId) {
    const DebugFunction* function = FunctionById(functionId);
    if (function == nullptr) return false;
    cachedId_ = functionId;
    cachedFunction_ = function;
  }
  const std::vector<LineEntry>& table = cachedFunction_->lineTable;
  if (offset >= table.size()) return false;
  *line = table[offset].line;
  *sourcePath = SourcePath(table[offset].sourceIndex);
  return true;
}

void DebugInfo::BuildLineTable(size_t position, uint64_t* budget) {
  DebugFunction& function = functions[position];
  function.lineTable.clear();
  if (function.mappings.empty()) return;
  // Computed in 64 bits, so a last offset of 0xFFFFFFFF gives 2^32 instead of wrapping to 0.
  const uint64_t size = (uint64_t)function.mappings.back().offset + 1;
  // A refused function keeps an empty table and the budget is left untouched, so later, smaller
  // functions can still get theirs.
  if (size > *budget) {
    std::fprintf(stderr, "Error: Mapa de líneas demasiado grande para la función '%s'\n", function.name.c_str());
    return;
  }
  *budget -= size;
  function.lineTable.resize(size);
  LineEntry current = {function.mappings[0].line, function.mappings[0].sourceIndex};
  size_t cursor = 1;
  for (uint64_t offset = 0; offset < size; offset++) {
    if (cursor < function.mappings.size() && function.mappings[cursor].offset <= offset) {
      current = {function.mappings[cursor].line, function.mappings[cursor].sourceIndex};
      cursor++;
    }
    function.lineTable[offset] = current;
  }
}

// The lookup cache must be reset too: cachedFunction_ points into `functions`, which this empties.
void DebugInfo::Clear() {
  format.clear();
  language.clear();
  version = 0;
  timestamp = 0;
  sources.clear();
  functions.clear();
  functionById.clear();
  functionIdByName.clear();
  loaded = false;
  cachedId_ = 0;
  cachedFunction_ = nullptr;
}

bool DebugLoader(const std::string& path, DebugInfo* info) {
  info->Clear();
  std::printf("DebugLoader: Cargando archivo %s\n", path.c_str());
  return DebugLoadText(ReadTextFile(path), info);
}

bool DebugLoadText(const std::string& text, DebugInfo* info) {
  info->Clear();
  if (text.empty()) return Fail("Error: No se pudo leer el archivo JSON");

  // The cap grows with the text, eight bytes of tree per byte: a 10 MB file may take 80 MB, while
  // a 100 KB file still gets the 1 MiB floor.
  const uint64_t maxTree = std::max<uint64_t>(kMinTreeBytes, kMaxTreeBytesPerTextByte * text.size());
  std::string parseError;
  ParsedJson root = ParseJson(text, static_cast<unsigned long>(maxTree), &parseError);
  if (root == nullptr || root->type != json_object) {
    Fail("Error: JSON inválido o mal formado");
    // The size explanation is added only when json-parser failed with its allocation message,
    // which is how the memory cap shows up.
    if (root == nullptr && parseError == "Memory allocation failure") {
      std::fprintf(stderr, "Debug file JSON would take more than %llu bytes of memory\n",
                   static_cast<unsigned long long>(maxTree));
    }
    return false;
  }

  // A header that exists but is not an object leaves `format` empty, so the format check below
  // rejects it.
  const json_value* header = JsonMember(root.get(), "header");
  if (header == nullptr) return Fail("Error: No se encontró la cabecera en el JSON");
  if (header->type == json_object) {
    info->format = TextField(header, "format");
    info->language = TextField(header, "language");
    info->version = IntegerField(header, "version");
    info->timestamp = IntegerField(header, "timestamp");
  }
  if (info->format != "ZXRDEBUG") {
    std::fprintf(stderr, "Error: Formato de archivo inválido: %s\n", info->format.c_str());
    return false;
  }
  std::printf("DebugLoader: Cabecera válida, versión %d\n", info->version);

  const json_value* sources = JsonMember(root.get(), "sources");
  if (sources == nullptr || sources->type != json_array) {
    return Fail("Error: No se encontró la lista de archivos fuente");
  }
  // String entries that are empty or too long are stored as empty paths, so they still take up
  // their index.
  for (const json_value* source : JsonElements(sources)) {
    if (source->type == json_string) info->sources.push_back(DebugJsonString(source));
  }
  std::printf("DebugLoader: Cargados %zu archivos fuente\n", info->sources.size());

  const json_value* functions = JsonMember(root.get(), "functions");
  if (functions == nullptr || functions->type != json_array) return Fail("Error: No se encontró la lista de funciones");
  info->functions.reserve(functions->u.array.length);
  for (const json_value* element : JsonElements(functions)) {
    if (element->type != json_object) continue;
    info->functions.push_back(ReadFunction(element));
    const DebugFunction& function = info->functions.back();
    std::printf("DebugLoader: Cargada función '%s' (ID: %d) con %zu mapeos y %zu variables locales\n",
                function.name.c_str(), function.id, function.mappings.size(), function.locals.size());
  }
  // Every value needed has been copied out, so the parse tree is freed before the line tables are
  // allocated.
  root.reset();

  // With duplicate ids the later record wins in functionById. distinctIds only counts them for the
  // progress message.
  std::unordered_set<int32_t> distinctIds;
  for (size_t i = 0; i < info->functions.size(); i++) {
    info->functionById[info->functions[i].id] = i;
    distinctIds.insert(info->functions[i].id);
  }
  std::printf("DebugLoader: Construidos índices hash para %zu funciones\n", distinctIds.size());

  std::puts("DebugLoader: Pre-calculando mapas de offset a línea...");
  // One budget for all functions, spent in file order, so a huge early function can leave later
  // ones without tables.
  uint64_t budget = kMaxLineTableEntries;
  for (size_t i = 0; i < info->functions.size(); i++) {
    info->BuildLineTable(i, &budget);
    std::printf("DebugLoader: Función '%s' - Mapa pre-calculado con %zu entradas\n",
                info->functions[i].name.c_str(), info->functions[i].lineTable.size());
  }
  std::printf("DebugLoader: Pre-cálculo completado para %zu funciones\n", info->functions.size());
  // Built after all records exist; on duplicate names the later record's id wins, and unnamed
  // functions share the empty name.
  for (const DebugFunction& function : info->functions) info->functionIdByName[function.name] = function.id;
  info->loaded = true;
  std::printf("DebugLoader: Archivo cargado con éxito: %zu funciones\n", info->functions.size());
  return true;
}
