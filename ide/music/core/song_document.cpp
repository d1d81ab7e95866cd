#include "ide/music/core/song_document.h"

#include "platform/json_reader.h"

namespace {

// Counts the elements of the root's "rows" and "instruments" arrays from the
// parser's events, building nothing, and stops at the first one past its
// limit. Everything else (syntax, depth) is left to the JSON reader.
class SongShapeCounter {
 public:
  using number_integer_t = MusicJson::number_integer_t;
  using number_unsigned_t = MusicJson::number_unsigned_t;
  using number_float_t = MusicJson::number_float_t;
  using string_t = MusicJson::string_t;
  using binary_t = MusicJson::binary_t;

  // The refusal, empty while the song is within the limits.
  const std::string& refusal() const { return refusal_; }

  bool null() { return element(); }
  bool boolean(bool) { return element(); }
  bool number_integer(number_integer_t) { return element(); }
  bool number_unsigned(number_unsigned_t) { return element(); }
  bool number_float(number_float_t, const string_t&) { return element(); }
  bool string(string_t&) { return element(); }
  bool binary(binary_t&) { return element(); }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    if (depth_ == 1) rootKey_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  static constexpr int kDeepest = 256;  // deeper is the JSON reader's refusal

  bool element() {
    if (countedDepth_ == 0 || depth_ != countedDepth_) return true;
    if (++count_ <= limit_) return true;
    refusal_ = limit_ == kMaxSongRows ? "music file has more than 65536 rows"
                                      : "music file has more than 256 instruments (ids 0..255)";
    return false;
  }

  bool open(bool array) {
    if (!element() || depth_ >= kDeepest) return false;
    depth_++;
    if (array && depth_ == 2 && (rootKey_ == "rows" || rootKey_ == "instruments")) {
      countedDepth_ = depth_;
      count_ = 0;
      limit_ = rootKey_ == "rows" ? kMaxSongRows : kMaxSongInstruments;
    }
    return true;
  }

  bool close() {
    if (depth_ == countedDepth_) countedDepth_ = 0;
    depth_--;
    return true;
  }

  int depth_ = 0;
  std::string rootKey_;
  int countedDepth_ = 0;  // depth of the array being counted; 0 for none
  int count_ = 0;
  int limit_ = 0;
  std::string refusal_;
};

}  // namespace

bool ReadSongJson(std::string_view text, MusicJson& song, std::string& error) {
  song = nullptr;
  SongShapeCounter counter;
  MusicJson::sax_parse(text.begin(), text.end(), &counter);
  if (!counter.refusal().empty()) {
    error = counter.refusal();
    return false;
  }
  return ReadJson(text, song, error);
}
