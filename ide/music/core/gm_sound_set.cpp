/*
 * Maps General MIDI programs and percussion keys onto this synth's instrument JSON and note
 * levels. kPrograms points each program at an entry of kTimbres, the shared sound shapes. kVibrato
 * and kExtraModulation add per-timbre modulation keys on top of a timbre. The drum side pairs
 * kDrums with the parallel arrays kDrumLevels and kDrumPriorities, and kDrumKeys maps each of the
 * 128 percussion keys onto a noise period and one of those drums. The public lookups clamp their
 * index, so input out of range falls back to the first or last entry instead of reading past a
 * table.
 */
#include "ide/music/core/gm_sound_set.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Timbres 0..17 are shared sounds (piano, finger bass, drawbar organ, clean
// guitar, string ensemble, brass section, square lead, pad, alto sax, flute,
// glockenspiel, choir, harp, effect, timpani, a short 12 % pulse for the
// noise-like effects, celesta, calliope); 18..103 serve one program each, or
// two or three neighbours of a family. All keep duty 12..50, volume 105..175
// and envelope times up to 520 ms.
constexpr std::array<TTimbre, kGmTimbreCount> kTimbres = {{
    {"pulse", 42, 145, 2, 260, 130, 90},      // 0 piano
    {"triangle", 50, 175, 2, 70, 215, 55},    // 1 finger bass
    {"square", 50, 140, 0, 0, 0, 40},         // 2 drawbar organ
    {"pulse", 30, 140, 2, 200, 110, 100},     // 3 clean guitar
    {"pulse", 50, 135, 100, 80, 235, 180},    // 4 string ensemble
    {"saw", 50, 142, 30, 70, 210, 110},       // 5 brass section
    {"square", 50, 130, 2, 60, 220, 80},      // 6 square lead
    {"pulse", 40, 125, 160, 200, 200, 300},   // 7 pad
    {"saw", 50, 140, 20, 80, 210, 100},       // 8 alto sax
    {"sine", 50, 150, 18, 40, 230, 120},      // 9 flute
    {"pulse", 22, 138, 0, 340, 22, 180},      // 10 glockenspiel
    {"triangle", 50, 130, 140, 100, 230, 220},  // 11 choir
    {"triangle", 50, 145, 1, 300, 60, 200},   // 12 harp
    {"pulse", 12, 110, 80, 300, 120, 320},    // 13 effect
    {"triangle", 50, 160, 1, 200, 30, 140},   // 14 timpani
    {"pulse", 12, 105, 0, 35, 0, 25},         // 15 short pulse
    {"sine", 50, 140, 0, 280, 40, 200},       // 16 celesta
    {"pulse", 38, 130, 15, 60, 220, 90},      // 17 calliope
    {"sine", 50, 148, 2, 220, 100, 120},      // 18 electric piano 1
    {"pulse", 28, 140, 1, 90, 40, 60},        // 19 muted guitar
    {"saw", 50, 138, 4, 120, 200, 90},        // 20 overdriven, distortion guitar
    {"pulse", 36, 148, 1, 240, 120, 90},      // 21 bright piano
    {"pulse", 40, 146, 2, 250, 120, 100},     // 22 electric grand
    {"pulse", 34, 144, 2, 230, 115, 90},      // 23 honky-tonk
    {"pulse", 20, 136, 0, 200, 60, 80},       // 24 harpsichord, dulcimer
    {"pulse", 16, 138, 0, 150, 70, 60},       // 25 clavi
    {"sine", 50, 146, 2, 240, 110, 140},      // 26 electric piano 2
    {"sine", 50, 134, 0, 320, 20, 200},       // 27 music box
    {"pulse", 24, 135, 2, 360, 60, 220},      // 28 vibraphone
    {"triangle", 50, 150, 0, 180, 0, 90},     // 29 marimba
    {"pulse", 30, 142, 0, 120, 0, 60},        // 30 xylophone
    {"pulse", 24, 136, 0, 480, 60, 400},      // 31 tubular bells
    {"square", 50, 138, 0, 200, 150, 60},     // 32 percussive organ
    {"pulse", 44, 142, 0, 0, 0, 55},          // 33 rock organ
    {"pulse", 46, 140, 0, 0, 0, 150},         // 34 church organ
    {"pulse", 36, 134, 0, 0, 0, 80},          // 35 reed organ
    {"pulse", 32, 136, 20, 60, 220, 90},      // 36 accordion
    {"pulse", 26, 134, 15, 60, 210, 80},      // 37 harmonica
    {"pulse", 30, 134, 18, 60, 215, 90},      // 38 tango accordion
    {"triangle", 50, 148, 1, 260, 70, 120},   // 39 nylon guitar
    {"pulse", 34, 142, 1, 280, 80, 120},      // 40 steel guitar
    {"triangle", 50, 144, 2, 240, 100, 110},  // 41 jazz guitar
    {"sine", 50, 132, 0, 300, 50, 200},       // 42 guitar harmonics
    {"triangle", 50, 172, 2, 180, 120, 60},   // 43 acoustic bass
    {"pulse", 40, 168, 1, 120, 180, 50},      // 44 pick bass
    {"triangle", 50, 170, 6, 90, 220, 80},    // 45 fretless bass
    {"pulse", 30, 170, 0, 100, 150, 40},      // 46 slap bass
    {"saw", 50, 160, 0, 80, 190, 40},         // 47 synth bass 1
    {"pulse", 25, 158, 0, 110, 170, 50},      // 48 synth bass 2
    {"saw", 50, 138, 40, 60, 225, 140},       // 49 violin, viola, fiddle
    {"saw", 50, 142, 50, 70, 225, 160},       // 50 cello, contrabass
    {"saw", 50, 132, 20, 60, 230, 120},       // 51 tremolo strings
    {"triangle", 50, 145, 0, 160, 0, 80},     // 52 pizzicato
    {"pulse", 48, 132, 120, 90, 230, 200},    // 53 string ensemble 2
    {"saw", 50, 130, 90, 100, 225, 200},      // 54 synth strings 1
    {"pulse", 40, 128, 110, 100, 225, 220},   // 55 synth strings 2
    {"sine", 50, 136, 120, 90, 230, 200},     // 56 voice oohs
    {"triangle", 50, 132, 100, 100, 225, 220},  // 57 synth voice
    {"saw", 50, 160, 0, 240, 0, 120},         // 58 orchestra hit
    {"saw", 50, 146, 25, 60, 215, 100},       // 59 trumpet
    {"saw", 50, 148, 35, 70, 215, 110},       // 60 trombone, tuba
    {"pulse", 24, 136, 20, 60, 200, 90},      // 61 muted trumpet
    {"triangle", 50, 142, 45, 80, 220, 140},  // 62 french horn
    {"saw", 50, 144, 15, 120, 190, 100},      // 63 synth brass 1
    {"pulse", 35, 140, 30, 130, 200, 120},    // 64 synth brass 2
    {"pulse", 40, 138, 18, 70, 215, 100},     // 65 soprano sax
    {"saw", 50, 142, 22, 80, 210, 110},       // 66 tenor, baritone sax
    {"pulse", 24, 136, 20, 60, 220, 100},     // 67 oboe, english horn, shanai
    {"pulse", 30, 140, 25, 70, 215, 110},     // 68 bassoon
    {"square", 50, 138, 20, 50, 225, 100},    // 69 clarinet
    {"sine", 50, 140, 12, 40, 230, 100},      // 70 piccolo, whistle
    {"triangle", 50, 140, 15, 40, 225, 100},  // 71 recorder
    {"sine", 50, 142, 40, 60, 225, 140},      // 72 pan flute, blown bottle, shakuhachi
    {"sine", 50, 146, 20, 50, 230, 110},      // 73 ocarina
    {"saw", 50, 134, 2, 60, 220, 80},         // 74 saw lead
    {"pulse", 44, 134, 4, 50, 215, 100},      // 75 chiff lead
    {"pulse", 28, 136, 2, 80, 200, 90},       // 76 charang
    {"triangle", 50, 134, 30, 80, 225, 160},  // 77 voice lead
    {"square", 50, 132, 8, 70, 215, 110},     // 78 fifths
    {"saw", 50, 140, 2, 90, 205, 80},         // 79 bass and lead
    {"triangle", 50, 130, 200, 160, 230, 320},  // 80 warm pad
    {"pulse", 40, 128, 120, 180, 210, 260},   // 81 polysynth pad
    {"sine", 50, 128, 240, 160, 230, 340},    // 82 choir pad
    {"pulse", 46, 126, 260, 180, 220, 360},   // 83 bowed pad
    {"pulse", 20, 124, 140, 260, 170, 380},   // 84 metallic pad
    {"sine", 50, 126, 280, 200, 225, 420},    // 85 halo pad
    {"pulse", 50, 128, 220, 150, 225, 280},   // 86 sweep pad
    {"triangle", 50, 124, 300, 260, 200, 460},  // 87 soundtrack
    {"sine", 50, 134, 0, 420, 80, 400},       // 88 crystal
    {"pulse", 34, 126, 180, 240, 180, 420},   // 89 atmosphere
    {"pulse", 16, 126, 60, 300, 150, 380},    // 90 brightness
    {"saw", 50, 120, 320, 280, 170, 480},     // 91 goblins
    {"pulse", 30, 124, 120, 360, 120, 520},   // 92 echoes
    {"square", 50, 120, 60, 320, 140, 440},   // 93 sci-fi
    {"saw", 50, 136, 1, 360, 90, 180},        // 94 sitar
    {"pulse", 22, 142, 0, 200, 40, 100},      // 95 banjo, shamisen
    {"triangle", 50, 140, 0, 280, 50, 160},   // 96 koto
    {"sine", 50, 142, 0, 220, 20, 140},       // 97 kalimba
    {"pulse", 18, 134, 10, 40, 235, 90},      // 98 bag pipe
    {"pulse", 20, 140, 0, 140, 0, 60},        // 99 agogo
    {"triangle", 50, 144, 0, 260, 40, 160},   // 100 steel drums
    {"triangle", 50, 168, 0, 160, 0, 90},     // 101 taiko, melodic tom
    {"square", 50, 150, 0, 120, 0, 60},       // 102 synth drum
    {"square", 50, 120, 0, 0, 0, 20},         // 103 telephone ring
}};

