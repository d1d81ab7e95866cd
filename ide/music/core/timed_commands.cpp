/*
 * Converts between the command objects of a song document and the text of a tracker command cell,
 * and checks that text. A cell splits on ';' into pieces, each with an optional "@tick" prefix; a
 * piece is tokenized on blanks and its keyword looked up in a table that gives the object's type
 * and argument keys with default texts. Writing back classifies the object through
 * ReadSongCommand, so the text names the command kind that reader assigns. Tone slide targets go
 * through a caller-supplied resolver to milli-hertz and come back as hertz with up to three
 * decimals.
 */
#include "ide/music/core/timed_commands.h"

#include "ide/music/core/song_reader.h"

namespace {

// Arguments are filled by position from the tokens after the keyword, or from their default text
// when the cell gives fewer tokens.
struct CommandForm {
  const char* keyword;
  const char* type;
  std::vector<std::pair<const char*, const char*>> arguments;  // key, default text
};

// The keywords a cell may hold and the objects they make. TSLIDE and NMODE
// are handled apart from their arguments' plain integer reading.
const std::vector<CommandForm>& CommandForms() {
  // Built once on first use; FindForm compares case-sensitively against an upper-cased keyword, so
  // every keyword here must be upper case. VOL and VOLUME, and TRANSPOSE and GTRANSPOSE, make
  // identical objects.
  static const std::vector<CommandForm> forms = {
      {"END", "end", {}},
      {"TEMPO", "tempo", {{"tickMs", "72"}}},
      {"VOL", "volume", {{"volume", "185"}}},
      {"VOLUME", "volume", {{"volume", "185"}}},
      {"STOPALL", "stopall", {}},
      {"TRANSPOSE", "transpose", {{"value", "0"}}},
      {"GTRANSPOSE", "transpose", {{"value", "0"}}},
      {"CHSTOP", "channelstop", {{"ch", "0"}}},
      {"DUTY", "duty", {{"ch", "0"}, {"value", "50"}}},
      {"TSLIDE", "toneSlide", {{"ch", "0"}, {"targetMilliHz", "60"}, {"ticks", "0"}}},
      {"NMODE", "noiseMode", {{"mode", "white"}}},
      {"NENV", "noiseEnv", {{"decayTicks", "0"}}},
      {"NSLIDE", "noiseSlide", {{"targetPeriod", "1"}, {"ticks", "0"}}},
      {"NPER", "noisePeriod", {{"period", "1"}}},
      // Spellings of the two commands that only the compiler reads: a jump to
      // an offset of the event stream and the transpose of one channel.
      {"JUMP", "jump", {{"offset", "0"}}},
      {"CHTRANSPOSE", "transpose", {{"ch", "0"}, {"value", "0"}}},
  };
  return forms;
}

// Linear search; null for a keyword missing from the table.
const CommandForm* FindForm(const std::string& keyword) {
  for (const CommandForm& form : CommandForms()) {
    if (keyword == form.keyword) return &form;
  }
  return nullptr;
}

// An argument as the compiler reads it: a JSON integer or a numeric string;
// the compiler's default when absent (or unreadable, which it refuses).
std::string Number(const MusicJson& command, const char* key, int32_t fallback) {
  // An unreadable member falls back like an absent one, so the written text always holds a number.
  const MusicJson* member = JsonMember(command, key);
  return std::to_string(member != nullptr ? JsonTextInt32(*member).value_or(fallback) : fallback);
}

// Both an unparsable text and an out-of-range value fail: "abc" and "4" against 0..3 both give
// false.
bool IntegerIn(const std::string& text, int32_t min, int32_t max) {
  std::optional<int32_t> value = ParseInt32(text);
  return value && *value >= min && *value <= max;
}

// The message of one piece's keyword and arguments; empty when acceptable.
std::string ValidateCommandBody(const std::vector<std::string>& tokens, const PitchResolver& resolver) {
  // Keywords without a branch below, such as TEMPO or NPER, accept any arguments here.
  const std::string keyword = UpperText(tokens[0]);
  if (FindForm(keyword) == nullptr) return "Unknown command \"" + keyword + "\"";
  const size_t arguments = tokens.size() - 1;
  if (keyword == "NMODE") {
    // A missing mode token gives an empty mode and fails, although CommandTextToJson would fill in
    // "white".
    std::string mode = arguments > 0 ? LowerText(tokens[1]) : std::string();
    if (mode != "white" && mode != "periodic" && mode != "short" && mode != "dark") {
      return "NMODE must be white, periodic, short or dark";
    }
  } else if (keyword == "DUTY") {
    if (arguments < 2) return "DUTY requires channel and value";
    if (!IntegerIn(tokens[1], 0, 3)) return "DUTY channel must be 0..3";
    if (!IntegerIn(tokens[2], 1, 99)) return "DUTY value must be 1..99";
  } else if (keyword == "TSLIDE") {
    if (arguments < 3) return "TSLIDE requires channel, target and ticks";
    if (!IntegerIn(tokens[1], 0, 3)) return "TSLIDE channel must be 0..3";
    // Without a resolver the target cannot be checked, so every TSLIDE is refused.
    if (!resolver || !resolver(tokens[2])) {
      return "TSLIDE target must be note, MIDI 0..127 or frequency like 440hz or 65.406hz";
    }
    if (!IntegerIn(tokens[3], 0, 255)) return "TSLIDE ticks must be 0..255";
  } else if (keyword == "JUMP") {
    if (arguments < 1) return "JUMP requires an offset";
    if (!IntegerIn(tokens[1], 0, 65535)) return "JUMP offset must be 0..65535";
  } else if (keyword == "CHTRANSPOSE") {
    if (arguments < 2) return "CHTRANSPOSE requires channel and value";
    if (!IntegerIn(tokens[1], 0, 4)) return "CHTRANSPOSE channel must be 0..4";
    if (!IntegerIn(tokens[2], -128, 127)) return "CHTRANSPOSE value must be -128..127";
  }
  return {};
}

}  // namespace

