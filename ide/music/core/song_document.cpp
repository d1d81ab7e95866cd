#include "ide/music/core/song_document.h"

#include "platform/json_reader.h"

namespace {

// Counts the elements of the root's "rows" array and the instruments of its
// "instruments" array (TSongInstrumentCount) from the parser's events,
// building nothing, and stops at the first one past its limit. Everything
// else (syntax, depth) is left to the JSON reader.
class SongShapeCounter {
 public:
  using number_integer_t = MusicJson::number_integer_t;
  using number_unsigned_t = MusicJson::number_unsigned_t;
  using number_float_t = MusicJson::number_float_t;
  using string_t = MusicJson::string_t;
  using binary_t = MusicJson::binary_t;

  // The refusal, empty while the song is within the limits.
  const std::string& refusal() const { return refusal_; }

  bool null() { return value(nullptr); }
  bool boolean(bool flag) { return value(flag); }
  bool number_integer(number_integer_t number) { return value(number); }
  bool number_unsigned(number_unsigned_t number) { return value(number); }
  bool number_float(number_float_t number, const string_t&) { return value(number); }
  bool string(string_t& text) { return value(text); }
  bool binary(binary_t&) { return value(nullptr); }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    if (depth_ == 1) rootKey_ = name;
    idFollows_ = inInstrument() && depth_ == countedDepth_ + 1 && name == "id";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  static constexpr int kDeepest = 256;  // deeper is the JSON reader's refusal

  bool inInstrument() const { return countedDepth_ != 0 && countingInstruments_ && instrumentOpen_; }

  // A scalar; an instrument's "id" member keeps its value (the last one
  // written, as the JSON reader keeps it).
  template <typename Scalar>
  bool value(const Scalar& scalar) {
    if (idFollows_) {
      instrumentId_ = JsonTextInt32(MusicJson(scalar));
      idFollows_ = false;
    }
    return element(false);
  }

  // An element of the counted array: a row, or an instrument that is no
  // object (an object counts when it closes, with its id).
  bool element(bool object) {
    if (countedDepth_ == 0 || depth_ != countedDepth_) return true;
    if (!countingInstruments_) {
      if (++rows_ <= kMaxSongRows) return true;
      refusal_ = "music file has more than " + std::to_string(kMaxSongRows) + " rows";
      return false;
    }
    if (object) {
      instrumentOpen_ = true;
      instrumentId_.reset();
      return true;
    }
    return countInstrument(std::nullopt);
  }

  bool countInstrument(std::optional<int32_t> id) {
    instruments_.Add(id);
    if (instruments_.Count() <= kMaxSongInstruments) return true;
    refusal_ = TooManyInstrumentsText();
    return false;
  }

  bool open(bool array) {
    if (idFollows_) {
      instrumentId_.reset();
      idFollows_ = false;
    }
    if (!element(!array) || depth_ >= kDeepest) return false;
    depth_++;
    if (array && depth_ == 2 && (rootKey_ == "rows" || rootKey_ == "instruments")) {
      countedDepth_ = depth_;
      countingInstruments_ = rootKey_ == "instruments";
      rows_ = 0;
      instruments_ = TSongInstrumentCount();
    }
    return true;
  }

  bool close() {
    if (depth_ == countedDepth_) countedDepth_ = 0;
    if (depth_ == countedDepth_ + 1 && inInstrument()) {
      instrumentOpen_ = false;
      if (!countInstrument(instrumentId_)) return false;
    }
    depth_--;
    return true;
  }

  int depth_ = 0;
  std::string rootKey_;
  int countedDepth_ = 0;  // depth of the array being counted; 0 for none
  bool countingInstruments_ = false;
  int rows_ = 0;
  TSongInstrumentCount instruments_;
  bool instrumentOpen_ = false;  // inside an instrument object
  bool idFollows_ = false;       // the next value is that object's "id"
  std::optional<int32_t> instrumentId_;
  std::string refusal_;
};

}  // namespace

std::string TooManyInstrumentsText() {
  return "music file has more than " + std::to_string(kMaxSongInstruments) + " instruments";
}

void TSongInstrumentCount::Add(std::optional<int32_t> id) {
  if (id && *id >= 0 && *id <= kHighestInstrumentId) {
    if (ids_.test(static_cast<size_t>(*id))) return;
    ids_.set(static_cast<size_t>(*id));
  }
  count_++;
}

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
