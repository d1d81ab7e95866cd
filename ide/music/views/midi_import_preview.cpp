/*
 * Runs the import dialog's preview. Preview reads the controls into the shared options record,
 * converts the file, makes sure an output device exists, then stops any running preview and starts
 * the new song. Each failure, whether returned or thrown, ends in the same error box. A missing
 * ensureDevice hook counts as success, and a missing playSong hook means nothing plays.
 */
#include "ide/music/views/midi_import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <algorithm>
#include <exception>

#include "ide/shell/core/prompter.h"

namespace {

// A list with no selection reports -1, which becomes 0.
int Selection(const QComboBox* list) { return std::max(0, list->currentIndex()); }

void PreviewFailed(const std::string& text) {
  GetPrompter().message(MessageKind::Error, QStringLiteral("MIDI preview failed"), QString::fromStdString(text));
}

}  // namespace

TMidiImportPreviewController::TMidiImportPreviewController(TMidiPreviewHooks hooks, QString fileName, QString title,
                                                           TMidiImportOptions& options,
                                                           const TMidiImportControls& controls)
    : hooks_(std::move(hooks)),
      fileName_(std::move(fileName)),
      title_(std::move(title)),
      options_(options),
      controls_(controls) {}

TMidiImportPreviewController::~TMidiImportPreviewController() = default;

// Every option is overwritten, including those the dialog shows but the caller set, such as loop
// and master volume.
void TMidiImportPreviewController::ReadControls() {
  options_.quantization = static_cast<TMidiQuantization>(Selection(controls_.quantization));
  options_.voiceStrategy = static_cast<TMidiVoiceStrategy>(Selection(controls_.voiceStrategy));
  options_.importDrums = controls_.importDrums->isChecked();
  options_.applySustain = controls_.applySustain->isChecked();
  options_.pitchBendAsSlides = controls_.pitchBendAsSlides->isChecked();
  options_.modulationAsVibrato = controls_.modulationAsVibrato->isChecked();
  options_.loop = controls_.loop->isChecked();
  options_.masterVolume = controls_.masterVolume->value();
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    options_.channelTargets[channel] = static_cast<TMidiChannelTarget>(Selection(controls_.targets[channel]));
  }
}

void TMidiImportPreviewController::Preview() {
  try {
    ReadControls();
    std::string json, report, error;
    // The conversion runs before the stop, so a file that fails to convert leaves the current
    // preview playing.
    if (!ImportMidiFile(fileName_.toStdString(), title_.toStdString(), options_, json, report, error)) {
      PreviewFailed(error);
      return;
    }
    if (hooks_.ensureDevice && !hooks_.ensureDevice(error)) {
      PreviewFailed(error);
      return;
    }
    // The old preview stops only once a device is ready and the new song is in hand.
    StopPreview();
    if (hooks_.playSong && !hooks_.playSong(json, error)) PreviewFailed(error);
  } catch (const std::exception& failure) {
    // Exceptions from reading, converting or the hooks are all reported here rather than leaving
    // the button slot.
    PreviewFailed(failure.what());
  }
}

void TMidiImportPreviewController::StopPreview() {
  if (hooks_.stop) hooks_.stop();
}
