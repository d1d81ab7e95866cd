#include "compiler/debug_info/debug_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "compiler/debug_info/text_buffer.h"
#include "compiler/output_files.h"
#include "vm/json_writer.h"

// The document is written as the JSON writer's single-line mode writes it:
// "{ ", "[ ", ", ", ": ", " ]", " }", and "[]" for an empty list.

namespace {

// Upper bounds of the text of one record, beyond its escaped names.
constexpr size_t kMappingRoom = 80;  // ", { \"offset\": " and two numbers and the tail
// The common tail of a mapping (its line and file and the separator after it, at most 45 bytes)
// is copied in this many bytes at once; the offset before it takes at most 28.
constexpr size_t kTailCopy = 48;
static_assert(28 + kTailCopy <= kMappingRoom);
constexpr size_t kLocalRoom = 160;
constexpr size_t kFunctionRoom = 128;
// Function text is handed to the file in pieces of about this size: small
// enough that the text never needs much fresh memory.
constexpr size_t kFlushBytes = 1 << 18;

using text_put::Put;
using text_put::PutInteger;

// A name as a JSON string: the text up to its first zero byte, escaped.
size_t NameLength(const std::string& name) { return std::strlen(name.c_str()); }
size_t NameRoom(const std::string& name) { return 2 + 6 * NameLength(name); }
char* PutName(char* out, const std::string& name) {
  *out++ = '"';
  out += JsonEscapeString(out, NameLength(name), name.data());
  *out++ = '"';
  return out;
}

// The decimal text of a code offset. The offsets of a function's mappings mostly count up by
// one, so the text is counted up in place rather than made again.
class OffsetText {
 public:
  void set(int32_t value) {
    if (value_ >= 0 && (int64_t)value == (int64_t)value_ + 1) {
      countUp();
    } else {
      length_ = (size_t)(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_);
    }
    value_ = value;
  }
  char* put(char* out) const {
    std::memcpy(out, text_, sizeof text_);  // the room behind out takes the whole array
    return out + length_;
  }

 private:
  void countUp() {
    size_t i = length_;
    while (i > 0 && text_[i - 1] == '9') text_[--i] = '0';
    if (i > 0) {
      text_[i - 1]++;
    } else {
      std::memmove(text_ + 1, text_, length_++);
      text_[0] = '1';
    }
  }
  char text_[16] = {};
  size_t length_ = 0;
  int32_t value_ = -2;
};

// A JSON list of count elements, each written by putElement(out, index).
template <typename PutElement>
char* PutList(char* out, size_t count, PutElement putElement) {
  if (count == 0) return Put(out, "[]");
  out = Put(out, "[ ");
  for (size_t i = 0; i < count; i++) {
    if (i > 0) out = Put(out, ", ");
    out = putElement(out, i);
  }
  return Put(out, " ]");
}

}  // namespace

// A completed function as the text maker takes it.
struct DebugGenerator::FunctionRecord {
  int id = 0;
  std::string name;
  std::vector<DebugMappingRun> runs;
  std::vector<DebugLocal> locals;
  std::string start;  // a new document start (the sources changed), or empty
  size_t sources = 0;  // sources listed in start
  bool last = false;   // no function: the file is completed with its final start and tail
  std::string tail;

  size_t bytes() const {
    size_t total = sizeof *this + name.size() + start.size() + runs.size() * sizeof(DebugMappingRun);
    for (const DebugLocal& local : locals) total += sizeof local + local.name.size();
    return total;
  }
};

// Makes the text of the functions and writes it to the temporary file, in pieces of about
// kFlushBytes (the document start first). A failure is kept: nothing more is written.
class DebugGenerator::TextMaker {
 public:
  TextMaker(const std::string& path, int guardedFolders)
      : file(std::make_unique<StagedFile>(path)), guardedFolders_(guardedFolders) {
    std::string reason;
    if (!OpenOutputFile(*file, guardedFolders_, &reason)) fail(reason);
  }

  void add(FunctionRecord& record) {
    if (!record.start.empty()) {
      start = std::move(record.start);
      startSources = record.sources;
    }
    if (record.last) {
      finish(record.tail);
      return;
    }
    if (failed) return;
    appendFunction(record);
    functions++;
    if (text.size() >= kFlushBytes) flush();
  }
  // Writes the text made so far; false once a write failed.
  bool flush() {
    if (!failed && startLength == 0) {
      if (!file->write(start.data(), start.size())) fail(file->errorText());
      startLength = start.size();
      sourcesInStart = startSources;
      written += start.size();
    }
    if (!failed) {
      if (!file->write(text.data(), text.size())) fail(file->errorText());
      written += text.size();
    }
    text.clear();
    return !failed;
  }