// Built-in vibrato by timbre: depth up to 60 at rates 40..80 (200 for the
// telephone), delay in milliseconds.
constexpr std::array<TTimbreVibrato, kGmTimbreCount> kVibrato = [] {
  // The table is value-initialized, so a timbre with no row below keeps depth, rate and delay at
  // 0. BuildToneInstrumentJson then writes no built-in vibrato for it.
  std::array<TTimbreVibrato, kGmTimbreCount> table{};
  // Each row names one timbre and its vibrato. A timbre that is not listed, such as 0 piano, has
  // no vibrato of its own.
  const struct {
    int timbre;
    TTimbreVibrato vibrato;
  } rows[] = {
      {4, {30, 52, 240}},  {5, {22, 50, 200}},  {6, {20, 60, 300}},  {7, {25, 45, 250}},  {8, {30, 55, 200}},
      {9, {44, 52, 180}},  {11, {25, 48, 220}}, {17, {30, 60, 150}}, {20, {18, 55, 250}}, {23, {12, 70, 0}},
      {33, {48, 62, 110}}, {34, {20, 45, 400}}, {36, {24, 60, 180}}, {37, {30, 65, 160}}, {38, {20, 58, 200}},
      {45, {16, 48, 300}}, {49, {35, 58, 220}}, {50, {30, 52, 260}}, {53, {28, 50, 260}}, {54, {20, 45, 280}},
      {55, {22, 46, 300}}, {56, {30, 50, 220}}, {57, {26, 50, 240}}, {59, {28, 55, 220}}, {60, {24, 50, 240}},
      {61, {20, 58, 200}}, {62, {22, 48, 260}}, {64, {18, 50, 250}}, {65, {32, 58, 180}}, {66, {30, 54, 200}},
      {67, {30, 60, 180}}, {68, {22, 52, 220}}, {69, {24, 55, 200}}, {70, {40, 62, 160}}, {71, {26, 55, 200}},
      {72, {36, 50, 200}}, {73, {30, 56, 180}}, {74, {22, 60, 280}}, {77, {30, 52, 200}}, {78, {20, 60, 250}},
      {80, {20, 42, 300}}, {82, {24, 44, 320}}, {85, {28, 46, 300}}, {86, {45, 50, 200}}, {87, {20, 40, 350}},
      {88, {16, 70, 200}}, {89, {24, 48, 260}}, {90, {18, 72, 200}}, {91, {50, 42, 150}}, {92, {22, 50, 300}},
      {93, {60, 80, 0}},   {94, {14, 66, 120}}, {98, {12, 68, 0}},   {103, {45, 200, 0}},
  };
  // Rows are applied in order, so a timbre listed twice would keep the later row. As written, each
  // timbre appears once.
  for (const auto& row : rows) table[row.timbre] = row.vibrato;
  return table;
}();

