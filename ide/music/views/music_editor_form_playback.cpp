// The music editor's preview slot, transport, display timer and keys.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "ide/icons/icons.h"
#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/note_keys.h"
#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_timing.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/instrument_preview_song.h"
#include "ide/music/synth/preview_source.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/music_status_bar.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/virtual_keyboard.h"

namespace {

void PrepareSong(TZmuPlayer& player, int first, int last) {
  if (last >= first && last > 0) player.SetLoopRange(first, last);
  if (first >= 1) player.SetStartRow(first);
}

void PreparePreview(TZmuPlayer& player, int, int) { player.EnterPreviewMode(); }

// The player instrument the instrument dialog's record stands for.
TSongInstrument DialogInstrument(const TSongInstrumentSpec& record) {
  TSongInstrument instrument = InitInstrumentSpec();
  instrument.Kind = record.Kind;
  instrument.Volume = record.Volume;
  instrument.Duty = record.Duty;
  instrument.AttackMs = record.AttackMs;
  instrument.DecayMs = record.DecayMs;
  instrument.Sustain = record.Sustain;
  instrument.ReleaseMs = record.ReleaseMs;
  instrument.TremoloDepth = record.TremoloDepth;
  instrument.TremoloRate = record.TremoloRate;
  instrument.TremoloDelay = record.TremoloDelay;
  if (record.Kind == skNoise) {
    instrument.NoiseMode = record.NoiseMode;
    instrument.SlideTargetPeriod = record.SlideTargetPeriod;
    instrument.SlideTicks = record.SlideTicks;
  } else {
    instrument.Wave = record.Wave;
    instrument.VibratoDepth = record.VibratoDepth;
    instrument.VibratoRate = record.VibratoRate;
    instrument.VibratoDelay = record.VibratoDelay;
    instrument.PwmDepth = record.PwmDepth;
    instrument.PwmRate = record.PwmRate;
    instrument.PwmDelay = record.PwmDelay;
  }
  return instrument;
}

}  // namespace

// ---- Preview slot ----

bool TFormMusicEditor::EnsurePreviewDevice() {
  SetPreviewSampleRate(sampleRate_ ? sampleRate_() : kPreviewDefaultRate);
  return output_.OpenDevice();
}

QString TFormMusicEditor::SampleRateText() const { return QString::fromStdString(::SampleRateText(GetPreviewSampleRate())); }

void TFormMusicEditor::StopPreviewPlayer() {
  previewTimer_.stop();
  if (TMusicEditorTabData* tab = slot_.Empty()) {
    tab->TrackerGrid->viewport()->update();
    tab->Keyboard->ClearKeyStates();
  }
  statusBar_->update();
}

void TFormMusicEditor::ApplyMuteSolo(TMusicEditorTabData& tab) {
  TZmuPlayer* player = slot_.Player();
  if (player == nullptr || !slot_.IsPlayingTab(&tab)) return;
  for (int channel = 0; channel < kTrackerChannels; channel++) {
    player->SetVoiceMute(channel, tab.Tab.Muted[static_cast<size_t>(channel)]);
    player->SetVoiceSolo(channel, tab.Tab.Soloed[static_cast<size_t>(channel)]);
  }
}

