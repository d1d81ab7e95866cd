/*
 * Holds the single preview player as a shared pointer that the output plays, so Install empties
 * the slot before making a new player and Empty resets every field to its idle value, handing back
 * the tab that was playing so the caller can refresh it.
 */
#include "ide/music/editor_core/preview_slot.h"

#include <utility>

#include "ide/music/preview/music_preview.h"

TZmuPlayer& TPreviewSlot::Install(TSongDef song, bool instrumentPreview, TTrackerTab* playingTab, int playRow,
                                  const std::function<void(TZmuPlayer&)>& prepare) {
  if (player_ != nullptr) {
    output_.Stop();
    Empty();
  }
  player_ = std::make_shared<TZmuPlayer>(std::make_shared<TSongDef>(std::move(song)));
  // Prepare runs before the output receives the player, so start row, loop range or preview mode
  // are in place before rendering.
  if (prepare) prepare(*player_);
  instrumentPreviewMode_ = instrumentPreview;
  playingTab_ = playingTab;
  playRow_ = playRow;
  output_.Play(player_);
  return *player_;
}

TTrackerTab* TPreviewSlot::Empty() {
  if (player_ != nullptr) player_->Stop();
  output_.Stop();
  player_.reset();
  instrumentPreviewMode_ = false;
  TTrackerTab* tab = playingTab_;
  playingTab_ = nullptr;
  playRow_ = -1;
  levels_.fill(0);
  return tab;
}