// Indexed by program number, each entry holds the name and the kTimbres index it plays with.
// Several programs share one timbre: Violin, Viola and Fiddle all use 49. Most of the sound
// effects from Reverse Cymbal on use the short pulse 15.
constexpr std::array<TGmProgram, kGmProgramCount> kPrograms = {{
    {"Acoustic Grand Piano", 0}, {"Bright Acoustic Piano", 21}, {"Electric Grand Piano", 22},
    {"Honky-tonk Piano", 23},    {"Electric Piano 1", 18},      {"Electric Piano 2", 26},
    {"Harpsichord", 24},         {"Clavi", 25},
    {"Celesta", 16},             {"Glockenspiel", 10},          {"Music Box", 27},
    {"Vibraphone", 28},          {"Marimba", 29},               {"Xylophone", 30},
    {"Tubular Bells", 31},       {"Dulcimer", 24},
    {"Drawbar Organ", 2},        {"Percussive Organ", 32},      {"Rock Organ", 33},
    {"Church Organ", 34},        {"Reed Organ", 35},            {"Accordion", 36},
    {"Harmonica", 37},           {"Tango Accordion", 38},
    {"Acoustic Guitar (nylon)", 39}, {"Acoustic Guitar (steel)", 40}, {"Electric Guitar (jazz)", 41},
    {"Electric Guitar (clean)", 3},  {"Electric Guitar (muted)", 19}, {"Overdriven Guitar", 20},
    {"Distortion Guitar", 20},       {"Guitar harmonics", 42},
    {"Acoustic Bass", 43},       {"Electric Bass (finger)", 1}, {"Electric Bass (pick)", 44},
    {"Fretless Bass", 45},       {"Slap Bass 1", 46},           {"Slap Bass 2", 46},
    {"Synth Bass 1", 47},        {"Synth Bass 2", 48},
    {"Violin", 49},              {"Viola", 49},                 {"Cello", 50},
    {"Contrabass", 50},          {"Tremolo Strings", 51},       {"Pizzicato Strings", 52},
    {"Orchestral Harp", 12},     {"Timpani", 14},
    {"String Ensemble 1", 4},    {"String Ensemble 2", 53},     {"SynthStrings 1", 54},
    {"SynthStrings 2", 55},      {"Choir Aahs", 11},            {"Voice Oohs", 56},
    {"Synth Voice", 57},         {"Orchestra Hit", 58},
    {"Trumpet", 59},             {"Trombone", 60},              {"Tuba", 60},
    {"Muted Trumpet", 61},       {"French Horn", 62},           {"Brass Section", 5},
    {"SynthBrass 1", 63},        {"SynthBrass 2", 64},
    {"Soprano Sax", 65},         {"Alto Sax", 8},               {"Tenor Sax", 66},
    {"Baritone Sax", 66},        {"Oboe", 67},                  {"English Horn", 67},
    {"Bassoon", 68},             {"Clarinet", 69},
    {"Piccolo", 70},             {"Flute", 9},                  {"Recorder", 71},
    {"Pan Flute", 72},           {"Blown Bottle", 72},          {"Shakuhachi", 72},
    {"Whistle", 70},             {"Ocarina", 73},
    {"Lead 1 (square)", 6},      {"Lead 2 (sawtooth)", 74},     {"Lead 3 (calliope)", 17},
    {"Lead 4 (chiff)", 75},      {"Lead 5 (charang)", 76},      {"Lead 6 (voice)", 77},
    {"Lead 7 (fifths)", 78},     {"Lead 8 (bass + lead)", 79},
    {"Pad 1 (new age)", 7},      {"Pad 2 (warm)", 80},          {"Pad 3 (polysynth)", 81},
    {"Pad 4 (choir)", 82},       {"Pad 5 (bowed)", 83},         {"Pad 6 (metallic)", 84},
    {"Pad 7 (halo)", 85},        {"Pad 8 (sweep)", 86},
    {"FX 1 (rain)", 13},         {"FX 2 (soundtrack)", 87},     {"FX 3 (crystal)", 88},
    {"FX 4 (atmosphere)", 89},   {"FX 5 (brightness)", 90},     {"FX 6 (goblins)", 91},
    {"FX 7 (echoes)", 92},       {"FX 8 (sci-fi)", 93},
    {"Sitar", 94},               {"Banjo", 95},                 {"Shamisen", 95},
    {"Koto", 96},                {"Kalimba", 97},               {"Bag pipe", 98},
    {"Fiddle", 49},              {"Shanai", 67},
    {"Tinkle Bell", 16},         {"Agogo", 99},                 {"Steel Drums", 100},
    {"Woodblock", 14},           {"Taiko Drum", 101},           {"Melodic Tom", 101},
    {"Synth Drum", 102},         {"Reverse Cymbal", 15},
    {"Guitar Fret Noise", 15},   {"Breath Noise", 15},          {"Seashore", 15},
    {"Bird Tweet", 15},          {"Telephone Ring", 103},       {"Helicopter", 15},
    {"Applause", 15},            {"Gunshot", 15},
}};