void TFormMusicEditor::UpdatePauseButton(bool showPause) {
  QToolButton* pause = Button(QStringLiteral("btnPause"));
  pause->setText(QString());
  if (showPause) {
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

void TFormMusicEditor::PreviewTimerTick() {
  output_.CollectRetired();
  TZmuPlayer* player = slot_.Player();
  const bool playing = player != nullptr && output_.IsPlaying();
  auto& levels = slot_.Levels();
  if (playing && output_.IsPaused()) {
    levels.fill(0);
  } else if (playing) {
    slot_.SetPlayRow(player->GetPlayingRow());
    for (int channel = 0; channel < kPlayerVoices; channel++) {
      levels[static_cast<size_t>(channel)] = NextMeterLevel(levels[static_cast<size_t>(channel)], player->GetVoiceLevel(channel));
    }
    if (TMusicEditorTabData* tab = slot_.PlayingTab()) {
      tab->Keyboard->ClearKeyStates();
      for (int channel = 0; channel < 4; channel++) {
        const int note = player->GetVoiceNote(channel);
        if (note >= 0) tab->Keyboard->SetKeyState(note, true);
      }
      TTrackerGridView* grid = tab->TrackerGrid;
      grid->viewport()->update();
      if (slot_.PlayRow() >= 0) {
        if (auto top = FollowScrollTop(slot_.PlayRow() + kTrackerHeaderRows, grid->TopGridRow(), grid->VisibleRows())) {
          grid->ScrollToTop(*top);
        }
      }
    }
  } else if (player != nullptr) {
    StopPreviewPlayer();
    SetValidationText(QString::fromUtf8(kStoppedText), kStoppedColor);
    UpdatePauseButton(true);
    levels.fill(0);
  }
  statusBar_->update();
  previewTimer_.setInterval(playing ? 33 : 200);
}

void TFormMusicEditor::startSong(TMusicEditorTabData& tab, int first, int last, bool loop) {
  ::ValidateAll(tab.Tab);
  UpdateValidationLabel(tab);
  if (!tab.Tab.CellErrors.empty()) {
    SetValidationText(QString::fromStdString(PlayRefusedText(static_cast<int>(tab.Tab.CellErrors.size()))), kFailureColor);
    return;
  }
  if (!EnsurePreviewDevice()) {
    SetValidationText(QStringLiteral("● audio: ") + QString::fromStdString(output_.LastError()), kFailureColor);
    return;
  }
  TSongDef song = BuildSongDef(tab.Tab.Model);
  const int rows = static_cast<int>(song.Rows.size());
  if (!loop) {
    first = PlayStartRow(tab.Tab.StartRow, rows);
    last = 0;
  }
  slot_.Install(std::move(song), false, &tab, first, PrepareSong, first, loop ? last : 0);
  ApplyMuteSolo(tab);
  previewTimer_.setInterval(33);
  previewTimer_.start();
  UpdatePauseButton(true);
  SetValidationText(loop ? QString::fromStdString(LoopText(first, last)) : QString::fromStdString(PlayingText(GetPreviewSampleRate())), kSuccessColor);
}

void TFormMusicEditor::btnPlayClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) startSong(*tab, 0, 0, false);
}

void TFormMusicEditor::PlayLoopSelection() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const TLoopRange range = LoopSelectionRange(tab->Tab.Selection);
  if (range.Single) {
    btnPlayClick();
    return;
  }
  startSong(*tab, range.First, range.Last, true);
}

void TFormMusicEditor::btnPauseClick() {
  if (!slot_.HasPlayer()) return;
  if (output_.IsPaused()) {
    output_.Resume();
    UpdatePauseButton(true);
    SetValidationText(QString::fromStdString(PlayingText(GetPreviewSampleRate())), kSuccessColor);
  } else {
    output_.Pause();
    UpdatePauseButton(false);
    SetValidationText(QString::fromStdString(PausedText(GetPreviewSampleRate())), kPausedColor);
  }
}

void TFormMusicEditor::btnStopClick() {
  output_.Stop();
  StopPreviewPlayer();
  SetValidationText(QString::fromUtf8(kStoppedText), kStoppedColor);
  UpdatePauseButton(true);
}

void TFormMusicEditor::CopyMsClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const int row = std::max(tab->Tab.CursorRow, kTrackerHeaderRows);
  const int64_t ms = RowStartMs(tab->Tab.Model, row);
  QApplication::clipboard()->setText(QString::number(ms));
  SetStatusText(QString::fromStdString(CopyMsText(ms, row - kTrackerHeaderRows)));
}

