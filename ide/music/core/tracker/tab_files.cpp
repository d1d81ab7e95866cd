/*
 * Loads a tracker tab from its file, writes it back, runs the trial compile behind Validate and
 * builds the texts of the close and save questions. Loading always starts from the default song,
 * so a failed load still leaves a usable tab. ApplySongText parses and checks the document.
 * FinishTabLoad then resets the flags, cursor, cell errors and undo history. ApplySongToTab holds
 * Updating while it puts a song into an open tab, so MarkModified and PushUndo ignore any calls
 * made meanwhile.
 */
#include "ide/music/core/tracker/tab_files.h"

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_files.h"
#include "ide/music/core/music_text.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"

void FillDefaultSong(TTrackerTab& tab) {
  // The whole model is reset first so nothing of a previous song survives; the starter instruments
  // and rows then replace the empty defaults.
  tab.Model = TMusicTabModel{};
  tab.Model.Instruments = StarterInstrumentRows();
  tab.Model.Rows = StarterTrackerRows();
}

bool ApplySongText(TMusicTabModel& model, std::string_view text, std::string& error) {
  MusicJson song;
  if (!ReadSongJson(text, song, error)) return false;
  if (!song.is_object()) {
    error = "music file root must be a JSON object";
    return false;
  }
  const MusicJson* format = JsonMember(song, "format");
  // A missing or non-string "format" becomes empty text and is refused below; the check ignores
  // case, so "Tracker" is accepted.
  const std::string formatText = format != nullptr && format->is_string() ? format->get<std::string>() : "";
  if (LowerText(formatText) != "tracker") {
    error = "music file format must be \"tracker\"";
    return false;
  }
  // A throw from ApplySongJson becomes the error text, and the model keeps whatever was applied
  // before the throw.
  try {
    ApplySongJson(song, model);
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

void FinishTabLoad(TTrackerTab& tab, bool failed) {
  // ResetHistory runs last so its single snapshot records the cursor and model exactly as set
  // here.
  tab.Updating = false;
  tab.LoadFailed = failed;
  tab.Modified = false;
  tab.CellErrors.clear();
  SetCursor(tab, 1, kTrackerHeaderRows);
  ValidateAll(tab);
  ResetHistory(tab);
}

TTabLoadResult LoadTrackerTab(TTrackerTab& tab, const std::string& path) {
  TTabLoadResult result;
  // Updating stays set through the default fill and the parse until FinishTabLoad clears it.
  tab.Updating = true;
  FillDefaultSong(tab);
  std::string text;
  const FileReadStatus status = ReadRegularFile(path, kMaxMusicSourceBytes, text);
  // A missing file keeps the defaults with no warning. A read error and a refused document both
  // set Failed, and the warning is the reason followed by kLoadWarningAdvice.
  if (status.kind != FileReadStatus::NotFound) {
    std::string error;
    const bool read = status.kind == FileReadStatus::Ok;
    if (!read) error = DescribeFileRead(status, "music file", path, kMaxMusicSourceBytes);
    // The || short-circuits, so ApplySongText runs only when the read succeeded.
    if (!read || !ApplySongText(tab.Model, text, error)) {
      result.Failed = true;
      result.Warning = error + "\r\n" + kLoadWarningAdvice;
    }
  }
  FinishTabLoad(tab, result.Failed);
  return result;
}

std::string SongFileText(const TMusicTabModel& model) { return BuildSongJson(model) + "\r\n"; }

std::optional<uint64_t> SaveTrackerTab(TTrackerTab& tab, const std::string& path, std::string& error) {
  const std::string text = SongFileText(tab.Model);
  // On failure Modified and LoadFailed keep their values.
  if (!WriteMusicFile(path, text.data(), text.size(), error)) return std::nullopt;
  tab.Modified = false;
  tab.LoadFailed = false;
  // The returned size includes the trailing CR LF.
  return text.size();
}

TValidateOutcome ValidateSong(TTrackerTab& tab) {
  TValidateOutcome outcome;
  ValidateAll(tab);
  // Cell errors stop the trial before any compile; only DialogText is set, so ValidationText and
  // StatusText stay empty.
  if (!tab.CellErrors.empty()) {
    outcome.DialogText =
        FormatText("%d cell error(s). See red underlined cells.", static_cast<int>(tab.CellErrors.size()));
    return outcome;
  }
  const MusicCompileResult compiled = CompileMusicJson(BuildSongJson(tab.Model));
  if (!compiled.ok) {
    outcome.ValidationText = "● compile failed";
    outcome.DialogText = compiled.error;
    return outcome;
  }
  const int size = static_cast<int>(compiled.bytes.size());
  outcome.Ok = true;
  outcome.ValidationText = FormatText("valid - %d bytes", size);
  outcome.StatusText = FormatText("Music is valid. Preview compiled: %d bytes", size);
  return outcome;
}

std::string CloseQuestionText(const std::string& nodeName) {
  return "There are unsaved changes in \"" + nodeName + "\". Save before closing?";
}

std::string ReplaceUnreadableQuestionText(const std::string& nodeName) {
  return "\"" + nodeName + "\" could not be opened as tracker data when its tab opened.\r\n"
         "Replace the file with this tab's song?";
}

std::string UnreadableNotSavedText(const std::string& nodeName) {
  return "Not saved: \"" + nodeName + "\" could not be opened as tracker data; use Save to replace it";
}

void ApplySongToTab(TTrackerTab& tab, const MusicJson& song) {
  // The caller's Updating is restored on the throw path and on the normal path, so an outer update
  // stays in force after a nested call.
  const bool updating = tab.Updating;
  tab.Updating = true;
  try {
    ApplySongJson(song, tab.Model);
  } catch (...) {
    tab.Updating = updating;
    throw;
  }
  // A song with no rows gets one empty row so the cursor has a data row to land on.
  if (tab.SongRowCount() == 0) tab.Model.Rows.push_back(EmptyTrackerRow());
  SetCursor(tab, 1, kTrackerHeaderRows);
  tab.Updating = updating;
}
