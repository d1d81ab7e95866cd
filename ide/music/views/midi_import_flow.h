// The music editor's "MIDI" button: ask for a file, analyse it, show the
// import dialog, convert, and load the song into the active tab as one
// undoable change. The editor hands in its tab's state and its operations;
// nothing in the tab changes before the song converted and parsed, and every
// failure is shown in a box (also a generated text that is no JSON object, or
// a song the tab cannot take) instead of leaving the handler as an exception.
#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <string>

#include "ide/music/core/midi_file.h"
#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_text.h"

using TMidiImportFunction = std::function<bool(const std::string& fileName, const std::string& title,
                                               const TMidiImportOptions& options, std::string& json,
                                               std::string& report, std::string& error)>;

struct TMidiImportSteps {
  bool hasActiveTab = false;
  QString nodeName;     // the active tab's node name
  QString folder;       // where the file dialog opens
  int32_t volume = 185;  // the tab's Volume control
  bool loop = true;     // the tab's Loop song box

  // ShowMidiImportDialog: true on Import, the options as the dialog left them.
  std::function<bool(const QString& fileName, const QString& title, const TMidiFileOverview& overview,
                     TMidiImportOptions& options)>
      showDialog;
  // ImportMidiFile when empty.
  TMidiImportFunction importFile;

  std::function<void()> stopPreviewPlayer;
  std::function<void()> pushUndo;
  // Replaces the tab's song; may throw on a song it cannot convert.
  std::function<void(const MusicJson& song)> applySongJson;
  // Puts back the state before an import whose song was refused.
  std::function<void()> dropUndo;
  std::function<void()> refreshKeyboardInstruments;
  std::function<void()> markModified;
  std::function<void()> validateAll;
  // lblValidation's text and colour.
  std::function<void(const QString& text, QRgb colour)> showValidation;
};

constexpr QRgb kMidiImportedColour = 0xFF8AD66B;

// btnImportMidiClick's steps; true when the song was loaded into the tab.
bool RunMidiImport(const TMidiImportSteps& steps);

// The import title: the node name without folder and extension.
QString MidiImportTitle(const QString& nodeName);
