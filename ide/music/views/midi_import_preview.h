// TMidiImportPreviewController: the import dialog's Preview and Stop preview
// buttons. It copies the dialog's option controls into the options record,
// converts the file with them and hands the song to the music editor's
// preview output, which plays it as a song (not as an instrument preview, on
// no tab, from row 0). A preview changes the options record even when the
// dialog is cancelled afterwards; the editor only uses it on Import.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <string>

#include "ide/music/core/midi_import.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

// What the preview needs of the music editor.
struct TMidiPreviewHooks {
  // EnsurePreviewDevice: false with the output's error text.
  std::function<bool(std::string& error)> ensureDevice;
  // A new player on the song text, started from row 0 on no tab; false with
  // the text of a song that cannot be played.
  std::function<bool(const std::string& songJson, std::string& error)> playSong;
  // TMusicPreview.Stop and StopPreviewPlayer.
  std::function<void()> stop;
};

// The dialog's option controls the controller reads.
struct TMidiImportControls {
  QComboBox* quantization = nullptr;
  QComboBox* voiceStrategy = nullptr;
  QCheckBox* importDrums = nullptr;
  QCheckBox* applySustain = nullptr;
  QCheckBox* pitchBendAsSlides = nullptr;
  QCheckBox* modulationAsVibrato = nullptr;
  QCheckBox* loop = nullptr;
  QSpinBox* masterVolume = nullptr;
  std::array<QComboBox*, kMidiChannels> targets{};
};

class TMidiImportPreviewController {
 public:
  TMidiImportPreviewController(TMidiPreviewHooks hooks, QString fileName, QString title,
                               TMidiImportOptions& options, const TMidiImportControls& controls);
  ~TMidiImportPreviewController();
  TMidiImportPreviewController(const TMidiImportPreviewController&) = delete;
  TMidiImportPreviewController& operator=(const TMidiImportPreviewController&) = delete;

  // The controls into the options record (0 for a list without selection).
  void ReadControls();
  // Converts with the controls' options and plays the song; a failure is
  // shown in the "MIDI preview failed" box.
  void Preview();
  void StopPreview();

 private:
  TMidiPreviewHooks hooks_;
  QString fileName_;
  QString title_;
  TMidiImportOptions& options_;
  TMidiImportControls controls_;
};
