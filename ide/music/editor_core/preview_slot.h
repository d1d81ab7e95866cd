// The music editor's one preview player: a song from a tab, a loop of rows,
// a MIDI trial or a single instrument note. Installing a player always
// empties the slot first, so there is never more than one. Nothing frees the
// player directly: the slot keeps the player's render source, and dropping
// that reference frees it (on the main thread; the output retires sources
// that end on its audio thread). The rules of what plays are TMusicTransport's
// (music_transport.h); the slot only holds the player and what it shows.
//
// A tab is named by its widget-free state (TTrackerTab); the slot never reads
// it, so a tab that goes must only be forgotten first (Empty).
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "ide/music/synth/song_def.h"
#include "ide/music/synth/zmu_player.h"

class TMusicPreview;
struct TTrackerTab;

class TPreviewSlot {
 public:
  explicit TPreviewSlot(TMusicPreview& output) : output_(output) {}

  // Empties the slot, then makes a player of `song` current (after `prepare`
  // set its start row, loop range or preview mode) and unpauses the output.
  TZmuPlayer& Install(TSongDef song, bool instrumentPreview, TTrackerTab* playingTab, int playRow,
                      const std::function<void(TZmuPlayer&)>& prepare = {});
  // Stops the player and the output and forgets both; the meters fall to 0.
  // Gives the tab that was playing (its grid and keyboard need a refresh).
  TTrackerTab* Empty();
  bool IsPlayingTab(const TTrackerTab* tab) const { return tab != nullptr && tab == playingTab_; }

  TZmuPlayer* Player() const { return player_.get(); }
  bool HasPlayer() const { return player_ != nullptr; }
  TMusicPreview& Output() const { return output_; }
  bool InstrumentPreviewMode() const { return instrumentPreviewMode_; }
  TTrackerTab* PlayingTab() const { return playingTab_; }
  int PlayRow() const { return playRow_; }
  void SetPlayRow(int row) { playRow_ = row; }
  std::array<int, kPlayerVoices>& Levels() { return levels_; }
  const std::array<int, kPlayerVoices>& Levels() const { return levels_; }

 private:
  TMusicPreview& output_;
  std::shared_ptr<TZmuPlayer> player_;
  bool instrumentPreviewMode_ = false;
  TTrackerTab* playingTab_ = nullptr;
  int playRow_ = -1;
  std::array<int, kPlayerVoices> levels_{};
};
