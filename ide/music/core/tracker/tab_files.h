// A music tab's file: loading a .zms file into a tab (defaults first; a file
// that fails to load leaves the tab marked so that it is never written back
// unasked), saving it (the one-line document and CR LF, staged), the trial
// compile behind Validate (in memory), and the texts of their questions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ide/music/core/music_text.h"
#include "ide/music/core/tracker/tracker_tab.h"

// The tab's defaults: the starter instruments and rows, tempo 72, volume
// 185, row ticks 8, loop on at row 0.
void FillDefaultSong(TTrackerTab& tab);

// Fills the tab from its file, checks every cell and makes the loaded state
// the only undo entry; the tab is not modified afterwards. A missing file
// keeps the defaults without a warning. Any other failure keeps what was
// applied (the defaults for a refused file), sets LoadFailed and gives the
// warning's text.
struct TTabLoadResult {
  bool Failed = false;
  std::string Warning;  // shown under kLoadWarningCaption
};
TTabLoadResult LoadTrackerTab(TTrackerTab& tab, const std::string& path);
inline constexpr const char* kLoadWarningCaption = "Music file could not be opened as tracker data";
// The warning's last line, after the reason.
inline constexpr const char* kLoadWarningAdvice =
    "A new tracker view was created; save only if you want to replace the file.";

// The two halves of a load, for readers of their own (the editor's document
// set): the song text into the model ("format" checked; false with the
// reason, the model then holds what was applied), and the tab made ready
// (not modified, cursor home, every cell checked, the only undo entry).
bool ApplySongText(TMusicTabModel& model, std::string_view text, std::string& error);
void FinishTabLoad(TTrackerTab& tab, bool failed);

// A song document put into an open tab (a MIDI import) without marking it:
// at least one row, the cursor home. Throws what ApplySongJson throws for a
// song it refuses, the model then holding what was applied (the caller puts
// the last state back).
void ApplySongToTab(TTrackerTab& tab, const MusicJson& song);

// What Save writes: BuildSongJson and CR LF.
std::string SongFileText(const TMusicTabModel& model);
// Writes the tab to `path`; on success clears Modified and LoadFailed and
// gives the written size.
std::optional<uint64_t> SaveTrackerTab(TTrackerTab& tab, const std::string& path, std::string& error);

// The trial compile: cell errors stop it; the song is compiled in memory.
struct TValidateOutcome {
  bool Ok = false;
  std::string ValidationText;  // "valid - %d bytes" / "● compile failed"; empty on cell errors
  std::string StatusText;      // "Music is valid. Preview compiled: %d bytes"
  std::string DialogText;      // the error box's text (caption kValidateFailedCaption)
};
TValidateOutcome ValidateSong(TTrackerTab& tab);
inline constexpr const char* kValidateFailedCaption = "Music validation failed";

// The questions and reports around closing and saving.
inline constexpr const char* kSaveMusicCaption = "Save music";
std::string CloseQuestionText(const std::string& nodeName);
// Save of a tab whose file did not load: asked before replacing the file.
std::string ReplaceUnreadableQuestionText(const std::string& nodeName);
// Save All and the project close leave such a file alone and say so.
std::string UnreadableNotSavedText(const std::string& nodeName);