// Extra modulation after the vibrato keys, by timbre.
struct ExtraModulation {
  // A slot of -1 never equals a timbre index, since those start at 0, so std::find in
  // BuildToneInstrumentJson never matches it.
  std::array<int, 3> timbres;  // -1: unused slot
  const char* keys[3];
  int32_t values[3];
};

// Every timbre found in a row gets that row's three keys. No timbre appears in more than one row,
// so each one gets at most one PWM or one tremolo triple.
constexpr ExtraModulation kExtraModulation[] = {
    {{4, 53, 54}, {"pwmDepth", "pwmRate", "pwmDelay"}, {100, 25, 150}},
    {{55, 57, 84}, {"pwmDepth", "pwmRate", "pwmDelay"}, {120, 30, 120}},
    {{75, 76, -1}, {"pwmDepth", "pwmRate", "pwmDelay"}, {70, 40, 0}},
    {{81, 83, 86}, {"pwmDepth", "pwmRate", "pwmDelay"}, {110, 20, 200}},
    {{18, -1, -1}, {"tremoloDepth", "tremoloRate", "tremoloDelay"}, {50, 50, 0}},
    {{28, -1, -1}, {"tremoloDepth", "tremoloRate", "tremoloDelay"}, {90, 55, 40}},
    {{33, -1, -1}, {"tremoloDepth", "tremoloRate", "tremoloDelay"}, {55, 65, 110}},
    {{51, -1, -1}, {"tremoloDepth", "tremoloRate", "tremoloDelay"}, {75, 72, 0}},
};

