/*
 * Builds the program file's body as text in memory, one record per function, while the matching
 * line mappings go to a DebugGenerator; close() then writes header, code marker and body into the
 * staged program file and commits it together with the debug file through CommitOutputPair. The
 * constructor opens both temporary files, writeFunction is called once per function with inner
 * functions first so that every function constant names an earlier id, and close() comes last.
 * Every failure goes through fail(), which sets failed_: later records are refused and close()
 * commits nothing.
 */
#include "compiler/program_writer.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "compiler/compile_context.h"
#include "compiler/driver/node_file_ranges.h"
#include "compiler/front/errors.h"
#include "compiler/output_files.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "vm/program_format.h"

namespace {

// Each tag text is three bytes with its trailing space, written with length 3 in writeFunction;
// the return after the switch covers a value outside the enum.
const char* TagText(RecordTag tag) {
  switch (tag) {
    case RecordTag::Function: return "FN ";
    case RecordTag::Method: return "MT ";
    case RecordTag::Initializer: return "IN ";
    case RecordTag::Main: return "MN ";
  }
  return "FN ";
}

// A name travels as one token: 1 to 127 bytes, no whitespace.
bool IsTokenText(const std::string& text) {
  if (text.empty() || text.size() > (size_t)kProgramMaxTokenLength) return false;
  for (unsigned char c : text) {
    if (std::isspace(c)) return false;
  }
  return true;
}

// Keeps the trailing slash: "out/main.zxr" gives "out/", and "main.zxr" gives an empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ProgramWriter::ProgramWriter(std::string outputPath, ProgramWriterErrorFn onError, const std::string& projectRoot)
    : outputPath_(std::move(outputPath)),
      guardedFolders_(FoldersBelow(projectRoot, outputPath_)),
      file_(outputPath_),
      onError_(std::move(onError)) {
  // Both files are built beside their final places and renamed over them only when complete.
  std::string reason;
  // When the program file cannot be opened, the debug generator is still created, but its own open
  // failure is not reported as well, so one cause gives one error.
  const bool opened = OpenOutputFile(file_, guardedFolders_, &reason);
  if (!opened) {
    std::fputs("Error: El archivo no se puede abrir\n", stdout);
    fail(" Cannot open the output file " + outputPath_ + ": " + reason + ".");
  }
  debug_ = std::make_unique<DebugGenerator>(DebugPathFor(outputPath_), guardedFolders_);
  if (opened && !debug_->opened()) {
    debug_->report(false);
    fail(" Cannot open the debug file " + debug_->path() + ": " + debug_->errorText() + ".");
  }
  // The sources of nodeFileRanges are registered here, before any main source that
  // registerMainSource adds.
  for (const NodeFileRange& range : compileContext.nodeFileRanges) debug_->addSource(range.fileName);
}

void ProgramWriter::registerMainSource(const std::string& path) {
  debugInfo_ = true;
  std::printf("Información de depuración activada%s%s\n", path.empty() ? "" : " para archivo fuente: ", path.c_str());
  // debugInfo_ is set even for an empty path; then no source is registered and mainSourceIndex_
  // stays -1.
  if (path.empty() || !debug_) return;
  const size_t separator = path.find_last_of("/\\");
  std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
  // The test looks for ".zrv" anywhere in the base name, so "src/main" becomes "main.zrv" while
  // "a.zrv.bak" stays as it is.
  if (base.find(".zrv") == std::string::npos) base += ".zrv";
  mainSourceIndex_ = debug_->addSource(base);
  std::printf("Archivo fuente principal registrado con índice: %d\n", mainSourceIndex_);
}

ProgramWriter::~ProgramWriter() = default;  // an uncommitted program file is removed

void ProgramWriter::fail(const std::string& message) {
  // failed_ is set first, so every later writeFunction returns 0 and close() commits nothing,
  // whichever error sink receives the message.
  failed_ = true;
  if (onError_) {
    onError_("Compiler", message);
  } else {
    CompileErrorList::add("Compiler", message);
  }
}

uint32_t ProgramWriter::idOf(const ObjFunction* function) const {
  auto found = ids_.find(function);
  // 0 can mean only "not written", because writeFunction hands out ids by pre-increment, starting
  // at 1.
  return found == ids_.end() ? 0 : found->second;
}

std::string ProgramWriter::DebugPathFor(const std::string& outputPath) {
  const size_t folderEnd = FolderOf(outputPath).size();
  const size_t dot = outputPath.find_last_of('.');
  // A dot inside the folder part is ignored: "out.v2/main" has its dot at 3, before folderEnd 7,
  // so it gives "out.v2/main.zxd"; "out/main.zxr" gives "out/main.zxd".
  if (dot == std::string::npos || dot < folderEnd) return outputPath + ".zxd";
  return outputPath.substr(0, dot) + ".zxd";
}

bool ProgramWriter::appendConstant(Value constant) {
  using namespace text_put;
  if (IsInt(constant)) {
    TextAppender text(body_, 3 + kIntegerRoom);
    char* out = PutInteger(Put(text.out, "I "), AsInt(constant));
    *out++ = '\n';
    text.out = out;
    text.done();
  } else if (IsDouble(constant)) {
    // %.17g: every double reads back exactly (fixed notation would lose 1e-20).
    constexpr size_t kDoubleRoom = 64;
    TextAppender text(body_, 3 + kDoubleRoom);
    char* out = Put(text.out, "F ");
    out = std::to_chars(out, out + kDoubleRoom, AsDouble(constant), std::chars_format::general, 17).ptr;
    *out++ = '\n';
    text.out = out;
    text.done();
  } else if (IsString(constant)) {
    const ObjString* string = AsString(constant);
    const size_t length = (size_t)string->length;
    // The string is written with a length prefix and as raw bytes, so it may hold blanks or
    // newlines. 6 covers "O S ", the separating space and the newline.
    TextAppender text(body_, 6 + kIntegerRoom + length);
    char* out = PutInteger(Put(text.out, "O S "), string->length);
    *out++ = ' ';
    if (length > 0) out = Put(out, string->chars, length);
    *out++ = '\n';
    text.out = out;
    text.done();
  } else if (IsObjKind(OBJ_FUNCTION, constant)) {
    const ObjFunction* function = AsFunction(constant);
    const char* name = function->name ? function->name->chars : "<main>";
    const uint32_t id = idOf(function);
    // Id 0 means the function's own record was not written yet; the reader needs an earlier record
    // for every function constant.
    if (id == 0) {
      std::fprintf(stderr, "Advertencia: Función encontrada en SaveObject sin ID previo: %s\n", name);
      fail(" Function constant " + std::string(name) + " is written before its own record.");
      return false;
    }
    const size_t nameLength = std::strlen(name);
    // 6 covers "O F ", the space before the id and the newline.
    TextAppender text(body_, 6 + nameLength + kIntegerRoom);
    char* out = Put(Put(text.out, "O F "), name, nameLength);
    *out++ = ' ';
    out = PutInteger(out, id);
    *out++ = '\n';
    text.out = out;
    text.done();
  } else {
    fail(" A constant of this kind cannot be written to the program file.");
    return false;
  }
  return true;
}

uint32_t ProgramWriter::writeFunction(ObjFunction* function, RecordTag tag, const std::string& ownerName,
                                      const std::map<int, int>* sourceOfOffset) {
  using namespace text_put;
  if (failed_ || closed_) return 0;
  const bool isMain = tag == RecordTag::Main;
  const std::string name = isMain || !function->name ? "<main>" : std::string(function->name->chars);
  if (!IsTokenText(name)) {
    fail(" Function name longer than 127 bytes or holding blanks: " + name + ".");
    return 0;
  }
  if (!IsTokenText(ownerName)) {
    fail(" Owner name longer than 127 bytes or holding blanks: " + ownerName + ".");
    return 0;
  }
  // The id is taken before the body is appended. If a constant fails later, the id stays counted,
  // but failed_ keeps close() from writing anything.
  const uint32_t id = ++recordCount_;
  ids_[function] = id;
  ConsoleLine() << "\n\n==> Escribiendo funcion " << (isMain ? "MN <main>" : name.c_str()) << " ==\n";

  const Chunk& chunk = function->chunk;
  const size_t codeSize = chunk.count > 0 ? (size_t)chunk.count : 0;
  {
    // Tag, name, kind, id, owner, arity, upvalues, code size; the code; the constant count.
    TextAppender head(body_, 16 + name.size() + ownerName.size() + 6 * (kIntegerRoom + 1) + codeSize);
    char* out = Put(head.out, TagText(tag), 3);
    out = Put(out, name.data(), name.size());
    // The head line reads, for example, "FN add k 3 <main> 2 0 14", where k is the kind. It is
    // followed by the 14 code bytes and then "\nCN 2".
    for (int64_t field : {(int64_t)function->kind, (int64_t)id}) {
      *out++ = ' ';
      out = PutInteger(out, field);
    }
    *out++ = ' ';
    out = Put(out, ownerName.data(), ownerName.size());
    for (int64_t field : {(int64_t)function->arity, (int64_t)function->upvalueCount, (int64_t)chunk.count}) {
      *out++ = ' ';
      out = PutInteger(out, field);
    }
    *out++ = '\n';
    // The code goes in as raw bytes that may include newlines, so a reader has to rely on the code
    // size from the head line to step over them.
    if (codeSize > 0) out = Put(out, (const char*)chunk.code, codeSize);
    out = PutInteger(Put(out, "\nCN "), chunk.constantCount);
    *out++ = '\n';
    head.out = out;
    head.done();
  }
  for (int i = 0; i < chunk.constantCount; i++) {
    // The first constant that cannot be written ends the record with 0; whatever was already
    // appended stays in body_, unused, because failed_ is set.
    if (!appendConstant(chunk.constants[i])) return 0;
  }
  {
    const size_t lineCount = chunk.lineCount > 0 ? (size_t)chunk.lineCount : 0;
    // Each line run takes two integers, a space and a newline; 8 covers "LN ", its newline and the
    // blank line that ends the record.
    TextAppender lines(body_, 8 + kIntegerRoom + lineCount * (2 * kIntegerRoom + 2));
    char* out = PutInteger(Put(lines.out, "LN "), chunk.lineCount);
    *out++ = '\n';
    for (size_t i = 0; i < lineCount; i++) {
      out = PutInteger(out, chunk.lines[i].line);
      *out++ = ' ';
      out = PutInteger(out, chunk.lines[i].count);
      *out++ = '\n';
    }
    *out++ = '\n';
    lines.out = out;
    lines.done();
  }
  // Only a Main record passes sourceOfOffset, so only top-level code switches the generator's
  // current file.
  emitDebugInfo(function, id, name, isMain ? sourceOfOffset : nullptr);
  return id;
}

void ProgramWriter::emitDebugInfo(const ObjFunction* function, uint32_t id, const std::string& name,
                                  const std::map<int, int>* sourceOfOffset) {
  if (!debug_) return;
  debug_->beginFunction((int)id, name);
  int offset = 0;
  const Chunk& chunk = function->chunk;
  debug_->reserveMappingRuns(chunk.lineCount > 0 ? (size_t)chunk.lineCount : 0);
  // The file changes are met in offset order, each as its offset comes.
  std::map<int, int>::const_iterator nextChange;
  // lower_bound(0) skips any change keyed below offset 0.
  if (sourceOfOffset) nextChange = sourceOfOffset->lower_bound(0);
  for (int run = 0; run < chunk.lineCount; run++) {
    const int line = chunk.lines[run].line;
    const int end = offset + chunk.lines[run].count;
    while (offset < end) {
      if (sourceOfOffset && nextChange != sourceOfOffset->end() && nextChange->first == offset) {
        debug_->setCurrentFile(nextChange->second);
        ++nextChange;
      }
      // Up to the run's end or the next file change, whichever comes first.
      int stop = end;
      if (sourceOfOffset && nextChange != sourceOfOffset->end() && nextChange->first > offset &&
          nextChange->first < stop)
        stop = nextChange->first;
      debug_->addMappings(offset, stop - offset, line);
      offset = stop;
    }
  }
  debug_->completeFunction();
}

bool ProgramWriter::close() {
  // A second call writes nothing and repeats the first result, as far as failed_ shows it.
  if (closed_) return !failed_;
  closed_ = true;
  if (debug_) debug_->closeInBackground();  // the debug file is completed while the program file is written
  bool written = writeProgramFile();
  // The debug failure is reported only when the program file was written, so that a single failed
  // close gives a single error.
  if (debug_ && !debug_->finishTemporary() && written) {
    debug_->report(false);
    fail(" Cannot write the debug file " + debug_->path() + ": " + debug_->errorText() + ".");
    written = false;
  }
  if (written) {
    std::string reason;
    written = CommitOutputPair(file_, debug_ ? &debug_->temporaryFile() : nullptr, guardedFolders_, &reason);
    if (!written) fail(" Cannot put the output files in place: " + reason + ".");
  }
  if (debug_) {
    if (written) debug_->report(true);
    // The debug temporary file is discarded in every case, and the generator is dropped, so
    // debugGenerator() returns null afterwards.
    debug_->temporaryFile().discard();  // nothing once committed
    debug_.reset();
  }
  if (!written) file_.discard();
  return written;
}

bool ProgramWriter::writeProgramFile() {
  // A writer that failed, or a program file that never opened, leaves the previous files
  // untouched.
  if (failed_ || !file_.isOpen()) return false;

  ZxrHeader header{};
  header.magic = kProgramMagic;
  header.majorVersion = kProgramMajorVersion;
  header.minorVersion = kProgramMinorVersion;
  header.patchVersion = kProgramPatchVersion;
  header.time = (uint32_t)std::time(nullptr);
  header.headerSize = kProgramHeaderSize;
  header.bodySize = (uint32_t)body_.size();
  header.functionCount = recordCount_;
  // header{} zero-initialises the header, so an empty body leaves the digest as zeros. The digest
  // covers the body only, not the header or the marker.
  if (!body_.empty()) {
    Sha256Digest(body_.data(), body_.size(), header.digest);
    char digest[80];
    FormatProgramDigest(header.digest, digest);
    std::printf("Hash SHA-256 del programa (%zu bytes): \n%s\n", body_.size(), digest);
  }
  uint8_t headerBytes[kProgramHeaderSize];
  EncodeZxrHeader(header, headerBytes);

  // The file holds the header bytes, then the code marker, then the body. The writes stop at the
  // first one that fails, and errorText() then describes that failure.
  const bool written = file_.write(headerBytes, sizeof headerBytes) &&
                       file_.write(kProgramCodeMarker, kProgramCodeMarkerLength) &&
                       file_.write(body_.data(), body_.size());
  if (!written) {
    fail(" Cannot write the output file " + outputPath_ + ": " + file_.errorText() + ".");
    return false;
  }
  return true;
}
