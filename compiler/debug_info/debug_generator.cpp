#include "compiler/debug_info/debug_generator.h"

#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "vm/json_writer.h"

namespace {

constexpr uint32_t kInitialSources = 10;
constexpr uint32_t kInitialFunctions = 50;
constexpr JsonSerializeOptions kDebugFileOptions = {JSON_MODE_SINGLELINE, 0, 3};

JsonNode* MappingObject(const DebugMapping& mapping) {
  JsonNode* object = JsonObjectNew(3);
  if (object == nullptr) return nullptr;
  bool ok = JsonObjectAdd(object, "offset", JsonIntegerNew(mapping.offset)) &&
            JsonObjectAdd(object, "line", JsonIntegerNew(mapping.line)) &&
            JsonObjectAdd(object, "fileIndex", JsonIntegerNew(mapping.fileIndex));
  if (!ok) {
    JsonValueFree(object);
    return nullptr;
  }
  return object;
}

JsonNode* LocalObject(const DebugLocal& local) {
  JsonNode* object = JsonObjectNew(5);
  if (object == nullptr) return nullptr;
  bool ok = JsonObjectAdd(object, "index", JsonIntegerNew(local.index)) &&
            JsonObjectAdd(object, "scopeDepth", JsonIntegerNew(local.scopeDepth)) &&
            JsonObjectAdd(object, "name", JsonStringNew(local.name.c_str())) &&
            JsonObjectAdd(object, "startOffset", JsonIntegerNew(local.startOffset)) &&
            JsonObjectAdd(object, "endOffset", JsonIntegerNew(local.endOffset));
  if (!ok) {
    JsonValueFree(object);
    return nullptr;
  }
  return object;
}

}  // namespace

DebugGenerator::DebugGenerator(std::string debugFilePath) : path_(std::move(debugFilePath)) {
  document_ = JsonObjectNew(3);
  JsonNode* header = JsonObjectNew(4);
  sourcesArray_ = JsonArrayNew(kInitialSources);
  functionsArray_ = JsonArrayNew(kInitialFunctions);
  bool ok = document_ != nullptr && header != nullptr && sourcesArray_ != nullptr && functionsArray_ != nullptr;
  if (ok) {
    ok = JsonObjectAdd(header, "format", JsonStringNew("ZXRDEBUG")) &&
         JsonObjectAdd(header, "language", JsonStringNew("ZORV")) &&
         JsonObjectAdd(header, "version", JsonIntegerNew(1)) &&
         JsonObjectAdd(header, "timestamp", JsonIntegerNew((int64_t)time(nullptr)));
  }
  if (ok) {
    // JsonObjectAdd frees whatever it could not add; nothing is freed twice below.
    ok = JsonObjectAdd(document_, "header", header);
    header = nullptr;
    ok = ok && JsonObjectAdd(document_, "sources", sourcesArray_);
    if (!ok) sourcesArray_ = nullptr;
    ok = ok && JsonObjectAdd(document_, "functions", functionsArray_);
    if (!ok) functionsArray_ = nullptr;
  }
  if (!ok) {
    JsonValueFree(header);
    JsonValueFree(document_);
    document_ = sourcesArray_ = functionsArray_ = nullptr;
    fprintf(stderr, "Error: memoria insuficiente para la información de depuración\n");
  }
}

DebugGenerator::~DebugGenerator() { JsonValueFree(document_); }

int DebugGenerator::addSource(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.compare(dot, std::string::npos, ".zrv") != 0) return -1;
  for (size_t i = 0; i < sources_.size(); i++) {
    if (sources_[i] == name) return (int)i;
  }
  if (sourcesArray_ == nullptr || !JsonArrayAdd(sourcesArray_, JsonStringNew(name.c_str()))) return -1;
  sources_.push_back(name);
  return (int)sources_.size() - 1;
}

void DebugGenerator::setCurrentFile(int index) { currentFileIndex_ = index; }