void TFormMusicEditor::KeyboardWriteButtonClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  tab->Tab.StepRecord = !tab->Tab.StepRecord;
  UpdateRecordButton();
  SetStatusText(tab->Tab.StepRecord ? QStringLiteral("Keyboard step recording on") : QStringLiteral("Keyboard preview only"));
}

// ---- Notes ----

void TFormMusicEditor::KeyboardPlayNote(int note) {
  if (TMusicEditorTabData* tab = ActiveTabData()) PlayOrRecordNote(*tab, note);
}

bool TFormMusicEditor::isGridEditing(const TMusicEditorTabData& tab) const { return tab.TrackerGrid->IsEditing(); }

void TFormMusicEditor::PlayOrRecordNote(TMusicEditorTabData& tab, int note) {
  if (tab.Tab.StepRecord) {
    const TStepRecordResult recorded = StepRecordNote(tab.Tab, note, KeyboardInstrumentId(tab), isGridEditing(tab));
    if (recorded.Written) {
      updateTabCaption(tab);
      UpdateSaveButton();
      UpdateValidationLabel(tab);
      showSelection(tab);
    }
    if (recorded.Status) SetStatusText(QString::fromStdString(*recorded.Status));
  }
  if (slot_.HasPlayer() && output_.IsPlaying() && !slot_.InstrumentPreviewMode()) return;
  std::optional<int32_t> id = KeyboardInstrumentId(tab);
  if (!id) {
    RefreshKeyboardInstruments(tab);
    id = KeyboardInstrumentId(tab);
  }
  if (!id) {
    SetValidationText(QStringLiteral("audio: no instrument"), kFailureColor);
    return;
  }
  PreviewInstrument(&tab, *id, note, tab.Tab.StepRecord);
}

void TFormMusicEditor::PreviewInstrument(TMusicEditorTabData* tab, int32_t id, int note, bool bindToTab) {
  if (id < 0) {
    SetValidationText(QStringLiteral("audio: select an instrument"), kFailureColor);
    return;
  }
  if (tab == nullptr) return;
  if (!EnsurePreviewDevice()) {
    SetValidationText(QStringLiteral("audio: ") + QString::fromStdString(output_.LastError()), kFailureColor);
    return;
  }
  std::string error;
  std::optional<TSongDef> song = BuildInstrumentPreviewSong(tab->Tab.Model, id, note, error);
  if (!song) {
    SetValidationText(QStringLiteral("audio: ") + QString::fromStdString(error), kFailureColor);
    return;
  }
  slot_.Install(std::move(*song), true, bindToTab ? tab : nullptr, bindToTab ? 0 : -1);
  previewTimer_.setInterval(33);
  previewTimer_.start();
  UpdatePauseButton(true);
  SetValidationText(QString::fromStdString(InstrumentPlayingText(id, InstrumentDisplayName(tab->Tab.Model, id), GetPreviewSampleRate())),
                    kSuccessColor);
}

void TFormMusicEditor::DialogPreviewNote(const TSongInstrumentSpec& record, int note) {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  if (!EnsurePreviewDevice()) {
    SetValidationText(QStringLiteral("audio: ") + QString::fromStdString(output_.LastError()), kFailureColor);
    return;
  }
  const TSongInstrument instrument = DialogInstrument(record);
  TZmuPlayer* player = slot_.Player();
  if (player == nullptr || !player->IsPreviewMode() || !output_.IsPlaying()) {
    if (player != nullptr) StopPreviewPlayer();
    TSongDef song = BuildSingleInstrumentSong(instrument, note, tab->Tab.Model.TempoMs(), tab->Tab.Model.Volume());
    player = &slot_.Install(std::move(song), true, nullptr, -1, PreparePreview);
    previewTimer_.setInterval(33);
    previewTimer_.start();
    UpdatePauseButton(true);
  }
  player->PreviewNote(instrument, note, -1);
}

