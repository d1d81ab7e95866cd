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
constexpr size_t kIntegerRoom = 24;
// Function text is handed to the file in pieces of about this size: small
// enough that the text never needs much fresh memory.
constexpr size_t kFlushBytes = 1 << 18;
constexpr unsigned kFileMode = 0644;

template <size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

char* PutInteger(char* out, int64_t value) { return std::to_chars(out, out + kIntegerRoom, value).ptr; }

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

char* DebugGenerator::PendingText::room(size_t bytes) {
  if (capacity_ - size_ < bytes) {
    size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity - size_ < bytes) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

std::unique_ptr<char[]> DebugGenerator::PendingText::take() {
  std::unique_ptr<char[]> text = std::move(data_);
  data_.reset(new char[capacity_]);
  size_ = 0;
  return text;
}

// Writes the pieces of text handed to it, in order, on a thread of its own; a failed write is
// kept (the pieces after it are dropped) and reported by wait().
class DebugGenerator::BackgroundWrites {
 public:
  BackgroundWrites() : thread_([this] { run(); }) {}
  ~BackgroundWrites() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // after the pieces left are written
  }
  BackgroundWrites(const BackgroundWrites&) = delete;
  BackgroundWrites& operator=(const BackgroundWrites&) = delete;

  // Waits while a few pieces are still queued, so that little text is held at once.
  void write(StagedFile* file, std::unique_ptr<char[]> text, size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedPieces; });
    queue_.push_back({file, std::move(text), size});
    changed_.notify_all();
  }
  // Waits until every piece handed over is written; false when a write failed.
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return !failed_;
  }

 private:
  static constexpr size_t kQueuedPieces = 8;
  struct Piece {
    StagedFile* file;
    std::unique_ptr<char[]> text;
    size_t size;
  };
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Piece piece = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      const bool skip = failed_;
      lock.unlock();
      const bool ok = skip || piece.file->write(piece.text.get(), piece.size);
      piece.text.reset();
      lock.lock();
      failed_ = failed_ || !ok;
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> queue_;
  bool busy_ = false;  // a piece taken from the queue is being written
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

DebugGenerator::PendingText& DebugGenerator::PendingText::operator+=(const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(room(length), text, length);
  size_ += length;
  return *this;
}

// Appends through a pointer into room made in advance; done() keeps what was written.
class DebugGenerator::TextAppender {
 public:
  TextAppender(PendingText& text, size_t room) : out(text.room(room)), text_(text) {}
  void done() { text_.setEnd(out); }
  char* out;

 private:
  PendingText& text_;
};

DebugGenerator::DebugGenerator(std::string debugFilePath)
    : path_(std::move(debugFilePath)), timestamp_((int64_t)time(nullptr)), file_(std::make_unique<StagedFile>(path_)) {
}

DebugGenerator::~DebugGenerator() = default;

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
  mappings_.clear();
  active_ = true;
  printf("DebugGenerator: Iniciando función %s (ID: %d)\n", name.c_str(), id);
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
  mappings_.push_back({offset, line, (uint16_t)currentFileIndex_});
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