void DebugGenerator::beginFunction(int id, const std::string& name) {
  if (active_) completeFunction();
  currentId_ = id;
  currentName_ = name;
  mappings_.clear();
  active_ = true;
  printf("DebugGenerator: Iniciando función %s (ID: %d)\n", name.c_str(), id);
}

void DebugGenerator::addMapping(int offset, int line) {
  if (!active_) {
    fprintf(stderr, "Error: Intentando añadir mapeo sin función activa\n");
    return;
  }
  if (currentFileIndex_ < 0 || currentFileIndex_ >= (int)sources_.size()) {
    fprintf(stderr, "Error: Índice de archivo inválido: %d\n", currentFileIndex_);
    currentFileIndex_ = 0;
  }
  mappings_.push_back({offset, line, (uint16_t)currentFileIndex_});
}

void DebugGenerator::addLocal(int index, int scopeDepth, const std::string& name, int startOffset) {
  locals_.push_back({index, scopeDepth, name, startOffset, 0});
}

void DebugGenerator::closeLocal(int index, int scopeDepth, const std::string& name, int endOffset) {
  for (DebugLocal& local : locals_) {
    if (local.index == index && local.scopeDepth == scopeDepth && local.endOffset == 0 && local.name == name) {
      local.endOffset = endOffset;
      return;
    }
  }
}

void DebugGenerator::completeFunction() {
  if (!active_) return;
  if (functionsArray_ != nullptr) {
    JsonNode* function = JsonObjectNew(4);
    JsonNode* mappings = JsonArrayNew((uint32_t)mappings_.size());
    JsonNode* locals = JsonArrayNew((uint32_t)locals_.size());
    bool ok = function != nullptr && mappings != nullptr && locals != nullptr;
    for (size_t i = 0; ok && i < mappings_.size(); i++) ok = JsonArrayAdd(mappings, MappingObject(mappings_[i]));
    for (size_t i = 0; ok && i < locals_.size(); i++) ok = JsonArrayAdd(locals, LocalObject(locals_[i]));
    if (ok) {
      ok = JsonObjectAdd(function, "id", JsonIntegerNew(currentId_)) &&
           JsonObjectAdd(function, "name", JsonStringNew(currentName_.c_str()));
    }
    if (ok) {
      ok = JsonObjectAdd(function, "mappings", mappings);
      mappings = nullptr;
      ok = ok && JsonObjectAdd(function, "locals", locals);
      locals = nullptr;
      ok = ok && JsonArrayAdd(functionsArray_, function);
      function = nullptr;
    }
    JsonValueFree(mappings);
    JsonValueFree(locals);
    JsonValueFree(function);
    if (ok) {
      functionCount_++;
    } else {
      fprintf(stderr, "Error: memoria insuficiente para la función %s\n", currentName_.c_str());
    }
  }
  printf("DebugGenerator: Función %s añadida con %zu mapeos y %zu variables locales\n", currentName_.c_str(),
         mappings_.size(), locals_.size());
  clearFunction();
}

void DebugGenerator::clearFunction() {
  active_ = false;
  mappings_.clear();
  locals_.clear();
}

bool DebugGenerator::close() {
  if (active_) completeFunction();
  if (document_ == nullptr) return false;
  size_t measured = JsonMeasure(document_, kDebugFileOptions);
  std::string text(measured, '\0');
  JsonSerialize(text.data(), document_, kDebugFileOptions);
  text.resize(text.find('\0'));
  bool written = WriteFileAtomically(path_.c_str(), text.data(), text.size());
  if (written) {
    printf("DebugGenerator: Archivo ZXD escrito correctamente: %s\n", path_.c_str());
    printf("                Tamaño: %zu bytes\n", measured);
    printf("                Funciones: %zu archivos, %d funciones\n", sources_.size(), functionCount_);
  } else {
    fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", path_.c_str());
  }
  JsonValueFree(document_);
  document_ = sourcesArray_ = functionsArray_ = nullptr;
  return written;
}