std::string CommandJsonToText(const MusicJson& command) {
  // A non-object writes an empty cell.
  if (!command.is_object()) return {};
  // Classified as the compiler classifies it, so that the text written back
  // compiles to the same events.
  std::string type;
  if (const MusicJson* member = JsonMember(command, "type")) type = LowerText(TrimText(JsonTextForm(*member)));
  // Jump and channel transpose are classified here, because ReadSongCommand has no jump kind and a
  // transpose carrying "ch" must keep its channel.
  if (type == "jump") return "JUMP " + Number(command, "offset", 0);
  if (type == "transpose" && JsonMember(command, "ch") != nullptr) {
    return "CHTRANSPOSE " + Number(command, "ch", 0) + " " + Number(command, "value", 0);
  }
  // Only the kind is used; Number re-reads each value with the keyword's own default.
  switch (ReadSongCommand(command, 72, 255).Kind) {
    case sckEnd:
      return "END";
    case sckTempo:
      return "TEMPO " + Number(command, "tickMs", 72);
    case sckVolume:
      return "VOL " + Number(command, "volume", 255);
    case sckStopAll:
      return "STOPALL";
    case sckTranspose:
      return "TRANSPOSE " + Number(command, "value", 0);
    case sckChannelStop:
      return "CHSTOP " + Number(command, "ch", 0);
    case sckDuty:
      return "DUTY " + Number(command, "ch", 0) + " " + Number(command, "value", 50);
    case sckToneSlide:
      // The target is written as hertz with an "hz" suffix, e.g. 65406 milli-hertz gives
      // "65.406hz", the frequency form the TSLIDE check names.
      return "TSLIDE " + Number(command, "ch", 0) + " " + MilliHzToText(ToneSlideTargetMilliHz(command)) + "hz " +
             Number(command, "ticks", 0);
    case sckNoiseMode: {
      int32_t mode = 0;
      std::string error;
      // A mode readable as a name or an index 0..3 writes its table name upper-cased; otherwise
      // the raw member text is written, which validation then refuses unless it is one of the four
      // names.
      if (ReadSongNamedField(command, "mode", 0, kNoiseModeNames, 3, {}, mode, error) && mode >= 0 && mode <= 3) {
        return "NMODE " + UpperText(kNoiseModeNames[static_cast<size_t>(mode)]);
      }
      const MusicJson* member = JsonMember(command, "mode");
      return "NMODE " + UpperText(member != nullptr ? JsonTextForm(*member) : std::string());
    }
    case sckNoiseEnvelope:
      return "NENV " + Number(command, "decayTicks", 0);
    case sckNoiseSlide:
      return "NSLIDE " + Number(command, "targetPeriod", 1) + " " + Number(command, "ticks", 0);
    case sckNoisePeriod:
      return "NPER " + Number(command, "period", 1);
    case sckUnknown:
      break;
  }
  // An unknown type stays one unknown keyword: a ';', a blank or an '@' in it
  // would read back as other commands ("; DUTY 1" as a duty command).
  std::string keyword = UpperText(type);
  for (char& c : keyword) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) c = '_';
  }
  return keyword;
}