void TFormMusicEditor::DialogStopPreview() {
  TZmuPlayer* player = slot_.Player();
  if (player == nullptr) {
    StopPreviewPlayer();
  } else if (player->IsPreviewMode()) {
    player->PreviewNoteOff();
  } else {
    player->RequestRelease();
  }
}

// ---- Keys ----

bool TFormMusicEditor::NoteKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (isGridEditing(tab)) return false;
  const std::optional<int> offset = NoteKeyOffset(key);
  if (!offset) return false;
  const bool tracked = key >= 0 && key <= 255;
  if (autoRepeat || (tracked && heldKeyNotes_[static_cast<size_t>(key)] >= 0)) return true;
  const int note = NoteForKey(inputOctave_, *offset);
  PlayOrRecordNote(tab, note);
  tab.Keyboard->SetKeyState(note, true);
  if (tracked) heldKeyNotes_[static_cast<size_t>(key)] = note;
  return true;
}

bool TFormMusicEditor::NoteKeyUp(TMusicEditorTabData& tab, int key) {
  if (key < 0 || key > 255 || heldKeyNotes_[static_cast<size_t>(key)] < 0) return false;
  tab.Keyboard->SetKeyState(heldKeyNotes_[static_cast<size_t>(key)], false);
  heldKeyNotes_[static_cast<size_t>(key)] = -1;
  return true;
}

void TFormMusicEditor::ReleaseHeldKeys() {
  TMusicEditorTabData* tab = ActiveTabData();
  for (int& note : heldKeyNotes_) {
    if (note >= 0 && tab != nullptr) tab->Keyboard->SetKeyState(note, false);
    note = -1;
  }
}

bool TFormMusicEditor::octaveKey(int key) {
  switch (key) {
    case Qt::Key_Left: SetPianoView(PianoView() - 1); return true;
    case Qt::Key_Right: SetPianoView(PianoView() + 1); return true;
    case Qt::Key_Up: SetInputOctave(inputOctave_ + 1); return true;
    case Qt::Key_Down: SetInputOctave(inputOctave_ - 1); return true;
    default: return false;
  }
}

bool TFormMusicEditor::TrackerGridKeyDown(TMusicEditorTabData& tab, int key, Qt::KeyboardModifiers modifiers,
                                          bool autoRepeat) {
  if (&tab != ActiveTabData()) return false;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  if (ctrl && !alt && octaveKey(key)) return true;
  if (ctrl && !alt) {
    switch (key) {
      case Qt::Key_C: CopyCells(); return true;
      case Qt::Key_V: PasteCells(); return true;
      case Qt::Key_X: CutCells(); return true;
      default: break;
    }
  }
  if (key == Qt::Key_Delete && !ctrl && !alt && !shift) {
    ClearCells();
    return true;
  }
  // Quick note keys: Backspace writes "---", 1 writes "OFF".
  const int column = tab.Tab.CursorCol;
  const bool noteCell = tab.Tab.CursorRow >= kTrackerHeaderRows && column >= 1 && column < kTrackerCommandColumn &&
                        (column - 1) % 4 == tkNote;
  if (!ctrl && !alt && !isGridEditing(tab) && noteCell && (key == Qt::Key_Backspace || key == Qt::Key_1)) {
    const TCellEditResult result =
        WriteCellEdit(tab.Tab, column, tab.Tab.CursorRow, key == Qt::Key_Backspace ? "---" : "OFF");
    if (result.Status) SetStatusText(QString::fromStdString(*result.Status));
    if (tab.Tab.CursorRow < tab.Tab.LastGridRow()) SetCursor(tab.Tab, column, tab.Tab.CursorRow + 1);
    gridEdited(tab);
    showSelection(tab);
    return true;
  }
  return NoteKeyDown(tab, key, modifiers, autoRepeat);
}

