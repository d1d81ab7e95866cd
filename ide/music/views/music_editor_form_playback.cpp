// The music editor's transport, notes and keys: the controls show what the
// transport (ide/music/editor_core/music_transport.h) reports.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QToolButton>

#include "ide/icons/icons.h"
#include "ide/music/core/tracker/note_keys.h"
#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/editor_core/editor_keys.h"
#include "ide/music/synth/preview_source.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/music_status_bar.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/virtual_keyboard.h"

namespace {

// Finds the window tab whose tracker state is `state` by comparing addresses, so a report about a
// tab that has since closed gets nullptr and is dropped by the callers.
TMusicEditorTabData* TabOfState(const std::vector<std::unique_ptr<TMusicEditorTabData>>& tabs, const TTrackerTab& state) {
  for (const auto& tab : tabs) {
    if (&tab->Tab == &state) return tab.get();
  }
  return nullptr;
}

}  // namespace

// ---- Preview slot ----

bool TFormMusicEditor::EnsurePreviewDevice() { return transport_.EnsurePreviewDevice(); }

// Formats the rate the preview output runs at, through the shared SampleRateText helper.
QString TFormMusicEditor::SampleRateText() const { return QString::fromStdString(::SampleRateText(GetPreviewSampleRate())); }

void TFormMusicEditor::StopPreviewPlayer() { transport_.StopPreviewPlayer(); }

void TFormMusicEditor::ApplyMuteSolo(TMusicEditorTabData& tab) { transport_.ApplyMuteSolo(tab.Tab); }

void TFormMusicEditor::UpdatePauseButton(bool showPause) {
  QToolButton* pause = Button(QStringLiteral("btnPause"));
  // The text is cleared first so the resume state, shown as an icon only, never keeps the pause
  // glyph.
  pause->setText(QString());
  if (showPause) {
    // The icon is removed for the pause state, which shows its glyph as text only.
    pause->setIcon(QIcon());
    pause->setText(QStringLiteral("❚❚"));
    pause->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pause->setToolTip(QStringLiteral("Pause preview (F6)"));
  } else {
    pause->setIcon(ZorvIcon(QStringLiteral("continue")));
    pause->setToolButtonStyle(Qt::ToolButtonIconOnly);
    pause->setToolTip(QStringLiteral("Resume preview (F6)"));
  }
}

void TFormMusicEditor::PreviewTimerTick() { transport_.Tick(); }

void TFormMusicEditor::CellErrorsChanged(TTrackerTab& state) {
  // Reports for a tab no longer in tabs_ are ignored.
  if (TMusicEditorTabData* tab = TabOfState(tabs_, state)) UpdateValidationLabel(*tab);
}

void TFormMusicEditor::ShowPlayback(TTrackerTab& state, const std::vector<int>& notes, int playRow) {
  TMusicEditorTabData* tab = TabOfState(tabs_, state);
  if (tab == nullptr) return;
  // Cleared first, so the keyboard lights exactly the notes the transport reports as sounding now.
  tab->Keyboard->ClearKeyStates();
  for (int note : notes) tab->Keyboard->SetKeyState(note, true);
  TTrackerGridView* grid = tab->TrackerGrid;
  grid->viewport()->update();
  // A negative play row means no row to follow; the grid is only repainted.
  if (playRow < 0) return;
  // FollowScrollTop works in grid rows, so the header rows are added to the song row; it gives a
  // new top only when the grid has to scroll.
  if (auto top = FollowScrollTop(playRow + kTrackerHeaderRows, grid->TopGridRow(), grid->VisibleRows())) {
    grid->ScrollToTop(*top);
  }
}

// The meters are drawn by the status bar, so a repaint is all it needs.
void TFormMusicEditor::MetersChanged() { statusBar_->update(); }

// ---- Transport ----

void TFormMusicEditor::btnPlayClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) transport_.Play(tab->Tab);
}

void TFormMusicEditor::PlayLoopSelection() {
  if (TMusicEditorTabData* tab = ActiveTabData()) transport_.PlayLoopSelection(tab->Tab);
}

void TFormMusicEditor::btnPauseClick() { transport_.PauseOrResume(); }

void TFormMusicEditor::btnStopClick() { transport_.Stop(); }

void TFormMusicEditor::CopyMsClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const TCopyMs copied = CopyMsOfCursor(tab->Tab);
  // The milliseconds go to the clipboard as plain decimal text, and the result's status text to
  // the status bar.
  QApplication::clipboard()->setText(QString::number(copied.Ms));
  SetStatusText(QString::fromStdString(copied.Status));
}

