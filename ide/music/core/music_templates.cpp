/*
 * Builds the text of a new song file from four built-in templates. Each template fixes the song
 * settings and up to ten row objects, and all of them share the same four instruments.
 * MusicTemplateJson wraps these in the fixed document members with CR LF line ends and commas
 * between array entries. The name and description functions read the same table and return empty
 * views for indices outside it.
 */
#include "ide/music/core/music_templates.h"

#include <array>

namespace {

struct MusicTemplate {
  const char* name;
  const char* description;
  int tickMs;
  int volume;
  int rowTicks;
  bool loop;
  std::array<const char*, 10> rows;  // one row object per line; null after the last
};

// Shared by every template: ids 0 to 2 are tone instruments and id 3 is noise, matching the rows,
// which use ids 0..2 on ch0..ch2 and id 3 on the noise channel, as the compiler requires.
constexpr const char* kInstrumentLines[] = {
    R"({ "id": 0, "name": "Pulse", "type": "tone",  "wave": "pulse",      "volume": 154, "duty": 18 })",
    R"({ "id": 1, "name": "Bass",  "type": "tone",  "wave": "triangle",   "volume": 122, "duty": 50 })",
    R"({ "id": 2, "name": "Lead",  "type": "tone",  "wave": "saw",        "volume": 138, "duty": 50 })",
    R"({ "id": 3, "name": "Snare", "type": "noise", "noiseMode": "white", "volume": 113, "decayTicks": 3 })",
};

// An end command; it is the last row of every template.
constexpr const char* kEnd = R"({ "cmd": { "type": "end" } })";
constexpr const char* kBeatKick = R"({ "ch0": { "note": 36, "inst": 0 } })";
constexpr const char* kBeatSnare = R"({ "noise": { "period": 5, "inst": 3 } })";

// Aggregate initialisation leaves unused row slots null, and the first null marks where the row
// list ends; the Empty template holds only kEnd.
const std::array<MusicTemplate, kMusicTemplateCount> kTemplates = {{
    {"Empty", "A blank song with default instruments and one END row.", 72, 185, 8, false, {kEnd}},
    {"Basic 4/4 beat",
     "Kick + snare 4/4 pattern, 8 beats, looping.",
     72,
     185,
     8,
     true,
     {R"({ "ch0": { "note": 36, "inst": 0 }, "ch1": { "note": 36, "inst": 1 }, "cmd": { "type": "tempo", "tickMs": 72 } })",
      kBeatSnare, kBeatKick, kBeatSnare, kBeatKick, kBeatSnare, kBeatKick, kBeatSnare, kEnd}},
    {"Chiptune lead",
     "Pulse lead riff with triangle bass, looping.",
     72,
     185,
     6,
     true,
     {R"({ "ch0": { "note": 60, "inst": 0 }, "ch1": { "note": 36, "inst": 1 }, "ch2": { "note": 67, "inst": 2 }, "cmd": { "type": "tempo", "tickMs": 72 } })",
      R"({ "ch0": { "note": 62 } })",
      R"({ "ch0": { "note": 64 }, "ch2": { "note": 71, "inst": 2 } })",
      R"({ "ch0": { "note": 65 } })",
      R"({ "ch0": { "note": 67 }, "ch1": { "note": 43, "inst": 1 }, "ch2": { "note": 74, "inst": 2 } })",
      R"({ "ch0": { "note": 69 } })",
      R"({ "ch0": { "note": 71 }, "ch2": { "note": 79, "inst": 2 } })",
      R"({ "ch0": { "note": 72 } })",
      R"({ "ch0": { "off": true }, "ch1": { "off": true }, "ch2": { "off": true } })",
      kEnd}},
    {"Battle theme",
     "Fast minor ostinato with noise drums.",
     48,
     200,
     4,
     true,
     {R"({ "ch0": { "note": 56, "inst": 0 }, "ch1": { "note": 32, "inst": 1 }, "noise": { "period": 4, "inst": 3 }, "cmd": { "type": "tempo", "tickMs": 48 } })",
      R"({ "ch0": { "note": 53 } })",
      R"({ "ch0": { "note": 56 }, "noise": { "period": 4, "inst": 3 } })",
      R"({ "ch0": { "note": 58 } })",
      R"({ "ch0": { "note": 56 }, "ch1": { "note": 32, "inst": 1 } })",
      R"({ "ch0": { "note": 53 }, "noise": { "period": 4, "inst": 3 } })",
      R"({ "ch0": { "note": 56 } })",
      R"({ "ch0": { "note": 60 }, "noise": { "period": 4, "inst": 3 } })",
      kEnd}},
}};

}  // namespace

std::string MusicTemplateJson(int index) {
  if (index < 0 || index >= kMusicTemplateCount) return {};
  const MusicTemplate& song = kTemplates[index];
  // CR LF line ends and two-space indents throughout, so the output is exactly the text the header
  // promises.
  const std::string newLine = "\r\n";
  std::string text = "{" + newLine;
  text += "  \"version\": 1," + newLine;
  text += "  \"format\": \"tracker\"," + newLine;
  text += "  \"tickMs\": " + std::to_string(song.tickMs) + "," + newLine;
  text += "  \"volume\": " + std::to_string(song.volume) + "," + newLine;
  text += std::string("  \"loop\": ") + (song.loop ? "true" : "false") + "," + newLine;
  text += "  \"loopStartRow\": 0," + newLine;
  text += "  \"rowTicks\": " + std::to_string(song.rowTicks) + "," + newLine;
  text += "  \"instruments\": [" + newLine;
  for (size_t i = 0; i < std::size(kInstrumentLines); i++) {
    // A comma follows every instrument line except the last.
    text += std::string("    ") + kInstrumentLines[i] + (i + 1 < std::size(kInstrumentLines) ? "," : "") + newLine;
  }
  text += "  ]," + newLine;
  text += "  \"rows\": [" + newLine;
  // Stops at the first null slot or after ten rows; a row is last when the array ends or the next
  // slot is null, and then it gets no comma.
  for (size_t i = 0; i < song.rows.size() && song.rows[i] != nullptr; i++) {
    const bool last = i + 1 == song.rows.size() || song.rows[i + 1] == nullptr;
    text += std::string("    ") + song.rows[i] + (last ? "" : ",") + newLine;
  }
  text += "  ]" + newLine;
  text += "}" + newLine;
  return text;
}

// Out-of-range indices give an empty view instead of reading past the table.
std::string_view MusicTemplateName(int index) {
  return index >= 0 && index < kMusicTemplateCount ? kTemplates[index].name : std::string_view();
}

std::string_view MusicTemplateDescription(int index) {
  return index >= 0 && index < kMusicTemplateCount ? kTemplates[index].description : std::string_view();
}
