// The music editor ("FormMusicEditor", caption "Music Editor"): one tab per
// open music node, each a TMusicEditorTabData with its song settings, tracker
// grid, instruments panel and virtual keyboard; a toolbar, the status bar
// (status text, five channel meters, validation text) and the one preview
// player of the window.
//
// Every editing rule lives in ide/music/core/tracker, the open songs and
// their files in ide/music/editor_core (TMusicDocuments, on the shell's
// document model: reading, saving, renaming, closing and the Save / Discard /
// Cancel round), the preview player and its transport there too
// (TMusicTransport: what plays, pause, stop, the display timer, mute and
// solo); this window mirrors a tab's widget-free state into its controls,
// shows what the transport reports and routes input to those rules. Every
// dialog goes through the Prompter; the preview timer's handler
// (PreviewTimerTick) may be called directly. Closing the dock only hides it: tabs, undo history and a running
// preview survive. No slot lets an exception out (RunGuarded): a failure
// becomes the validation text or a box.
//
// The instrument dialog and the MIDI import are supplied from outside
// (SetInstrumentDialog, SetMidiImportCommand); while either is missing its
// button is disabled and says so.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/views/music_editor_tab.h"
#include "ide/music/core/tracker/note_keys.h"
#include "ide/music/editor_core/editor_keys.h"
#include "ide/music/editor_core/music_transport.h"
#include "ide/music/editor_core/song_documents.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/tool_ports.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TMusicPreview;
class TMusicStatusBar;
struct TMidiFileOverview;
struct TMidiImportOptions;
class TProjectManager;

// The keyboard under the grid is this high; it shows by itself while the
// grid keeps this many whole rows above it.
inline constexpr int kKeyboardPanelHeight = 84;
inline constexpr int kTrackerRowsKept = 8;