// Entry i is expected to carry id kGmFirstDrumId + i. MapDrumNote subtracts kGmFirstDrumId from a
// drum id to index kDrumLevels and kDrumPriorities, so this order must match those two arrays.
constexpr std::array<TGmDrumSpec, kGmDrumCount> kDrums = {{
    {128, "MIDI Kick", "dark", 150, 2, 30, 2},
    {129, "MIDI Snare", "white", 120, 3, 0, 0},
    {130, "MIDI Hat Closed", "white", 60, 1, 0, 0},
    {131, "MIDI Hat Open", "white", 66, 5, 0, 0},
    {132, "MIDI Tom", "dark", 128, 3, 0, 0},
    {133, "MIDI Crash", "white", 95, 16, 0, 0},
    {134, "MIDI Ride", "white", 82, 7, 0, 0},
    {135, "MIDI Clap", "white", 110, 2, 0, 0},
    {136, "MIDI Rim", "short", 100, 1, 0, 0},
    {137, "MIDI Cowbell", "periodic", 100, 3, 0, 0},
    {138, "MIDI Shaker", "white", 55, 1, 0, 0},
}};

// Level (percent of the velocity level) and priority by kit entry.
constexpr std::array<int32_t, kGmDrumCount> kDrumLevels = {100, 92, 42, 48, 90, 68, 58, 85, 70, 72, 38};
// These values run parallel to kDrums. For example, entry 2, the closed hat, plays at 42 percent
// of the velocity level with priority 1.
constexpr std::array<int32_t, kGmDrumCount> kDrumPriorities = {4, 3, 1, 1, 2, 3, 2, 3, 1, 2, 1};

