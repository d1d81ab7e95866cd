// The music editor's two dialogs: the instrument dialog behind the Edit
// button, and the MIDI import behind the MIDI button with its preview through
// the window's preview slot.
#include <QCheckBox>
#include <QFileInfo>
#include <QSpinBox>

#include <exception>
#include <string>

#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/song_def.h"
#include "ide/music/views/instrument_dialog.h"
#include "ide/music/views/midi_import_dialog.h"
#include "ide/music/views/midi_import_flow.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/shell/core/prompter.h"

void TFormMusicEditor::InstallDialogs() {
  SetInstrumentDialog([](QWidget* owner, TSongInstrumentSpec& record, QString& name, NoteStartCallback noteStart,
                         NoteStopCallback noteStop) {
    return EditInstrumentDialog(owner, record, name, std::move(noteStart), std::move(noteStop));
  });
  SetMidiImportCommand([this] { ImportMidi(); });
}

bool TFormMusicEditor::ShowMidiImportDialog(const QString& fileName, const QString& title,
                                            const TMidiFileOverview& overview, TMidiImportOptions& options) {
  TMidiPreviewHooks hooks;
  hooks.ensureDevice = [this](std::string& error) {
    if (EnsurePreviewDevice()) return true;
    error = transport_.Slot().Output().LastError();
    return false;
  };
  // A song of no tab from row 0, not an instrument preview; SongDefFromJson's
  // refusal reaches the controller's error box.
  hooks.playSong = [this](const std::string& json, std::string&) {
    transport_.PlayTrial(SongDefFromJson(json));
    return true;
  };
  hooks.stop = [this] { StopPreviewPlayer(); };
  return TMidiImportDialog::Execute(this, fileName, title, overview, options, std::move(hooks));
}

void TFormMusicEditor::ImportMidi() {
  TMidiImportSteps steps;
  TMusicEditorTabData* tab = ActiveTabData();
  steps.hasActiveTab = tab != nullptr;
  if (tab != nullptr) {
    steps.nodeName = tab->Document.Name();
    steps.folder = QFileInfo(tab->Document.FilePath()).absolutePath();
    steps.volume = tab->VolumeEdit->value();
    steps.loop = tab->LoopCheck->isChecked();
    steps.showDialog = [this](const QString& fileName, const QString& title, const TMidiFileOverview& overview,
                              TMidiImportOptions& options) {
      return ShowMidiImportDialog(fileName, title, overview, options);
    };
    steps.stopPreviewPlayer = [this] { StopPreviewPlayer(); };
    steps.pushUndo = [tab] { PushUndo(tab->Tab); };
    steps.applySongJson = [this, tab](const MusicJson& song) { ApplySongJson(*tab, song); };
    // The state before the refused song is put back; the history and the
    // tab's Modified flag stay as they were.
    steps.dropUndo = [this, tab] {
      RevertToLastState(tab->Tab);
      SyncTab(*tab);
      RefreshKeyboardInstruments(*tab);
      ValidateAll(*tab);
    };
    steps.refreshKeyboardInstruments = [this, tab] { RefreshKeyboardInstruments(*tab); };
    steps.markModified = [this, tab] { MarkModified(*tab); };
    steps.validateAll = [this, tab] { ValidateAll(*tab); };
    steps.showValidation = [this](const QString& text, QRgb colour) { SetValidationText(text, colour & 0xFFFFFFu); };
  }
  try {
    RunMidiImport(steps);
  } catch (const std::exception& failure) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("MIDI import failed"), QString::fromUtf8(failure.what()));
  }
}
