// The image editor's two prompts that need no dialog of their own, through
// the Prompter: the canvas size of the Resize button and the unsaved-changes
// question.
#pragma once

#include <QRgb>
#include <QString>

#include "ide/shell/core/prompter.h"

// Width, then height, then the fill colour. A number is a whole number above
// 0 (blanks around it allowed) within the editors' image size limit; anything
// else is refused and the box opens again with the text as typed. False when
// a number box is cancelled (the width may already be replaced); a cancelled
// colour keeps the fill and still answers true.
bool AskCanvasSize(Prompter& prompter, const QString& caption, int& width, int& height, QRgb& fill);

// "Save Changes": Yes, No or Cancel.
PromptAnswer AskSaveImageChanges(Prompter& prompter, const QString& displayName);