class TFormMusicEditor : public QWidget,
                         public DocumentEditorPort,
                         private TSongDocumentObserver,
                         private TMusicTransportView {
  Q_OBJECT

 public:
  // The explorer while it exists (for the New button); may give null.
  using ExplorerLookup = std::function<ExplorerPort*()>;
  // The sample rate of the project's active device profile (22050 or 44100).
  using SampleRateSource = std::function<int()>;
  // The instrument dialog: owner, record and name (edited on OK), the
  // note-start and note-stop callbacks; true on OK.
  using NoteStartCallback = std::function<void(const TSongInstrumentSpec& record, int note)>;
  using NoteStopCallback = std::function<void()>;
  using InstrumentDialog = std::function<bool(QWidget* owner, TSongInstrumentSpec& record, QString& name,
                                              NoteStartCallback noteStart, NoteStopCallback noteStop)>;

  // `output` is the preview output (MusicPreview() in the IDE).
  TFormMusicEditor(TProjectManager& project, ExplorerLookup explorer, SampleRateSource sampleRate,
                   TMusicPreview& output, QWidget* parent = nullptr);
  ~TFormMusicEditor() override;

  // ---- Node operations (the shell's calls) ----
  bool IsMusicNodeOpen(int32_t nodeId) const;
  void ActivateMusicNode(int32_t nodeId);
  void OpenMusicNode(int32_t nodeId);
  void RenameMusicNode(int32_t nodeId);
  // Closes the node's tab, asking Save / No / Cancel when modified; false when it stays.
  bool CloseMusicNode(int32_t nodeId);
  // Saves every modified tab (a tab whose file failed to load is left alone
  // and reported); false when one was not written. Closing the project asks
  // through QueryCloseAll and then closes every tab (CloseAllDocuments).
  bool SaveAllModified();
  // Writes the tab to its file; false when the write failed (reported) or
  // the user declined to replace a file that failed to load.
  bool SaveMusicTab(TMusicEditorTabData& tab);

  // DocumentEditorPort.
  void OpenDocument(int32_t nodeId) override { OpenMusicNode(nodeId); }
  bool IsDocumentOpen(int32_t nodeId) const override { return IsMusicNodeOpen(nodeId); }
  void ActivateDocument(int32_t nodeId) override { ActivateMusicNode(nodeId); }
  void RenameDocument(int32_t nodeId) override { RenameMusicNode(nodeId); }
  void CloseDocument(int32_t nodeId) override;
  void CloseAllDocuments() override;
  bool SaveDocument(int32_t nodeId) override;
  bool SaveAllDocuments() override { return SaveAllModified(); }
  QString DocumentNewLinkTarget(int32_t nodeId) const override { return documents_.NewLinkTarget(nodeId); }
  bool QueryCloseAll() override;
  bool HasUnsavedChanges() const override;

  // ---- Toolbar ----
  void btnNewMusicClick();
  void btnImportMidiClick();
  void btnValidateClick();
  void btnSaveClick();
  void btnCloseMusicTabClick();
  void btnPlayClick();
  void PlayLoopSelection();
  void btnPauseClick();
  void btnStopClick();
  void KeyboardWriteButtonClick();
  void btnInsertRowClick();
  void btnDeleteRowClick();
  void btnDuplicateRowClick();
  void btnTransposeUpClick() { TransposeSelection(1); }
  void btnTransposeDownClick() { TransposeSelection(-1); }
  void btnOctaveUpClick() { TransposeSelection(12); }
  void btnOctaveDownClick() { TransposeSelection(-12); }
  void CopyMsClick();

  // ---- The tabs ----
  // The open songs, one per tab.
  TMusicDocuments& Documents() { return documents_; }
  TMusicEditorTabData* ActiveTabData() const;
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  TMusicEditorTabData* TabAt(int index) const;
  TMusicEditorTabData* TabOfNode(int32_t nodeId) const;

  // Unless the tab is Updating: marks it modified, refreshes its caption and
  // the Save button and (unless Restoring) takes one undo snapshot.
  void MarkModified(TMusicEditorTabData& tab);
  // Rebuilds the cell errors and the validation text.
  void ValidateAll(TMusicEditorTabData& tab);
  // Replaces the tab's song with a document (a MIDI import); the grids,
  // settings and keyboard list follow. Not marked modified here.
  void ApplySongJson(TMusicEditorTabData& tab, const MusicJson& song);
  void RefreshKeyboardInstruments(TMusicEditorTabData& tab);
  // The controls show the tab's state again (after a whole-tab change).
  void SyncTab(TMusicEditorTabData& tab);

  void Undo();
  void Redo();
  void TransposeSelection(int delta);
  void CopyCells();
  void CutCells();
  void PasteCells();
  void ClearCells();

  void UpdateStatus();
  void UpdateValidationLabel(TMusicEditorTabData& tab);
  void UpdateSaveButton();
  void UpdateRecordButton();
  void ToggleMute(TMusicEditorTabData& tab, int channel);
  void ToggleSolo(TMusicEditorTabData& tab, int channel);
  void SetInputOctave(int octave);
  int InputOctave() const { return noteEntry_.InputOctave(); }
  void RefreshKeyLabels();

  // ---- Instruments panel ----
  void AddInstrument();
  void DuplicateInstrument();
  void DeleteInstrument();
  void EditInstrument();
  // The instrument row's record and back (the Id cell is not written).
  TSongInstrumentSpec ReadInstrumentRow(const TMusicEditorTabData& tab, int gridRow) const;
  void WriteInstrumentRow(TMusicEditorTabData& tab, int gridRow, const TSongInstrumentSpec& record,
                          const QString& name);
  std::optional<int32_t> KeyboardInstrumentId(const TMusicEditorTabData& tab) const;
  // Plays one note of a grid instrument (note -1: its default note).
  void PreviewInstrument(TMusicEditorTabData* tab, int32_t id, int note, bool bindToTab);
  void SetInstrumentDialog(InstrumentDialog dialog);
  void SetMidiImportCommand(std::function<void()> command);

  // ---- The dialogs of this build (music_editor_form_dialogs.cpp) ----
  // Sets the instrument dialog and the MIDI import as the two commands above.
  void InstallDialogs();
  // The MIDI button's import into the active tab.
  void ImportMidi();
  // The import dialog over this window; true on Import, the options then as the dialog left them.
  bool ShowMidiImportDialog(const QString& fileName, const QString& title, const TMidiFileOverview& overview,
                            TMidiImportOptions& options);

  // ---- Preview slot (the transport's) ----
  // Opens the output at the project's rate; false with the device's error.
  bool EnsurePreviewDevice();
  QString SampleRateText() const;
  TPreviewSlot& PreviewSlot() { return transport_.Slot(); }
  void StopPreviewPlayer();
  void PreviewTimerTick();
  QTimer& PreviewTimer() { return transport_.PreviewTimer(); }
  void ApplyMuteSolo(TMusicEditorTabData& tab);
  void UpdatePauseButton(bool showPause) override;
  // The instrument dialog's previews.
  void DialogPreviewNote(const TSongInstrumentSpec& record, int note);
  void DialogStopPreview();

  // ---- Keys and notes ----
  // The window's key table; true when the key was used.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  bool FormKeyUp(int key, bool autoRepeat = false);
  // Keys of the window's table and the grid's: shortcuts elsewhere in the IDE
  // do not take them while the window has the focus.
  static bool IsWindowKey(int key, Qt::KeyboardModifiers modifiers);
  // The tracker grid's own keys (copy, paste, quick notes, note entry).
  bool TrackerGridKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
  bool NoteKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
  bool NoteKeyUp(TMusicEditorTabData& tab, int key);
  void PlayOrRecordNote(TMusicEditorTabData& tab, int note);
  void KeyboardPlayNote(int note);
  // Notes held by computer keys are let go (the window lost the focus).
  void ReleaseHeldKeys();
  void SetPianoView(int value);
  int PianoView() const;

  // ---- What the status bar shows ----
  QString StatusText() const { return statusText_; }
  QString ValidationText() const { return validationText_; }
  unsigned ValidationColor() const { return validationColor_; }
  void SetStatusText(const QString& text);
  void SetValidationText(const QString& text, unsigned color) override;

  // Controls the tests reach.
  QTabWidget* Pages() const { return pageControl_; }
  QToolButton* Button(const QString& objectName) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  TMusicEditorTabData& createTab(TSongDocument& document);
  // The song settings, the instruments and the help: a column that scrolls.
  QWidget* buildSidePanel(TMusicEditorTabData& tab);
  QWidget* buildInstrumentsPanel(TMusicEditorTabData& tab, QWidget* parent);
  QWidget* buildKeyboardPanel(TMusicEditorTabData& tab, QWidget* parent);
  // The side panel's and the keyboard's switches, beside the song tabs.
  QWidget* buildPanelToggles(QWidget* parent);
  // The keyboard shows as the user chose, else while the grid keeps
  // kTrackerRowsKept whole rows above it.
  void fitKeyboard(TMusicEditorTabData& tab);
  void connectGrid(TMusicEditorTabData& tab);
  void removeTab(TMusicEditorTabData& tab);
  void activate(TMusicEditorTabData& tab);
  void updateTabCaption(TMusicEditorTabData& tab);
  void settingChanged(TMusicEditorTabData& tab);
  void PageControlChange();
  void gridEdited(TMusicEditorTabData& tab);
  void afterRowCommand(TMusicEditorTabData& tab, const std::optional<std::string>& status);
  void showSelection(TMusicEditorTabData& tab);
  void gridMouseRows(TMusicEditorTabData& tab, int gridRow, bool shift, bool doubleClick);
  std::optional<int> selectedInstrumentRow(const TMusicEditorTabData& tab) const;
  // The instrument grid and the keyboard list follow a change; the status says the result's text.
  void afterInstrumentCommand(TMusicEditorTabData& tab, const TInstrumentCommandResult& result);
  // Where a key lands, for the key tables (editor_keys.h).
  TMusicKeyPlace keyPlace(const TMusicEditorTabData* tab) const;
  // Runs a key table's command; false for none.
  bool runKey(const TMusicKeyAction& action);
  // A saved song's caption and Save button follow (whatever saved it).
  void DocumentSaved(TSongDocument& document) override;
  // TMusicTransportView: a tab's grid and keyboard, the status bar.
  void CellErrorsChanged(TTrackerTab& state) override;
  void ShowPlayback(TTrackerTab& state, const std::vector<int>& notes, int playRow) override;
  void MetersChanged() override;

  ExplorerLookup explorer_;
  // A slot's failure becomes the validation text.
  ErrorReport guardReport_;
  TMusicDocuments documents_;
  std::vector<std::unique_ptr<TMusicEditorTabData>> tabs_;
  // After the tabs: it goes first and forgets the playing tab.
  TMusicTransport transport_;
  InstrumentDialog instrumentDialog_;
  std::function<void()> midiImport_;
  TNoteEntry noteEntry_;
  QString statusText_ = QStringLiteral("Ready");
  QString validationText_;
  unsigned validationColor_ = 0x8AD66B;

  QTabWidget* pageControl_ = nullptr;
  QSpinBox* octaveEdit_ = nullptr;
  QToolButton* sidePanelToggle_ = nullptr;
  QToolButton* keyboardToggle_ = nullptr;
  bool sidePanelShown_ = true;
  // Shown or hidden by the user; none: as the room allows.
  std::optional<bool> keyboardChoice_;
  TMusicStatusBar* statusBar_ = nullptr;
};