std::string CommandJsonToTimedText(const MusicJson& command) {
  // Tick 0 writes no prefix; tick 5 with a tempo command gives "@5 TEMPO 72".
  int32_t tick = JsonNumberOr(command, "tick", 0);
  std::string text = CommandJsonToText(command);
  return tick != 0 ? "@" + std::to_string(tick) + " " + text : text;
}

std::optional<MusicJson> CommandTextToJson(std::string_view text, const PitchResolver& resolver) {
  std::vector<std::string> tokens = TokenizeCommand(text);
  // Blank text makes no object.
  if (tokens.empty()) return std::nullopt;
  const std::string keyword = UpperText(tokens[0]);
  MusicJson command = MusicJson::object();
  const CommandForm* form = FindForm(keyword);
  // An unknown keyword still becomes an object whose type is the lower-cased keyword with no
  // arguments, so CommandJsonToText writes the same keyword back.
  if (form == nullptr) {
    command["type"] = LowerText(keyword);
    return command;
  }
  command["type"] = form->type;
  for (size_t i = 0; i < form->arguments.size(); i++) {
    const auto& [key, fallback] = form->arguments[i];
    // Extra tokens beyond the form's arguments are ignored.
    const std::string argument = i + 1 < tokens.size() ? tokens[i + 1] : std::string(fallback);
    if (keyword == "NMODE") {
      command[key] = LowerText(argument);
    } else if (keyword == "CHTRANSPOSE" && i == 0) {
      // The channel makes it a channel transpose: never left out.
      command[key] = ParseInt32(argument).value_or(0);
    } else if (keyword == "TSLIDE" && i == 1) {
      // An unresolvable target, or no resolver, leaves "targetMilliHz" out instead of writing the
      // "60" default.
      if (resolver) {
        if (std::optional<uint32_t> milliHz = resolver(argument)) command[key] = *milliHz;
      }
    } else if (std::optional<int32_t> value = ParseInt32(argument)) {
      command[key] = *value;
    }
  }
  return command;
}

std::optional<MusicJson> CommandsTextToJsonArray(std::string_view text, const PitchResolver& resolver) {
  // A blank cell gives nullopt, and so does a cell whose every piece is skipped, because the array
  // is created only for the first command kept.
  if (TrimText(text).empty()) return std::nullopt;
  std::optional<MusicJson> commands;
  for (const std::string& piece : SplitCommandList(text)) {
    int tick = 0;
    std::string body;
    std::string error;
    // A piece with a bad tick prefix is dropped here; ValidateCommandText is what reports it.
    if (!SplitTickPrefix(piece, tick, body, error)) continue;
    std::optional<MusicJson> command = CommandTextToJson(body, resolver);
    if (!command) continue;
    (*command)["tick"] = tick;
    if (!commands) commands = MusicJson::array();
    commands->push_back(std::move(*command));
  }
  return commands;
}