// Holds the result of one percussion key: the noise period to play and the kDrums id that sounds
// it.
struct DrumKey {
  int32_t period;
  int32_t drumId;
};

// Percussion key to noise period and drum: every key below 35 except 31 and
// every key above 87 is a snare.
constexpr std::array<DrumKey, 128> kDrumKeys = [] {
  // Every key starts as a snare with period 13. The rows below then overwrite the mapped keys
  // 35..87 and key 31.
  std::array<DrumKey, 128> table{};
  for (DrumKey& key : table) key = {13, 129};
  const struct {
    // Unlisted slots are zero-initialized and read as the end of the list. Key 0 therefore can
    // never be mapped here and stays a snare.
    std::array<int, 9> keys;  // 0 ends the list
    DrumKey hit;
  } rows[] = {
      {{35, 36, 86, 87}, {7, 128}},
      {{38, 40}, {13, 129}},
      {{42, 44}, {2, 130}},
      {{46}, {2, 131}},
      {{41, 43}, {24, 132}},
      {{45, 47}, {18, 132}},
      {{48, 50, 60, 62, 63}, {13, 132}},
      {{61, 64, 66}, {17, 132}},
      {{65, 78, 79}, {11, 132}},
      {{49, 52, 55, 57}, {3, 133}},
      {{51, 53, 59}, {4, 134}},
      {{39}, {8, 135}},
      {{31, 37, 75, 85}, {6, 136}},
      {{56}, {12, 137}},
      {{67}, {9, 137}},
      {{68}, {13, 137}},
      {{76, 83}, {8, 137}},
      {{77}, {11, 137}},
      {{80, 81}, {5, 137}},
      {{58}, {3, 138}},
      {{54, 69, 70, 71, 72, 73, 74, 82, 84}, {1, 138}},
  };
  for (const auto& row : rows) {
    for (int key : row.keys) {
      // Skips the zero padding of the fixed nine-slot key lists.
      if (key != 0) table[key] = row.hit;
    }
  }
  return table;
}();

// std::nearbyint follows the current rounding mode. In the default mode, halves go to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
int32_t Rnd(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// Writes the keys that both drum builders share. The id comes from the caller, so DrumPresetJson
// can place a kit drum under any instrument id.
void AddDrumKeys(MusicJson& object, const TGmDrumSpec& drum, int instrumentId) {
  object["id"] = instrumentId;
  object["name"] = drum.name;
  object["type"] = "noise";
  object["noiseMode"] = drum.noiseMode;
  object["volume"] = drum.volume;
}

}  // namespace