void TFormMusicEditor::KeyboardWriteButtonClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const std::string status = ToggleStepRecord(tab->Tab);
  // The record button follows the tab's new step-record state before the status is shown.
  UpdateRecordButton();
  SetStatusText(QString::fromStdString(status));
}

// ---- Notes ----

void TFormMusicEditor::KeyboardPlayNote(int note) {
  if (TMusicEditorTabData* tab = ActiveTabData()) PlayOrRecordNote(*tab, note);
}

void TFormMusicEditor::PlayOrRecordNote(TMusicEditorTabData& tab, int note) {
  // With step record on, the note is written first; it still sounds afterwards unless a song holds
  // the output.
  if (tab.Tab.StepRecord) {
    const TStepRecordResult recorded = StepRecordNote(tab.Tab, note, KeyboardInstrumentId(tab), tab.TrackerGrid->IsEditing());
    if (recorded.Written) {
      updateTabCaption(tab);
      UpdateSaveButton();
      UpdateValidationLabel(tab);
      // Only after a write do the caption, Save button, validation text and selection follow.
      showSelection(tab);
    }
    if (recorded.Status) SetStatusText(QString::fromStdString(*recorded.Status));
  }
  // While a song holds the output the keyboard's notes stay silent, though step record above has
  // already written them.
  if (transport_.SongHoldsOutput()) return;
  // A list that lost its choice is built again before the note sounds.
  if (!KeyboardInstrumentId(tab)) RefreshKeyboardInstruments(tab);
  transport_.StrikeNote(tab.Tab, KeyboardInstrumentId(tab), note);
}

void TFormMusicEditor::PreviewInstrument(TMusicEditorTabData* tab, int32_t id, int note, bool bindToTab) {
  transport_.PreviewInstrument(tab != nullptr ? &tab->Tab : nullptr, id, note, bindToTab);
}

void TFormMusicEditor::DialogPreviewNote(const TSongInstrumentSpec& record, int note) {
  if (TMusicEditorTabData* tab = ActiveTabData()) transport_.DialogPreviewNote(tab->Tab, record, note);
}

void TFormMusicEditor::DialogStopPreview() { transport_.DialogStopPreview(); }

// ---- Keys ----

bool TFormMusicEditor::NoteKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
  // noteEntry_ decides whether the key is a note key and remembers a struck note as held; Used can
  // be true without a Strike.
  const TNoteEntry::TPress press = noteEntry_.KeyDown(key, modifiers, tab.TrackerGrid->IsEditing(), autoRepeat);
  if (press.Strike) {
    PlayOrRecordNote(tab, *press.Strike);
    // The key is lit after the note starts and stays lit until NoteKeyUp or ReleaseHeldKeys lets
    // it go.
    tab.Keyboard->SetKeyState(*press.Strike, true);
  }
  return press.Used;
}

bool TFormMusicEditor::NoteKeyUp(TMusicEditorTabData& tab, int key) {
  const std::optional<int> note = noteEntry_.KeyUp(key);
  if (note) tab.Keyboard->SetKeyState(*note, false);
  // A key that held no note is reported unused.
  return note.has_value();
}

void TFormMusicEditor::ReleaseHeldKeys() {
  TMusicEditorTabData* tab = ActiveTabData();
  // The held notes are forgotten even with no active tab; only the active tab's keyboard is unlit.
  for (int note : noteEntry_.ReleaseAll()) {
    if (tab != nullptr) tab->Keyboard->SetKeyState(note, false);
  }
}

TMusicKeyPlace TFormMusicEditor::keyPlace(const TMusicEditorTabData* tab) const {
  TMusicKeyPlace place;
  place.HasTab = tab != nullptr;
  // Without a tab only HasTab is set; the other fields keep their defaults.
  if (tab == nullptr) return place;
  place.GridFocused = tab->TrackerGrid->hasFocus();
  place.GridEditing = tab->TrackerGrid->IsEditing();
  place.NoteCell = CursorInNoteCell(tab->Tab);
  return place;
}

