// Names shared by the image editor's canvas and window: the drawing tools and
// which of the two colours the colour picker sets.
#pragma once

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
