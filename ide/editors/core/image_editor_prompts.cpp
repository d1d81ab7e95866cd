/*
 * Asks for a canvas width, height and fill colour through the Prompter, one box at a time. askSide
 * loops on one number box until it gets a positive integer that passes the editors' size check.
 * AskCanvasSize chains the two sides and then the colour chooser, so the height is checked
 * together with the width just chosen.
 */
#include "ide/editors/core/image_editor_prompts.h"

#include <optional>

#include "ide/editors/core/image_editor_view_math.h"
#include "ide/editors/core/image_size.h"

namespace {

// One side; nothing when cancelled. other is the side already asked (0 for
// none), so the total can be checked.
std::optional<int> askSide(Prompter& prompter, const QString& caption, const QString& label, int current, int other) {
  QString text = QString::number(current);
  for (;;) {
    std::optional<QString> answer = prompter.inputText(caption, label, text);
    if (!answer) return std::nullopt;
    text = *answer;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0) {
      prompter.message(MessageKind::Error, QStringLiteral("Invalid value"), QStringLiteral("Enter an integer greater than 0."));
      continue;
    }
    // Before the width is known other is 0, so the side is checked paired with 1, which tests it
    // alone. For the height, other is the chosen width, so the pixel total is tested too.
    if (!IsImageSizeAllowed(value, other > 0 ? other : 1)) {
      prompter.message(MessageKind::Error, QStringLiteral("Invalid value"), ImageSizeLimitText());
      continue;
    }
    return value;
  }
}

}  // namespace

bool AskCanvasSize(Prompter& prompter, const QString& caption, int& width, int& height, QRgb& fill) {
  std::optional<int> newWidth = askSide(prompter, caption, QStringLiteral("Width in pixels:"), width, 0);
  if (!newWidth) return false;
  width = *newWidth;
  std::optional<int> newHeight = askSide(prompter, caption, QStringLiteral("Height in pixels:"), height, width);
  if (!newHeight) return false;
  height = *newHeight;
  if (std::optional<QRgb> colour = prompter.chooseColor(caption, fill)) fill = *colour;
  return true;
}