bool TFormMusicEditor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  if (ctrl && key == Qt::Key_S) return btnSaveClick(), true;
  if (key == Qt::Key_F9) return btnValidateClick(), true;
  if (key == Qt::Key_F5) {
    ctrl ? PlayLoopSelection() : btnPlayClick();
    return true;
  }
  if (key == Qt::Key_F8) return btnStopClick(), true;
  if (key == Qt::Key_F6) return btnPauseClick(), true;
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return false;
  if (ctrl && !alt && octaveKey(key)) return true;
  if (ctrl && key == Qt::Key_Z) return shift ? Redo() : Undo(), true;
  if (ctrl && key == Qt::Key_Y) return Redo(), true;
  if (ctrl && key == Qt::Key_L) {
    tab->LoopCheck->setChecked(!tab->LoopCheck->isChecked());
    return true;
  }
  const bool noModifier = !ctrl && !alt && !shift;
  if (key == Qt::Key_Delete && noModifier && tab->TrackerGrid->hasFocus() && !isGridEditing(*tab)) {
    ClearCells();
    return true;
  }
  if (key == Qt::Key_Insert && noModifier) return btnInsertRowClick(), true;
  if (key == Qt::Key_Delete && shift) return btnDeleteRowClick(), true;
  if (ctrl && key == Qt::Key_D) return btnDuplicateRowClick(), true;
  if (alt && key >= Qt::Key_1 && key <= Qt::Key_4) {
    const int channel = key - Qt::Key_1;
    shift ? ToggleSolo(*tab, channel) : ToggleMute(*tab, channel);
    return true;
  }
  // Shift+1..4 give symbols on most layouts: Alt+Shift reaches solo through them too.
  if (alt && shift) {
    static const int kShifted[4] = {Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar};
    for (int channel = 0; channel < 4; channel++) {
      if (key == kShifted[channel]) return ToggleSolo(*tab, channel), true;
    }
  }
  if (shift && !ctrl) {
    switch (key) {
      case Qt::Key_PageUp: TransposeSelection(12); return true;
      case Qt::Key_PageDown: TransposeSelection(-12); return true;
      case Qt::Key_Up: TransposeSelection(1); return true;
      case Qt::Key_Down: TransposeSelection(-1); return true;
      default: break;
    }
  }
  return false;
}

bool TFormMusicEditor::IsWindowKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  switch (key) {
    case Qt::Key_F5: case Qt::Key_F6: case Qt::Key_F8: case Qt::Key_F9: return true;
    case Qt::Key_S: case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_L: case Qt::Key_D:
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: return ctrl && !alt;
    case Qt::Key_Left: case Qt::Key_Right: return ctrl && !alt;
    case Qt::Key_Up: case Qt::Key_Down: return (ctrl && !alt) || (shift && !ctrl);
    case Qt::Key_PageUp: case Qt::Key_PageDown: return shift && !ctrl;
    case Qt::Key_Insert: case Qt::Key_Delete: return !ctrl && !alt;
    case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: return alt;
    default: return false;
  }
}

bool TFormMusicEditor::FormKeyUp(int key, bool autoRepeat) {
  if (autoRepeat) return false;
  TMusicEditorTabData* tab = ActiveTabData();
  return tab != nullptr && NoteKeyUp(*tab, key);
}

bool TFormMusicEditor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowDeactivate && watched == window()) {
    ReleaseHeldKeys();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  if (type == QEvent::ShortcutOverride) {
    // The IDE's shortcuts (F5 runs the program) do not take the window's keys.
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsWindowKey(key->key(), key->modifiers())) key->accept();
    return false;
  }
  // A key the focused control ignores reaches its parents through here again;
  // the table only acts on keys it uses, so asking again changes nothing.
  auto* key = static_cast<QKeyEvent*>(event);
  bool used = false;
  RunGuarded([&] { used = FormKeyDown(key->key(), key->modifiers()); }, guardReport_);
  if (used) key->accept();
  return used;
}
