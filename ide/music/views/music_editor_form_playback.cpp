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
#include "ide/music/editor_core/editor_keys.h"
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

void TFormMusicEditor::PlayOrRecordNote(TMusicEditorTabData& tab, int note) {
  if (tab.Tab.StepRecord) {
    const TStepRecordResult recorded = StepRecordNote(tab.Tab, note, KeyboardInstrumentId(tab), tab.TrackerGrid->IsEditing());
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
  if (tab.TrackerGrid->IsEditing()) return false;
  const std::optional<int> offset = NoteKeyOffset(key);
  if (!offset) return false;
  if (autoRepeat || heldKeys_.IsHolding(key)) return true;
  const int note = NoteForKey(inputOctave_, *offset);
  PlayOrRecordNote(tab, note);
  tab.Keyboard->SetKeyState(note, true);
  heldKeys_.Hold(key, note);
  return true;
}

bool TFormMusicEditor::NoteKeyUp(TMusicEditorTabData& tab, int key) {
  const std::optional<int> note = heldKeys_.Release(key);
  if (note) tab.Keyboard->SetKeyState(*note, false);
  return note.has_value();
}

void TFormMusicEditor::ReleaseHeldKeys() {
  TMusicEditorTabData* tab = ActiveTabData();
  for (int note : heldKeys_.ReleaseAll()) {
    if (tab != nullptr) tab->Keyboard->SetKeyState(note, false);
  }
}

TMusicKeyPlace TFormMusicEditor::keyPlace(const TMusicEditorTabData* tab) const {
  TMusicKeyPlace place;
  place.HasTab = tab != nullptr;
  if (tab == nullptr) return place;
  place.GridFocused = tab->TrackerGrid->hasFocus();
  place.GridEditing = tab->TrackerGrid->IsEditing();
  place.NoteCell = CursorInNoteCell(tab->Tab);
  return place;
}

bool TFormMusicEditor::runKey(const TMusicKeyAction& action) {
  TMusicEditorTabData* tab = ActiveTabData();
  switch (action.Command) {
    case TMusicKey::None: return false;
    case TMusicKey::Save: btnSaveClick(); break;
    case TMusicKey::Validate: btnValidateClick(); break;
    case TMusicKey::Play: btnPlayClick(); break;
    case TMusicKey::PlayLoopSelection: PlayLoopSelection(); break;
    case TMusicKey::Stop: btnStopClick(); break;
    case TMusicKey::Pause: btnPauseClick(); break;
    case TMusicKey::PianoViewDown: SetPianoView(PianoView() - 1); break;
    case TMusicKey::PianoViewUp: SetPianoView(PianoView() + 1); break;
    case TMusicKey::InputOctaveUp: SetInputOctave(inputOctave_ + 1); break;
    case TMusicKey::InputOctaveDown: SetInputOctave(inputOctave_ - 1); break;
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
  if (&tab != ActiveTabData()) return false;
  return runKey(GridKeyAction(key, modifiers, keyPlace(&tab))) || NoteKeyDown(tab, key, modifiers, autoRepeat);
}

bool TFormMusicEditor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  return runKey(WindowKeyAction(key, modifiers, keyPlace(ActiveTabData())));
}

bool TFormMusicEditor::IsWindowKey(int key, Qt::KeyboardModifiers modifiers) { return IsMusicWindowKey(key, modifiers); }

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