// Clamping maps any index out of range to the nearest end. For example, GmProgram(-5) returns
// program 0, and anything above the last index returns the last entry.
const TGmProgram& GmProgram(int program) { return kPrograms[std::clamp(program, 0, kGmProgramCount - 1)]; }
const TTimbre& GmTimbre(int timbre) { return kTimbres[std::clamp(timbre, 0, kGmTimbreCount - 1)]; }
const TTimbreVibrato& GmTimbreVibrato(int timbre) { return kVibrato[std::clamp(timbre, 0, kGmTimbreCount - 1)]; }
const TGmDrumSpec& GmDrum(int index) { return kDrums[std::clamp(index, 0, kGmDrumCount - 1)]; }

std::string_view GmProgramName(int program) { return GmProgram(program).name; }

// Passes modulation peak 0, so only the timbre's own vibrato from kVibrato can appear. The flag
// that reports vibrato is discarded.
MusicJson TonePresetJson(int program, int instrumentId) {
  bool vibrato = false;
  return BuildToneInstrumentJson(program, instrumentId, 0, vibrato);
}

int DrumPresetCount() { return kGmDrumCount; }

std::string_view DrumPresetName(int index) { return GmDrum(index).name; }

// Differs from BuildDrumInstrumentJson: the caller supplies the id, and decay is written in
// milliseconds rather than ticks.
MusicJson DrumPresetJson(int index, int instrumentId) {
  const TGmDrumSpec& drum = GmDrum(index);
  MusicJson object = MusicJson::object();
  AddDrumKeys(object, drum, instrumentId);
  // Each tick is taken as 72 ms. For example, the kick's 2 ticks give decayMs 144, and the crash's
  // 16 give 1152.
  if (drum.decayTicks > 0) object["decayMs"] = drum.decayTicks * 72;
  // The slide keys are written only with a target period, and slideTicks only when it is also
  // positive. In kDrums that holds just for the kick: target 30, 2 ticks.
  if (drum.slideTargetPeriod > 0) {
    object["slideTargetPeriod"] = drum.slideTargetPeriod;
    if (drum.slideTicks > 0) object["slideTicks"] = drum.slideTicks;
  }
  return object;
}

// Fills one tone instrument for a program. A modulation peak of 16 or more replaces the timbre's
// own vibrato depth. The vibrato flag is set to true exactly when vibrato keys were written.
MusicJson BuildToneInstrumentJson(int program, int instrumentId, int modulationPeak, bool& vibrato) {
  const TGmProgram& entry = GmProgram(program);
  // Indexes kTimbres and kVibrato directly with the timbre from kPrograms, which stays inside
  // 0..103. Only the program number itself is clamped, inside GmProgram.
  const TTimbre& timbre = kTimbres[entry.timbre];
  const TTimbreVibrato& own = kVibrato[entry.timbre];
  MusicJson object = MusicJson::object();
  object["id"] = instrumentId;
  object["name"] = entry.name;
  object["type"] = "tone";
  object["wave"] = timbre.wave;
  object["duty"] = timbre.duty;
  object["volume"] = timbre.volume;
  // Envelope keys with value 0 are omitted, so an organ with 0/0/0 writes only its releaseMs.
  if (timbre.attackMs > 0) object["attackMs"] = timbre.attackMs;
  if (timbre.decayMs > 0) object["decayMs"] = timbre.decayMs;
  // Sustain is also written when it is 0 but a decay exists. Marimba (decay 180, sustain 0) gets
  // "sustain": 0, so its note decays to silence.
  if (timbre.sustain > 0 || timbre.decayMs > 0) object["sustain"] = timbre.sustain;
  if (timbre.releaseMs > 0) object["releaseMs"] = timbre.releaseMs;
  vibrato = false;
  // The depth scales the peak from 0..127 onto 0..150. Peak 64 gives 64*150/127 = 75.6, rounded to
  // 76; peak 16 gives 19. Rate and delay keep the timbre's own values unless those are 0, which
  // fall back to 60 and 120. For example, honky-tonk (timbre 23, own delay 0) at peak 64 gets
  // depth 76, rate 70 and delay 120.
  if (modulationPeak >= 16) {
    object["vibratoDepth"] = std::clamp(Rnd(modulationPeak * 150.0 / 127.0), 1, 150);
    object["vibratoRate"] = own.rate != 0 ? own.rate : 60;
    object["vibratoDelay"] = own.delay != 0 ? own.delay : 120;
    vibrato = true;
  } else if (own.depth > 0) {
    object["vibratoDepth"] = own.depth;
    object["vibratoRate"] = own.rate;
    object["vibratoDelay"] = own.delay;
    vibrato = true;
  }
  // Extra PWM or tremolo keys are added whichever vibrato branch ran. For example, String Ensemble
  // 1 (timbre 4) gains pwmDepth 100, pwmRate 25 and pwmDelay 150.
  for (const ExtraModulation& extra : kExtraModulation) {
    if (std::find(extra.timbres.begin(), extra.timbres.end(), entry.timbre) == extra.timbres.end()) continue;
    for (int i = 0; i < 3; i++) object[extra.keys[i]] = extra.values[i];
  }
  return object;
}