  // Writes the rest with the tail, the start again first when sources were added after it was
  // written; complete tells whether the whole document is in the temporary file.
  void finish(const std::string& tail) {
    if (!failed && startLength != 0 && sourcesInStart != startSources) rewriteStart();
    text += tail.c_str();
    complete = flush();
    if (!complete) file->discard();
    text = TextBuffer();  // its memory goes now
  }

  // The first failure is the one reported.
  void fail(const std::string& reason) {
    if (!failed) failure = reason;
    failed = true;
  }

  std::unique_ptr<StagedFile> file;
  TextBuffer text;  // not yet in the file
  std::string start;  // the document start as last handed over
  size_t startSources = 0;
  size_t startLength = 0;     // bytes of the document start in the file (0 while nothing is written)
  size_t sourcesInStart = 0;  // sources listed in the written start
  size_t written = 0;         // bytes in the file
  int functions = 0;
  bool failed = false;
  bool complete = false;
  std::string failure;  // why the file could not be opened or written

 private:
  int guardedFolders_ = 0;
  bool rewriteStart();
  void appendFunction(const FunctionRecord& record);
  void appendMappings(const std::vector<DebugMappingRun>& runs);
};

void DebugGenerator::TextMaker::appendFunction(const FunctionRecord& record) {
  {
    TextAppender head(text, kFunctionRoom + NameRoom(record.name));
    char* out = head.out;
    out = functions > 0 ? Put(out, ", ") : Put(out, "[ ");
    out = Put(out, "{ \"id\": ");
    out = PutInteger(out, record.id);
    out = Put(out, ", \"name\": ");
    out = PutName(out, record.name);
    head.out = Put(out, ", \"mappings\": ");
    head.done();
  }
  appendMappings(record.runs);
  const std::vector<DebugLocal>& locals = record.locals;
  size_t room = kFunctionRoom;
  for (const DebugLocal& local : locals) room += kLocalRoom + NameRoom(local.name);
  TextAppender tail(text, room);
  char* out = Put(tail.out, ", \"locals\": ");
  out = PutList(out, locals.size(), [&](char* at, size_t i) {
    const DebugLocal& local = locals[i];
    at = Put(at, "{ \"index\": ");
    at = PutInteger(at, local.index);
    at = Put(at, ", \"scopeDepth\": ");
    at = PutInteger(at, local.scopeDepth);
    at = Put(at, ", \"name\": ");
    at = PutName(at, local.name);
    at = Put(at, ", \"startOffset\": ");
    at = PutInteger(at, local.startOffset);
    at = Put(at, ", \"endOffset\": ");
    at = PutInteger(at, local.endOffset);
    return Put(at, " }");
  });
  tail.out = Put(out, " }");
  tail.done();
}

// A large function's mappings are made a slice at a time, the text going to
// the file in between, so the text of the whole list is never held at once.
void DebugGenerator::TextMaker::appendMappings(const std::vector<DebugMappingRun>& runs) {
  constexpr int32_t kSlice = 2048;  // mappings
  if (runs.empty()) {
    text += "[]";
    return;
  }
  text += "[ ";
  // A run's mappings share their line and file: their common tail is made once.
  char tail[kMappingRoom] = {};
  OffsetText offset;
  size_t tailLength = 0;
  bool first = true;
  for (const DebugMappingRun& run : runs) {
    char* end = Put(tail, ", \"line\": ");
    end = PutInteger(end, run.line);
    end = Put(end, ", \"fileIndex\": ");
    end = PutInteger(end, run.fileIndex);
    end = Put(end, " }, ");
    tailLength = (size_t)(end - tail);
    for (int32_t done = 0; done < run.count;) {
      if (text.size() >= kFlushBytes) flush();
      const int32_t count = std::min(run.count - done, kSlice);
      TextAppender slice(text, kMappingRoom * (size_t)count + 2);
      char* out = slice.out;
      if (!first) out = Put(out, ", ");
      first = false;
      // Each mapping is followed by the separator; the slice's last one gives it back.
      for (int32_t i = 0; i < count; i++) {
        out = Put(out, "{ \"offset\": ");
        offset.set((int32_t)((int64_t)run.offset + done + i));
        out = offset.put(out);
        std::memcpy(out, tail, kTailCopy);  // a fixed size: the room behind out takes it
        out += tailLength;
      }
      slice.out = out - 2;
      slice.done();
      done += count;
    }
  }
  text += " ]";
}

