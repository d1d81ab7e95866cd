/*
 * Runs a scripted session. The script is read once from the file named by ZORV_PLAYBACK (or set by
 * tests), parsed into steps sorted by update, and applied one update at a time. PlaybackUpdate
 * advances the update counter and applies every step now due: it changes held keys, saves
 * screenshots, sets the frame step or signals quit. PlaybackKeyboardState merges the held keys
 * into SDL's keyboard state. SetActivePlayback marks the environment as read, so the variable is
 * never consulted after a test installs its own playback.
 */
#include "vm/media/engine/playback.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

Playback* g_active = nullptr;
bool g_environmentRead = false;

// With null errors, reports are dropped; each one is a line "source:number: text".
void Report(std::string* errors, const char* source, int line, const std::string& text) {
  if (errors == nullptr) return;
  *errors += std::string(source) + ":" + std::to_string(line) + ": " + text + "\n";
}

}  // namespace

Playback ParsePlayback(const std::string& text, const char* source, std::string* errors) {
  Playback playback;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    // '#' starts a comment anywhere on a line, so no word (file names included) can contain it.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string updateText, kind;
    if (!(words >> updateText)) continue;  // blank or comment
    char* end = nullptr;
    unsigned long update = std::strtoul(updateText.c_str(), &end, 10);
    // strtoul accepts a leading '-' and trailing junk stops it early ("12x" leaves end at 'x'), so
    // both are rejected by hand, as are 0 and values past 32 bits.
    if (*end != '\0' || updateText[0] == '-' || update == 0 || update > UINT32_MAX) {
      Report(errors, source, number, "the update number must be a whole number from 1, not '" + updateText + "'");
      continue;
    }
    PlaybackStep step;
    step.update = (uint32_t)update;
    // A missing kind leaves it empty, which falls through to the unknown-step report.
    words >> kind;
    std::string word;
    if (kind == "keys") {
      step.kind = PlaybackStep::Kind::Keys;
      bool ok = true;
      while (words >> word) {
        std::string name = word;
        // "Left_Shift" is looked up as "Left Shift". A line of "keys" with no names holds an empty
        // list, which releases every key.
        std::replace(name.begin(), name.end(), '_', ' ');
        SDL_Scancode key = SDL_GetScancodeFromName(name.c_str());
        // One unknown name drops the whole line, not just that key.
        if (key == SDL_SCANCODE_UNKNOWN) {
          Report(errors, source, number, "unknown key '" + word + "'");
          ok = false;
          break;
        }
        step.keys.push_back(key);
      }
      if (!ok) continue;
    } else if (kind == "shot") {
      step.kind = PlaybackStep::Kind::Shot;
      if (!(words >> step.file)) {
        Report(errors, source, number, "'shot' needs a file name");
        continue;
      }
    } else if (kind == "frame") {
      step.kind = PlaybackStep::Kind::Frame;
      std::string msText;
      unsigned long ms = 0;
      if (words >> msText) {
        end = nullptr;
        ms = std::strtoul(msText.c_str(), &end, 10);
      }
      // msText.empty() is tested first, so end is never read while still null.
      if (msText.empty() || *end != '\0' || msText[0] == '-' || ms > 60000) {
        Report(errors, source, number, "'frame' needs a time in milliseconds from 0 to 60000");
        continue;
      }
      step.frameMs = (uint32_t)ms;
    } else if (kind == "quit") {
      step.kind = PlaybackStep::Kind::Quit;
    } else {
      Report(errors, source, number, "unknown step '" + kind + "' (keys, shot, frame or quit)");
      continue;
    }
    // The keys branch has already used up every word, so only other kinds check for extra words.
    if (kind != "keys" && words >> word) {
      Report(errors, source, number, "unexpected '" + word + "'");
      continue;
    }
    playback.steps.push_back(std::move(step));
  }
  // A stable sort keeps file order among steps with the same update, so two lines at update 5
  // apply in the order written.
  std::stable_sort(playback.steps.begin(), playback.steps.end(),
                   [](const PlaybackStep& a, const PlaybackStep& b) { return a.update < b.update; });
  return playback;
}

