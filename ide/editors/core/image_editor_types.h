// Names shared by the image editor's canvas, window and documents: the
// drawing tools, which of the two colours the colour picker sets, and what the
// New Image dialog asks for.
#pragma once

#include <QRgb>
#include <QString>

enum TImageEditorFinalTool {
  iftPencil,
  iftEraser,
  iftLine,
  iftRectangle,
  iftEllipse,
  iftFill,
  iftColorPicker,
};

enum TImageEditorFinalColorTarget {
  iectForeground,
  iectBackground,
};

// The New Image dialog's answer.
struct NewImageChoice {
  QString name;
  int width = 32;
  int height = 32;
  QRgb foreground = 0xFFFFFFFF;
  QRgb background = 0xFF000000;
};
