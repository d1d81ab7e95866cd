/*
 * Carries out one MIDI import as a chain of steps and returns false at the first failure, which is
 * reported in a message box. The active tab is touched only after the file has converted and the
 * JSON has parsed into an object. Optional hooks are called through Call and skipped when empty. A
 * missing showDialog is the exception: it ends the import.
 */
#include "ide/music/views/midi_import_flow.h"

#include <QFileInfo>

#include <exception>

#include "ide/music/core/song_document.h"
#include "ide/shell/core/prompter.h"

namespace {

// Conversion, parse and apply failures share this caption.
void ImportFailed(const QString& text) {
  GetPrompter().message(MessageKind::Error, QStringLiteral("MIDI import failed"), text);
}

// Invokes a std::function only when it holds a target, forwarding the arguments.
template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

// Only the last suffix is dropped, for example "music/intro.zms" gives "intro".
QString MidiImportTitle(const QString& nodeName) { return QFileInfo(nodeName).completeBaseName(); }

bool RunMidiImport(const TMidiImportSteps& steps) {
  Prompter& prompter = GetPrompter();
  if (!steps.hasActiveTab) {
    prompter.message(MessageKind::Information, QStringLiteral("Import MIDI"),
                     QStringLiteral("Open or create a music file before importing MIDI."));
    return false;
  }
  // The options start from the defaults, with only the volume and loop taken from the tab's own
  // controls.
  TMidiImportOptions options = DefaultMidiImportOptions();
  options.masterVolume = steps.volume;
  options.loop = steps.loop;

  const QString fileName = prompter.openFile(QStringLiteral("Import MIDI into ") + steps.nodeName, steps.folder,
                                             QStringLiteral("MIDI files (*.mid *.midi);;All files (*)"));
  // An empty name means the file dialog was cancelled, and no message is shown.
  if (fileName.isEmpty()) return false;
  TMidiFileOverview overview;
  std::string error;
  if (!AnalyseMidiFile(fileName.toStdString(), overview, error)) {
    prompter.message(MessageKind::Error, QStringLiteral("MIDI analysis failed"), QString::fromStdString(error));
    return false;
  }
  const QString title = MidiImportTitle(steps.nodeName);
  if (!steps.showDialog || !steps.showDialog(fileName, title, overview, options)) return false;

  std::string json, report;
  // When the steps give no converter, ImportMidiFile is used.
  const TMidiImportFunction import = steps.importFile ? steps.importFile : TMidiImportFunction(ImportMidiFile);
  if (!import(fileName.toStdString(), title.toStdString(), options, json, report, error)) {
    ImportFailed(QString::fromStdString(error));
    return false;
  }
  MusicJson song;
  if (!ReadSongJson(json, song, error)) {
    ImportFailed(QString::fromStdString(error));
    return false;
  }
  if (!song.is_object()) {
    ImportFailed(QStringLiteral("Generated music JSON is not an object"));
    return false;
  }

  // The preview is stopped and an undo point is pushed before the song is applied. If applying
  // throws, dropUndo can then restore the earlier state and the import reports failure.
  Call(steps.stopPreviewPlayer);
  Call(steps.pushUndo);
  try {
    Call(steps.applySongJson, song);
  } catch (const std::exception& failure) {
    Call(steps.dropUndo);
    ImportFailed(QString::fromUtf8(failure.what()));
    return false;
  }
  // These steps run only after a successful apply, so a refused song leaves the tab's marks and
  // validation as they were.
  Call(steps.refreshKeyboardInstruments);
  Call(steps.markModified);
  Call(steps.validateAll);
  Call(steps.showValidation, QStringLiteral("MIDI imported"), kMidiImportedColour);
  prompter.message(MessageKind::Information, QStringLiteral("MIDI import complete"), QString::fromStdString(report));
  return true;
}
