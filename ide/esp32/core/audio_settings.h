// The audio page's rules over Esp32Settings and the configuration's audio
// object, members in the order written:
//   member         written from              read default  page default
//   enable         enable box                false         off
//   backend        list text, trimmed, lower "null"        "null"
//   sample_rate    list text, fallback 22050 22050         "22050"
//   block_frames   edit, fallback 256        256           "512"
//   i2s_port       edit, fallback 0          0             "0"
//   mclk bclk ws dout din buzzer_pin  edits, fallback -1   -1  "-1"
//   mclk_multiple  edit, fallback 256        256           "256"
//   stereo         stereo box                true          on
//   task_core      list text, trimmed        "opposite"    "opposite"
//   task_priority  edit, fallback 5          5             "5"
//   task_stack     edit, fallback 6144       6144          "6144"
// The audio edits read "0x..." as hexadecimal (settings_numbers.h).
#pragma once

#include <QStringList>

#include "ide/esp32/core/esp32_settings.h"
#include "ide/shell/core/json_text.h"

const QStringList& AudioBackendTexts();     // "null", "i2s", "buzzer"
const QStringList& AudioSampleRateTexts();  // "22050", "44100"
const QStringList& AudioTaskCoreTexts();    // "opposite", "0", "1"

void ApplyAudioDefaults(Esp32Settings& settings);
// The defaults first; then, for an object, each member with its read
// default (sample_rate 44100 selects "44100", any other value "22050").
// nullptr: the defaults only.
void LoadAudioFromJSON(Esp32Settings& settings, const OrderedJson* audio);
OrderedJson BuildAudioJSON(const Esp32Settings& settings);

// Which audio controls are enabled (nothing is hidden): the backend and rate
// lists and the frames edit when audio is on; the stereo box, the I2S edits
// and the render-task controls with the i2s backend; the buzzer pin with the
// buzzer backend (backends compared ignoring case).
struct AudioEnabledControls {
  bool backend = false;
  bool sampleRate = false;
  bool blockFrames = false;
  bool stereo = false;
  bool i2sPins = false;    // port, MCLK, BCLK, WS, DOUT, DIN, MCLK multiple
  bool renderTask = false; // core, priority, stack
  bool buzzerPin = false;
  bool operator==(const AudioEnabledControls&) const = default;
};
AudioEnabledControls UpdateAudioControls(const Esp32Settings& settings);