// Uses the drum's own id and writes decay as raw ticks, unlike DrumPresetJson.
MusicJson BuildDrumInstrumentJson(const TGmDrumSpec& drum) {
  MusicJson object = MusicJson::object();
  AddDrumKeys(object, drum, drum.id);
  if (drum.decayTicks > 0) object["decayTicks"] = drum.decayTicks;
  if (drum.slideTargetPeriod > 0) {
    object["slideTargetPeriod"] = drum.slideTargetPeriod;
    if (drum.slideTicks > 0) object["slideTicks"] = drum.slideTicks;
  }
  return object;
}

// Turns a percussion note into a noise period, drum id, output level and priority. The key is
// clamped to 0..127 before the kDrumKeys lookup.
TGmDrumHit MapDrumNote(int key, int velocity) {
  const DrumKey hit = kDrumKeys[std::clamp(key, 0, 127)];
  const int entry = hit.drumId - kGmFirstDrumId;
  velocity = std::clamp(velocity, 0, 127);
  int32_t level = 0;
  // Velocity 0, including negative input after clamping, leaves level 0, so the hit is silent.
  if (velocity > 0) {
    const float ratio = static_cast<float>(velocity) / 127.0f;
    // The level follows a curve with exponent 1.7 from 18 up to 255. Velocity 127 gives 237 + 18 =
    // 255. Velocity 64 gives 0.504^1.7 ≈ 0.312, then 237 * 0.312 ≈ 74, plus 18 = 92. Velocity 1
    // still gives 18.
    level = std::clamp(Rnd(237.0f * std::pow(ratio, 1.7f)) + 18, 1, 255);
  }
  // The level is scaled by the drum's percentage with truncating division. For example, velocity
  // 64 on key 42 (closed hat, 42 percent) gives 92*42/100 = 38.
  return {hit.period, hit.drumId, std::clamp(level * kDrumLevels[entry] / 100, 0, 255), kDrumPriorities[entry]};
}

// Combines note velocity, a 0..127 level and the program's timbre volume into one byte, with each
// product rounded to the nearest value by adding 127 before dividing by 255.
int32_t NoteVolume(int velocity, int level, int program) {
  // Velocity 0 gives 1 and velocity 127 gives 255. Velocity out of range is only bounded by this
  // clamp.
  const int32_t amplitude = std::clamp(2 * velocity + 1, 1, 255);
  // Stretches the level from 0..127 to 0..255. Level 100 gives 200.8, which rounds to 201.
  const float scaled = static_cast<float>(std::clamp(level, 0, 127)) * 255.0f / 127.0f;
  const int32_t levelByte = std::clamp(Rnd(scaled), 0, 255);
  const int32_t mixed = std::clamp((amplitude * levelByte + 127) / 255, 0, 255);
  // For example, velocity 100 and level 100 on piano (volume 145) give amplitude 201 and mixed
  // (201*201+127)/255 = 158. The result is (158*145+127)/255 = 90.
  return std::clamp((mixed * GmTimbre(GmProgram(program).timbre).volume + 127) / 255, 0, 255);
}