void DebugGenerator::appendFunctionText() {
  {
    TextAppender head(pending_, kFunctionRoom + NameRoom(currentName_));
    char* out = head.out;
    out = functionCount_ > 0 ? Put(out, ", ") : Put(out, "[ ");
    out = Put(out, "{ \"id\": ");
    out = PutInteger(out, currentId_);
    out = Put(out, ", \"name\": ");
    out = PutName(out, currentName_);
    head.out = Put(out, ", \"mappings\": ");
    head.done();
  }
  appendMappingsText();
  size_t room = kFunctionRoom;
  for (const DebugLocal& local : locals_) room += kLocalRoom + NameRoom(local.name);
  TextAppender text(pending_, room);
  char* out = Put(text.out, ", \"locals\": ");
  out = PutList(out, locals_.size(), [&](char* at, size_t i) {
    const DebugLocal& local = locals_[i];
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
  text.out = Put(out, " }");
  text.done();
}

// A large function's mappings are made a slice at a time, the text going to
// the file in between, so the text of the whole list is never held at once.
void DebugGenerator::appendMappingsText() {
  constexpr size_t kSlice = 2048;  // mappings
  if (mappings_.empty()) {
    pending_ += "[]";
    return;
  }
  pending_ += "[ ";
  // Runs of mappings share their line and file: their common tail is made once.
  char tail[kMappingRoom] = {};
  OffsetText offset;
  size_t tailLength = 0;
  int32_t tailLine = 0;
  int32_t tailFile = -1;
  for (size_t first = 0; first < mappings_.size(); first += kSlice) {
    if (pending_.size() >= kFlushBytes) flushPending();
    const size_t last = std::min(mappings_.size(), first + kSlice);
    TextAppender text(pending_, kMappingRoom * (last - first) + 2);
    char* out = text.out;
    if (first > 0) out = Put(out, ", ");
    // Each mapping is followed by the separator; the slice's last one gives it back.
    for (size_t i = first; i < last; i++) {
      const DebugMapping& mapping = mappings_[i];
      if (mapping.line != tailLine || mapping.fileIndex != tailFile) {
        char* end = Put(tail, ", \"line\": ");
        end = PutInteger(end, mapping.line);
        end = Put(end, ", \"fileIndex\": ");
        end = PutInteger(end, mapping.fileIndex);
        end = Put(end, " }, ");
        tailLength = (size_t)(end - tail);
        tailLine = mapping.line;
        tailFile = mapping.fileIndex;
      }
      out = Put(out, "{ \"offset\": ");
      offset.set(mapping.offset);
      out = offset.put(out);
      std::memcpy(out, tail, kTailCopy);  // a fixed size: the room behind out takes it
      out += tailLength;
    }
    text.out = out - 2;
    text.done();
  }
  pending_ += " ]";
}

void DebugGenerator::completeFunction() {
  if (!active_) return;
  appendFunctionText();
  functionCount_++;
  if (pending_.size() >= kFlushBytes) flushPending();
  printf("DebugGenerator: Función %s añadida con %zu mapeos y %zu variables locales\n", currentName_.c_str(),
         mappings_.size(), locals_.size());
  clearFunction();
}

void DebugGenerator::clearFunction() {
  active_ = false;
  mappings_.clear();
  locals_.clear();
  openLocals_.clear();
}

std::string DebugGenerator::documentStart() const {
  PendingText text;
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

bool DebugGenerator::flushPending(bool last) {
  if (!fileFailed_ && !file_->open(kFileMode)) fileFailed_ = true;
  if (!fileFailed_ && !last && !writes_) {
    try {
      writes_ = std::make_unique<BackgroundWrites>();
    } catch (const std::system_error&) {
      // No thread to be had: the text is written at once.
    }
  }
  if (!fileFailed_ && startLength_ == 0) {
    const std::string start = documentStart();
    std::unique_ptr<char[]> text(new char[start.size()]);
    std::memcpy(text.get(), start.data(), start.size());
    send(std::move(text), start.size(), !last);
    startLength_ = start.size();
    sourcesInStart_ = sources_.size();
    written_ += start.size();
  }
  if (!fileFailed_) {
    written_ += pending_.size();
    const size_t size = pending_.size();
    send(pending_.take(), size, !last);
  }
  pending_.clear();
  if (last && writes_ && !writes_->wait()) fileFailed_ = true;
  return !fileFailed_;
}

void DebugGenerator::send(std::unique_ptr<char[]> text, size_t size, bool inBackground) {
  if (inBackground && writes_) {
    writes_->write(file_.get(), std::move(text), size);
  } else {
    if (writes_ && !writes_->wait()) fileFailed_ = true;  // what was handed over goes first
    if (!fileFailed_) fileFailed_ = !file_->write(text.get(), size);
  }
}

// Copies the functions written so far behind the start as it reads now.
bool DebugGenerator::rewriteStart() {
  auto fresh = std::make_unique<StagedFile>(path_);
  const std::string start = documentStart();
  int input = ::open(file_->temporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = input >= 0 && fresh->open(kFileMode) && fresh->write(start.data(), start.size());
  std::vector<char> block(kFlushBytes);
  for (off_t at = (off_t)startLength_; ok;) {
    ssize_t count = ::pread(input, block.data(), block.size(), at);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    ok = fresh->write(block.data(), (size_t)count);
    at += count;
  }
  if (input >= 0) ::close(input);
  if (!ok) return false;
  written_ = written_ - startLength_ + start.size();
  startLength_ = start.size();
  sourcesInStart_ = sources_.size();
  file_ = std::move(fresh);  // the old temporary file goes with the old writer
  return true;
}

bool DebugGenerator::close() {
  if (active_) completeFunction();
  if (closed_) return false;
  closed_ = true;
  pending_ += functionCount_ == 0 ? "[] }" : " ] }";
  if (writes_ && !writes_->wait()) fileFailed_ = true;  // the file holds all handed over so far
  if (!fileFailed_ && startLength_ != 0 && sourcesInStart_ != sources_.size()) fileFailed_ = !rewriteStart();
  bool written = flushPending(true) && file_->commit();
  if (written) {
    printf("DebugGenerator: Archivo ZXD escrito correctamente: %s\n", path_.c_str());
    printf("                Tamaño: %zu bytes\n", written_ + 1);  // with the terminator, as measured
    printf("                Funciones: %zu archivos, %d funciones\n", sources_.size(), functionCount_);
  } else {
    file_->discard();
    fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", path_.c_str());
  }
  pending_.release();
  return written;
}