// Runs the text maker on a thread of its own over the records handed to it, in order. The thread
// is woken once kWakeBytes of records are queued (or at the end), so it takes them in batches;
// hand() waits while more than kQueuedBytes are queued, so little is held at once.
class DebugGenerator::Background {
 public:
  explicit Background(TextMaker& maker) : maker_(maker), thread_([this] { run(); }) {}
  // Stops after the batch in hand; the records still queued are dropped.
  ~Background() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  void hand(FunctionRecord record) {
    const size_t bytes = record.bytes();
    std::unique_lock<std::mutex> lock(mutex_);
    const auto fits = [&] { return queuedBytes_ == 0 || queuedBytes_ + bytes <= kQueuedBytes; };
    if (!fits()) {
      full_ = true;  // the thread takes what is queued, however little
      changed_.notify_all();
      changed_.wait(lock, fits);
      full_ = false;
    }
    queuedBytes_ += bytes;
    queue_.push_back({std::move(record), bytes});
    if (queuedBytes_ >= kWakeBytes || draining_) changed_.notify_all();
  }
  // From now on every record is made as soon as it is handed over.
  void drain() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      draining_ = true;
    }
    changed_.notify_all();
  }
  // Waits until every record handed over is made and written as far as the text maker writes
  // before the end; the maker is then the caller's until the next hand().
  void wait() {
    drain();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  static constexpr size_t kQueuedBytes = 1 << 20;
  static constexpr size_t kWakeBytes = 1 << 18;
  struct Queued {
    FunctionRecord record;
    size_t bytes;
  };
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] {
        return stopping_ || (!queue_.empty() && (draining_ || full_ || queuedBytes_ >= kWakeBytes));
      });
      if (stopping_) return;
      // The batch: every record queued by now.
      std::deque<Queued> batch;
      batch.swap(queue_);
      busy_ = true;
      lock.unlock();
      for (Queued& queued : batch) {
        maker_.add(queued.record);
        queued.record = FunctionRecord();
      }
      lock.lock();
      busy_ = false;
      for (const Queued& queued : batch) queuedBytes_ -= queued.bytes;
      changed_.notify_all();
    }
  }

  TextMaker& maker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  size_t queuedBytes_ = 0;
  bool busy_ = false;      // a batch taken from the queue is being made
  bool draining_ = false;  // every record is made at once, however few are queued
  bool full_ = false;      // hand() waits for room
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

DebugGenerator::DebugGenerator(std::string debugFilePath, int guardedFolders)
    : path_(std::move(debugFilePath)),
      timestamp_((int64_t)time(nullptr)),
      text_(std::make_unique<TextMaker>(path_, guardedFolders)),
      opened_(!text_->failed) {}

DebugGenerator::~DebugGenerator() { background_.reset(); }  // before the text maker it runs

int DebugGenerator::addSource(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.compare(dot, std::string::npos, ".zrv") != 0) return -1;
  for (size_t i = 0; i < sources_.size(); i++) {
    if (sources_[i] == name) return (int)i;
  }
  sources_.push_back(name);
  return (int)sources_.size() - 1;
}

void DebugGenerator::setCurrentFile(int index) { currentFileIndex_ = index; }

void DebugGenerator::beginFunction(int id, const std::string& name) {
  if (active_) completeFunction();
  currentId_ = id;
  currentName_ = name;
  runs_.clear();
  mappingCount_ = 0;
  active_ = true;
  ConsoleLine() << "DebugGenerator: Iniciando función " << name << " (ID: " << id << ")\n";
}

void DebugGenerator::addMappingChecked(int offset, int line) {
  if (!active_) {
    fprintf(stderr, "Error: Intentando añadir mapeo sin función activa\n");
    return;
  }
  if (currentFileIndex_ < 0 || currentFileIndex_ >= (int)sources_.size()) {
    fprintf(stderr, "Error: Índice de archivo inválido: %d\n", currentFileIndex_);
    currentFileIndex_ = 0;
  }
  addRun(offset, 1, line);
}

std::vector<DebugMapping> DebugGenerator::mappings() const {
  std::vector<DebugMapping> mappings;
  for (const DebugMappingRun& run : runs_) {
    for (int32_t i = 0; i < run.count; i++) mappings.push_back({run.offset + i, run.line, run.fileIndex});
  }
  return mappings;
}

void DebugGenerator::addLocal(int index, int scopeDepth, const std::string& name, int startOffset) {
  openLocals_.push_back(locals_.size());
  locals_.push_back({index, scopeDepth, name, startOffset, 0});
}

void DebugGenerator::closeLocal(int index, int scopeDepth, const std::string& name, int endOffset) {
  for (auto open = openLocals_.begin(); open != openLocals_.end(); ++open) {
    DebugLocal& local = locals_[*open];
    if (local.index == index && local.scopeDepth == scopeDepth && local.name == name) {
      local.endOffset = endOffset;
      if (endOffset != 0) openLocals_.erase(open);  // an end at offset 0 leaves it open
      return;
    }
  }
}