std::string ValidateCommandText(std::string_view text, int rowTicks, const PitchResolver& resolver) {
  if (TrimText(text).empty()) return {};
  const std::vector<std::string> pieces = SplitCommandList(text);
  for (size_t i = 0; i < pieces.size(); i++) {
    int tick = 0;
    std::string body;
    std::string error;
    if (!SplitTickPrefix(pieces[i], tick, body, error)) return error;
    // The tick must fall inside the row: with rowTicks 8, "@8" fails with "0..7". A rowTicks of 0
    // or less skips this check.
    if (rowTicks > 0 && tick >= rowTicks) return "Command tick prefix must be 0.." + std::to_string(rowTicks - 1);
    std::vector<std::string> tokens = TokenizeCommand(body);
    if (tokens.empty()) continue;
    std::string message = ValidateCommandBody(tokens, resolver);
    if (message.empty()) continue;
    // Only the first failing piece is reported, numbered from 1 and only when the cell has several
    // pieces.
    return pieces.size() > 1 ? "Command " + std::to_string(i + 1) + ": " + message : message;
  }
  return {};
}

std::vector<std::string> SplitCommandList(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // The "<=" reads the piece after the last ';'; empty pieces from ";;" or a trailing ';' are
  // dropped, so "A;;B;" gives A and B.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = TrimText(text.substr(start, end - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    start = end + 1;
  }
  return pieces;
}

bool SplitTickPrefix(std::string_view text, int& tick, std::string& body, std::string& error) {
  std::string_view trimmed = TrimText(text);
  tick = 0;
  body.clear();
  if (trimmed.empty()) return true;
  if (trimmed[0] != '@') {
    body = trimmed;
    return true;
  }
  size_t digits = 1;
  while (digits < trimmed.size() && trimmed[digits] >= '0' && trimmed[digits] <= '9') digits++;
  std::optional<int32_t> value = ParseInt32(trimmed.substr(1, digits - 1));
  // Fails on a bare '@' or on a digit run ParseInt32 refuses.
  if (digits == 1 || !value) {
    error = "Command tick prefix must be @0, @1, ...";
    return false;
  }
  if (*value > kMaxCommandTick) {
    error = "Command tick prefix must be 0.." + std::to_string(kMaxCommandTick);
    return false;
  }
  tick = *value;
  body = TrimText(trimmed.substr(digits));
  // A prefix with nothing after it is an error, whereas a blank piece returns true with an empty
  // body.
  if (body.empty()) {
    error = "Timed command is empty";
    return false;
  }
  return true;
}

std::vector<std::string> TokenizeCommand(std::string_view text) {
  std::vector<std::string> tokens;
  std::string_view rest = TrimText(text);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) <= ' ') i++;
    size_t start = i;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) > ' ') i++;
    if (i > start) tokens.emplace_back(rest.substr(start, i - start));
  }
  return tokens;
}

std::optional<uint32_t> ParseHzToMilliHz(std::string_view text) {
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto allDigits = [](std::string_view part) {
    for (char c : part) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  // Accepts 1..5 whole digits and, after a point, 1..3 fraction digits: "440" and "65.406" pass;
  // "1.", ".5", "1.2345", a sign or an "hz" suffix fail.
  if (whole.empty() || whole.size() > 5 || !allDigits(whole)) return std::nullopt;
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 3 || !allDigits(fraction))) {
    return std::nullopt;
  }
  // At most five digits always parse, so the dereference holds; 65536..99999 are refused next.
  uint32_t hertz = static_cast<uint32_t>(*ParseInt32(whole));
  if (hertz > 65535) return std::nullopt;
  uint32_t thousandths = 0;
  // The fraction is padded on the right to three digits: "65.4" gives 400 thousandths, 65400
  // milli-hertz.
  for (size_t i = 0; i < 3; i++) thousandths = thousandths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  uint32_t milliHz = hertz * 1000 + thousandths;
  // Refuses 0 Hz; "65535.999" gives 65535999, above 65535000, and is refused too.
  if (milliHz < 1 || milliHz > 65535000) return std::nullopt;
  return milliHz;
}

std::string MilliHzToText(uint32_t milliHz) {
  std::string text = std::to_string(milliHz / 1000);
  uint32_t remainder = milliHz % 1000;
  if (remainder == 0) return text;
  // Adding 1000 keeps leading zeros before trailing ones are trimmed: remainder 5 gives "005",
  // remainder 400 gives "4".
  std::string fraction = std::to_string(1000 + remainder).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return text + "." + fraction;
}
