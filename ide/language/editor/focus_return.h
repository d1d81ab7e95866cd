// A modal box (a question, a message, a file or font dialog) takes the
// activation and the focus of the window it is shown over, and the window
// system need not give them back when the box closes (without a window
// manager nothing does). The code editor's Ctrl+S, and every key meant for
// its text, needs the focus inside the window: a command that may ask holds a
// TFocusReturn, which, when the command ends, gives the focus to the widget
// `target` then names (the active tab's text, or the panel that asked) and
// activates its window again.
#pragma once

#include <functional>

class QWidget;

class TFocusReturn {
 public:
  explicit TFocusReturn(std::function<QWidget*()> target) : target_(std::move(target)) {}
  ~TFocusReturn();
  TFocusReturn(const TFocusReturn&) = delete;
  TFocusReturn& operator=(const TFocusReturn&) = delete;

 private:
  std::function<QWidget*()> target_;
};