bool TFormMusicEditor::runKey(const TMusicKeyAction& action) {
  TMusicEditorTabData* tab = ActiveTabData();
  switch (action.Command) {
    // None is the only unused case; every other command counts as used even when, with no tab, it
    // did nothing.
    case TMusicKey::None: return false;
    case TMusicKey::Save: btnSaveClick(); break;
    case TMusicKey::Validate: btnValidateClick(); break;
    case TMusicKey::Play: btnPlayClick(); break;
    case TMusicKey::PlayLoopSelection: PlayLoopSelection(); break;
    case TMusicKey::Stop: btnStopClick(); break;
    case TMusicKey::Pause: btnPauseClick(); break;
    case TMusicKey::PianoViewDown: SetPianoView(PianoView() - 1); break;
    case TMusicKey::PianoViewUp: SetPianoView(PianoView() + 1); break;
    case TMusicKey::InputOctaveUp: SetInputOctave(InputOctave() + 1); break;
    case TMusicKey::InputOctaveDown: SetInputOctave(InputOctave() - 1); break;
    case TMusicKey::Undo: Undo(); break;
    case TMusicKey::Redo: Redo(); break;
    case TMusicKey::ToggleLoop:
      if (tab != nullptr) tab->LoopCheck->setChecked(!tab->LoopCheck->isChecked());
      break;
    case TMusicKey::ClearCells: ClearCells(); break;
    case TMusicKey::InsertRow: btnInsertRowClick(); break;
    case TMusicKey::DeleteRows: btnDeleteRowClick(); break;
    case TMusicKey::DuplicateRows: btnDuplicateRowClick(); break;
    case TMusicKey::ToggleMute:
      if (tab != nullptr) ToggleMute(*tab, action.Channel);
      break;
    case TMusicKey::ToggleSolo:
      if (tab != nullptr) ToggleSolo(*tab, action.Channel);
      break;
    case TMusicKey::Transpose: TransposeSelection(action.Amount); break;
    case TMusicKey::Copy: CopyCells(); break;
    case TMusicKey::Paste: PasteCells(); break;
    case TMusicKey::Cut: CutCells(); break;
    case TMusicKey::QuickEmptyNote:
    case TMusicKey::QuickNoteOff:
      if (tab == nullptr) break;
      // The cursor cell gets the empty note or a note-off; the grid refresh and selection follow
      // even when no status text came back.
      if (const TCellEditResult result =
              QuickNoteEdit(tab->Tab, action.Command == TMusicKey::QuickEmptyNote ? "---" : "OFF");
          result.Status) {
        SetStatusText(QString::fromStdString(*result.Status));
      }
      gridEdited(*tab);
      showSelection(*tab);
      break;
  }
  return true;
}

bool TFormMusicEditor::TrackerGridKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers,
                                          bool autoRepeat) {
  // Keys from an inactive tab's grid are not taken; the key table goes first, and note entry gets
  // only the keys it left.
  if (&tab != ActiveTabData()) return false;
  return runKey(GridKeyAction(key, modifiers, keyPlace(&tab))) || NoteKeyDown(tab, key, modifiers, autoRepeat);
}

bool TFormMusicEditor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  return runKey(WindowKeyAction(key, modifiers, keyPlace(ActiveTabData())));
}

bool TFormMusicEditor::IsWindowKey(int key, Qt::KeyboardModifiers modifiers) { return IsMusicWindowKey(key, modifiers); }

bool TFormMusicEditor::FormKeyUp(int key, bool autoRepeat) {
  // Auto-repeated releases are skipped, so a held key does not let its note go while it repeats.
  if (autoRepeat) return false;
  TMusicEditorTabData* tab = ActiveTabData();
  return tab != nullptr && NoteKeyUp(*tab, key);
}

bool TFormMusicEditor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Losing the window lets go of held notes, whose key releases would not arrive here; the event
  // still passes on.
  if (type == QEvent::WindowDeactivate && watched == window()) {
    ReleaseHeldKeys();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys aimed at this window or a control inside it are handled.
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  if (type == QEvent::ShortcutOverride) {
    // The IDE's shortcuts (F5 runs the program) do not take the window's keys.
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key as a KeyPress instead of firing a shortcut;
    // returning false lets that happen.
    if (IsWindowKey(key->key(), key->modifiers())) key->accept();
    return false;
  }
  // A key the focused control ignores reaches its parents through here again;
  // the table only acts on keys it uses, so asking again changes nothing.
  auto* key = static_cast<QKeyEvent*>(event);
  bool used = false;
  // A failing key command leaves used false and ends in guardReport_.
  RunGuarded([&] { used = FormKeyDown(key->key(), key->modifiers()); }, guardReport_);
  if (used) key->accept();
  // True stops delivery to the watched control; unused keys go on to it.
  return used;
}