Playback* ActivePlayback() {
  if (!g_environmentRead) {
    // Set before the read, so a missing or unreadable file is tried only once.
    g_environmentRead = true;
    const char* path = std::getenv("ZORV_PLAYBACK");
    if (path != nullptr && path[0] != '\0') {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "Playback file %s could not be opened; playing without it.\n", path);
      } else {
        std::stringstream text;
        text << in.rdbuf();
        std::string errors;
        // Static, so the returned pointer stays valid. Lines with errors are reported and skipped,
        // and the rest still play.
        static Playback fromFile;
        fromFile = ParsePlayback(text.str(), path, &errors);
        std::fputs(errors.c_str(), stderr);
        g_active = &fromFile;
      }
    }
  }
  return g_active;
}

void SetActivePlayback(Playback* playback) {
  g_environmentRead = true;
  g_active = playback;
}

bool SaveRendererFrame(SDL_Renderer* renderer, const char* path) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_BGR24);
  if (frame == nullptr) return false;
  bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_BGR24, frame->pixels, frame->pitch) == 0;
  if (ok) {
    // The process id in the name keeps two processes saving to the same path from sharing a
    // temporary file; the rename then replaces path in one step.
    std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
    ok = SDL_SaveBMP(frame, temporary.c_str()) == 0;
    if (ok && std::rename(temporary.c_str(), path) != 0) {
      SDL_SetError("cannot rename %s to %s", temporary.c_str(), path);
      ok = false;
    }
    // Any failure after the write attempt removes the temporary file, so nothing partial is left
    // beside path.
    if (!ok) std::remove(temporary.c_str());
  }
  SDL_FreeSurface(frame);
  return ok;
}

bool PlaybackUpdate(Playback* playback, SDL_Renderer* renderer) {
  playback->updates++;
  bool quit = false;
  // Applies every step due by this update. Since the counter starts at 0, the first call is update
  // 1. Steps at updates 3, 3 and 5 leave next at 2 after update 3.
  while (playback->next < playback->steps.size() && playback->steps[playback->next].update <= playback->updates) {
    const PlaybackStep& step = playback->steps[playback->next++];
    switch (step.kind) {
      case PlaybackStep::Kind::Keys:
        // Replaces the held set wholesale; keys are not added to earlier ones.
        playback->held = step.keys;
        break;
      case PlaybackStep::Kind::Shot:
        if (renderer == nullptr) {
          std::fprintf(stderr, "Playback: no window to take %s from.\n", step.file.c_str());
        } else if (!SaveRendererFrame(renderer, step.file.c_str())) {
          std::fprintf(stderr, "Playback: cannot write %s: %s\n", step.file.c_str(), SDL_GetError());
        }
        break;
      case PlaybackStep::Kind::Frame:
        playback->frameMs = step.frameMs;
        break;
      case PlaybackStep::Kind::Quit:
        // Quit does not stop the loop: other steps due at the same update are still applied before
        // false is returned.
        quit = true;
        break;
    }
  }
  return !quit;
}

const uint8_t* PlaybackKeyboardState(int* keyCount) {
  int count = 0;
  const uint8_t* keys = SDL_GetKeyboardState(&count);
  Playback* playback = ActivePlayback();
  // Without playback, SDL's own array is returned untouched.
  if (playback == nullptr) {
    if (keyCount != nullptr) *keyCount = count;
    return keys;
  }
  // Rebuilt on every call, so the returned pointer is valid only until the next call. SDL's state
  // is cut to SDL_NUM_SCANCODES, and the held keys are set on top of it.
  static uint8_t merged[SDL_NUM_SCANCODES];
  int size = std::min(count, (int)SDL_NUM_SCANCODES);
  std::fill(merged, merged + SDL_NUM_SCANCODES, 0);
  if (keys != nullptr) std::copy(keys, keys + size, merged);
  for (SDL_Scancode key : playback->held) merged[key] = 1;
  if (keyCount != nullptr) *keyCount = SDL_NUM_SCANCODES;
  return merged;
}
