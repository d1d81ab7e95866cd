/*
 * Maps the audio page's settings to and from the configuration's audio object. Two tables of
 * numeric edits are walked by ApplyAudioDefaults, LoadAudioFromJSON and BuildAudioJSON alike, so
 * one table row sets the default, the reading and the writing together. LoadAudioFromJSON first
 * resets to the page defaults, so a member it does not read keeps its default. UpdateAudioControls
 * works out which controls are enabled from the enable box and the backend text.
 */
#include "ide/esp32/core/audio_settings.h"

#include <array>

#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/settings_numbers.h"

namespace {

// One numeric edit: its JSON key, a member pointer into Esp32Settings, a fallback for reading and
// writing, and a separate value used when the page is reset.
struct AudioEdit {
  const char* key;
  QString Esp32Settings::*edit;
  int32_t fallback;     // written for a text that is no number, and read for an absent member
  int32_t pageDefault;  // the page's default
};

// The numeric edits; written and read in the order of BuildAudioJSON between
// sample_rate and stereo.
constexpr std::array<AudioEdit, 9> kNumberEdits{{
    {"block_frames", &Esp32Settings::audioBlockFrames, 256, 512},
    {"i2s_port", &Esp32Settings::audioI2sPort, 0, 0},
    {"mclk", &Esp32Settings::audioMclk, -1, -1},
    {"bclk", &Esp32Settings::audioBclk, -1, -1},
    {"ws", &Esp32Settings::audioWs, -1, -1},
    {"dout", &Esp32Settings::audioDout, -1, -1},
    {"din", &Esp32Settings::audioDin, -1, -1},
    {"buzzer_pin", &Esp32Settings::audioBuzzerPin, -1, -1},
    {"mclk_multiple", &Esp32Settings::audioMclkMultiple, 256, 256},
}};

struct TaskEdit {
  const char* key;
  QString Esp32Settings::*edit;
  int32_t fallback;
};
// Task values use one number as page default, read default and write fallback.
constexpr std::array<TaskEdit, 2> kTaskEdits{{
    {"task_priority", &Esp32Settings::audioTaskPriority, 5},
    {"task_stack", &Esp32Settings::audioTaskStack, 6144},
}};

// The backend text is compared ignoring ASCII case, so "I2S" counts as the i2s backend.
bool backendIs(const Esp32Settings& settings, const char* name) {
  return SameTextIgnoringAsciiCase(settings.audioBackend.text(), QLatin1String(name));
}

}  // namespace

// Static local lists are built on the first call, and the returned references stay valid for the
// life of the program.
const QStringList& AudioBackendTexts() {
  static const QStringList texts{QStringLiteral("null"), QStringLiteral("i2s"), QStringLiteral("buzzer")};
  return texts;
}

const QStringList& AudioSampleRateTexts() {
  static const QStringList texts{QStringLiteral("22050"), QStringLiteral("44100")};
  return texts;
}

const QStringList& AudioTaskCoreTexts() {
  static const QStringList texts{QStringLiteral("opposite"), QStringLiteral("0"), QStringLiteral("1")};
  return texts;
}

void ApplyAudioDefaults(Esp32Settings& settings) {
  settings.audioEnable = false;
  settings.audioBackend.setText(QStringLiteral("null"));
  settings.audioSampleRate.setText(QStringLiteral("22050"));
  // `settings.*edit.edit` parses as settings.*(edit.edit). Only block_frames has a page default
  // different from its fallback: "512" here, 256 when the member is absent on reading.
  for (const AudioEdit& edit : kNumberEdits) settings.*edit.edit = QString::number(edit.pageDefault);
  settings.audioStereo = true;
  settings.audioTaskCore.setText(QStringLiteral("opposite"));
  for (const TaskEdit& edit : kTaskEdits) settings.*edit.edit = QString::number(edit.fallback);
}

void LoadAudioFromJSON(Esp32Settings& settings, const OrderedJson* audio) {
  ApplyAudioDefaults(settings);
  // nullptr or a non-object leaves only the defaults.
  if (audio == nullptr || !audio->is_object()) return;
  settings.audioEnable = JsonBool(*audio, "enable", false);
  settings.audioBackend.setText(JsonText(*audio, "backend", QStringLiteral("null")));
  // Only exactly 44100 selects that entry; any other number, 48000 for example, becomes "22050".
  settings.audioSampleRate.setText(JsonInt(*audio, "sample_rate", 22050) == 44100 ? QStringLiteral("44100")
                                                                                   : QStringLiteral("22050"));
  // An empty object therefore gives block_frames "256", not the page's "512".
  for (const AudioEdit& edit : kNumberEdits) settings.*edit.edit = QString::number(JsonInt(*audio, edit.key, edit.fallback));
  settings.audioStereo = JsonBool(*audio, "stereo", true);
  settings.audioTaskCore.setText(JsonText(*audio, "task_core", QStringLiteral("opposite")));
  for (const TaskEdit& edit : kTaskEdits) settings.*edit.edit = QString::number(JsonInt(*audio, edit.key, edit.fallback));
}

OrderedJson BuildAudioJSON(const Esp32Settings& settings) {
  OrderedJson audio = OrderedJson::object();
  audio["enable"] = settings.audioEnable;
  // The backend is trimmed and lowercased, so "I2S " is written as "i2s"; task_core is only
  // trimmed.
  audio["backend"] = TrimControls(settings.audioBackend.text()).toLower().toStdString();
  // The sample rate list text is parsed like the edits, and unreadable text writes 22050.
  audio["sample_rate"] = ReadAudioNumberText(settings.audioSampleRate.text(), 22050);
  for (const AudioEdit& edit : kNumberEdits) audio[edit.key] = ReadAudioNumberText(settings.*edit.edit, edit.fallback);
  audio["stereo"] = settings.audioStereo;
  audio["task_core"] = TrimControls(settings.audioTaskCore.text()).toStdString();
  for (const TaskEdit& edit : kTaskEdits) audio[edit.key] = ReadAudioNumberText(settings.*edit.edit, edit.fallback);
  return audio;
}

AudioEnabledControls UpdateAudioControls(const Esp32Settings& settings) {
  AudioEnabledControls enabled;
  const bool on = settings.audioEnable;
  // i2s and buzzer both require audio to be on; with audio off, every control is disabled whatever
  // the backend.
  const bool i2s = on && backendIs(settings, "i2s");
  enabled.backend = enabled.sampleRate = enabled.blockFrames = on;
  enabled.stereo = enabled.i2sPins = enabled.renderTask = i2s;
  enabled.buzzerPin = on && backendIs(settings, "buzzer");
  return enabled;
}