void DebugGenerator::completeFunction() {
  if (!active_) return;
  ConsoleLine() << "DebugGenerator: Función " << currentName_ << " añadida con " << mappingCount_ << " mapeos y "
                << locals_.size() << " variables locales\n";
  FunctionRecord record;
  record.id = currentId_;
  record.name = currentName_;
  record.runs = std::move(runs_);
  const size_t localCount = locals_.size();
  record.locals = std::move(locals_);
  locals_ = std::vector<DebugLocal>();
  locals_.reserve(localCount);  // the next function's locals are likely as many
  if (sourcesHanded_ != sources_.size() || functionCount_ == 0) {
    record.start = documentStart();
    record.sources = sourcesHanded_ = sources_.size();
  }
  functionCount_++;
  hand(std::move(record));
  clearFunction();
}

void DebugGenerator::hand(FunctionRecord record) {
  if (closed_) return;  // the file is complete
  if (!triedBackground_) {
    triedBackground_ = true;
    try {
      background_ = std::make_unique<Background>(*text_);
    } catch (const std::system_error&) {
      // No thread to be had: the text is made at once.
    }
  }
  if (background_) {
    background_->hand(std::move(record));
  } else {
    text_->add(record);
  }
}

void DebugGenerator::clearFunction() {
  active_ = false;
  runs_.clear();
  mappingCount_ = 0;
  locals_.clear();
  openLocals_.clear();
}

std::string DebugGenerator::documentStart() const {
  TextBuffer text;
  size_t room = 192;
  for (const std::string& source : sources_) room += 2 + NameRoom(source);
  TextAppender start(text, room);
  char* out = start.out;
  out = Put(out, "{ \"header\": { \"format\": \"ZXRDEBUG\", \"language\": \"ZORV\", \"version\": 1, \"timestamp\": ");
  out = PutInteger(out, timestamp_);
  out = Put(out, " }, \"sources\": ");
  out = PutList(out, sources_.size(), [&](char* at, size_t i) { return PutName(at, sources_[i]); });
  out = Put(out, ", \"functions\": ");
  start.out = out;
  start.done();
  return std::string(text.data(), text.size());
}

// Copies the functions written so far behind the start as it reads now.
bool DebugGenerator::TextMaker::rewriteStart() {
  auto fresh = std::make_unique<StagedFile>(file->path());
  std::string reason;
  int input = ::open(file->temporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = input >= 0;
  if (!ok) reason = std::strerror(errno);
  ok = ok && OpenOutputFile(*fresh, guardedFolders_, &reason);
  if (ok && !fresh->write(start.data(), start.size())) {
    reason = fresh->errorText();
    ok = false;
  }
  std::vector<char> block(kFlushBytes);
  for (off_t at = (off_t)startLength; ok;) {
    ssize_t count = ::pread(input, block.data(), block.size(), at);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      if (!ok) reason = std::strerror(errno);
      break;
    }
    ok = fresh->write(block.data(), (size_t)count);
    if (!ok) reason = fresh->errorText();
    at += count;
  }
  if (input >= 0) ::close(input);
  if (!ok) {
    fail(reason);
    return false;
  }
  written = written - startLength + start.size();
  startLength = start.size();
  sourcesInStart = startSources;
  file = std::move(fresh);  // the old temporary file goes with the old writer
  return true;
}

void DebugGenerator::closeInBackground() {
  if (active_) completeFunction();
  if (closed_) return;
  FunctionRecord last;
  last.last = true;
  last.start = documentStart();  // when nothing is written yet, or sources came after the start
  last.sources = sources_.size();
  last.tail = functionCount_ == 0 ? "[] }" : " ] }";
  hand(std::move(last));
  closed_ = true;
  if (background_) background_->drain();
}

bool DebugGenerator::finishTemporary() {
  closeInBackground();
  if (!finished_) {
    finished_ = true;
    if (background_) background_->wait();  // the text maker is this thread's from here on
    background_.reset();
  }
  return text_->complete;
}

StagedFile& DebugGenerator::temporaryFile() { return *text_->file; }

std::string DebugGenerator::errorText() const { return text_->failure; }

bool DebugGenerator::close() {
  closeInBackground();
  if (reported_) return false;
  bool written = finishTemporary();
  if (written && !text_->file->commit()) {
    text_->fail(text_->file->errorText());
    written = false;
  }
  report(written);
  return written;
}

void DebugGenerator::report(bool written) {
  if (reported_) return;
  reported_ = true;
  if (written) {
    printf("DebugGenerator: Archivo ZXD escrito correctamente: %s\n", path_.c_str());
    printf("                Tamaño: %zu bytes\n", text_->written + 1);  // with the terminator, as measured
    printf("                Funciones: %zu archivos, %d funciones\n", sources_.size(), functionCount_);
  } else {
    fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", path_.c_str());
  }
}
