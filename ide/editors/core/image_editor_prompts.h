// The image editor's prompt that needs no dialog of its own, through the
// Prompter: the canvas size of the Resize button. (The unsaved-changes
// question is the document set's, image_documents.h.)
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
