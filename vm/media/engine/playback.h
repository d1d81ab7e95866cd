// Playback of a window session for tests and demos without a person at the
// keyboard: keys held from a given update on, screenshots of given frames and
// closing the window, read from a text file named by ZORV_PLAYBACK.
//
//   # comment
//   <update> keys [SDL key name ...]   keys held from that update on (none: all released)
//   <update> shot <file.bmp>           the frame presented by that update, as a 24-bit BMP
//   <update> frame <ms>                from that update on, each update moves the display's
//                                      clock on by ms (0: the real clock again), so frame
//                                      times, and what a game computes from them, do not
//                                      depend on how fast the machine is
//   <update> quit                      closes the window at that update (the program ends)
//
// Updates are counted from 1, over the whole process. Key names are SDL's
// ("Right", "Space", "A"); a name with a space is written with '_' ("Left_Shift").
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

struct PlaybackStep {
  enum class Kind { Keys, Shot, Frame, Quit };
  uint32_t update = 0;
  Kind kind = Kind::Keys;
  std::vector<SDL_Scancode> keys;
  std::string file;
  uint32_t frameMs = 0;
};

struct Playback {
  std::vector<PlaybackStep> steps;  // in update order (a stable sort of the file's lines)
  size_t next = 0;                  // first step not yet applied
  uint32_t updates = 0;             // updates seen so far
  std::vector<SDL_Scancode> held;
  uint32_t frameMs = 0;             // the display clock's step per update; 0: the real clock
};

// Parses a playback script. Lines that cannot be understood are reported on
// `errors` (one line each, naming `source` and the line number) and skipped.
Playback ParsePlayback(const std::string& text, const char* source, std::string* errors);

// The playback of this process: the file named by ZORV_PLAYBACK, read once
// (a file that cannot be read is reported on stderr and ignored). Null when none.
Playback* ActivePlayback();
void SetActivePlayback(Playback* playback);  // for tests; null turns playback off

// Counts one update and applies its steps: held keys change, shots are taken
// from `renderer` (before it presents). False when a quit step was reached.
bool PlaybackUpdate(Playback* playback, SDL_Renderer* renderer);

// Writes the renderer's current frame as a 24-bit BMP (through a temporary
// file renamed over `path`). False with SDL's error set on failure.
bool SaveRendererFrame(SDL_Renderer* renderer, const char* path);

// SDL's keyboard state with the playback's held keys pressed.
const uint8_t* PlaybackKeyboardState(int* keyCount);
