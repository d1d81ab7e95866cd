// One image being edited: its pixels, the file they came from, the drawing
// settings that belong to the image (zoom, brush size, the two colours, the
// two drawing options) and its undo and redo history. The canvas draws on its
// pixels; the image editor window calls its image operations and repaints on
// its one change signal. It knows nothing of tabs, projects or output sizes.
//
// Pixels are a Format_ARGB32 QImage (straight alpha, so fully transparent
// pixels keep their colour) of at least 1 x 1 and at most the editors' image
// size limit. Colours are QRgb values held opaque: a colour given to a setter
// is stored with alpha 255.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <stdexcept>

#include "ide/editors/core/image_history.h"
#include "ide/editors/core/pixel_tools.h"

// An existing file that could not be decoded as an image (or is larger than
// the editors allow).
class ImageFileError : public std::runtime_error {
 public:
  explicit ImageFileError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class TImageEditorFinalDocument : public QObject {
  Q_OBJECT

 public:
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 32.0;
  static constexpr int kMaxBrushSize = 64;

  explicit TImageEditorFinalDocument(QObject* parent = nullptr, int64_t historyBudgetBytes = kImageHistoryBudgetBytes);

  const QImage& Bitmap() const { return bitmap_; }
  // The pixels for drawing code, which announces every change through
  // CoverUndoStep (or UndoCover) first.
  QImage& Bitmap() { return bitmap_; }

  const QString& FileName() const { return fileName_; }
  // The window's record of where the pixels were saved or imported; no signal.
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  bool Modified() const { return modified_; }
  double Zoom() const { return zoom_; }
  QRgb ForegroundColor() const { return foreground_; }
  QRgb BackgroundColor() const { return background_; }
  int BrushSize() const { return brushSize_; }
  bool FilledShapes() const { return filledShapes_; }
  bool ShowGrid() const { return showGrid_; }

  // Each setter stores and signals only when the value differs.
  void SetModified(bool modified);
  // Clamped into kMinZoom .. kMaxZoom; a change below 0.0001 is none; NaN is
  // ignored.
  void SetZoom(double zoom);
  // Below 1 becomes 1, above 64 becomes 64.
  void SetBrushSize(int size);
  void SetForegroundColor(QRgb colour);
  void SetBackgroundColor(QRgb colour);
  void SetFilledShapes(bool filled);
  void SetShowGrid(bool show);

  // A width x height image (sizes below 1 become 1) filled with background;
  // not modified, no file name, no history. False, and nothing changes, when
  // the size is over the limit.
  bool NewImage(int width, int height, QRgb background);
  // False, and nothing changes, when no such file exists. Otherwise the image
  // is read (converted to Format_ARGB32) and becomes the document's, with that
  // file name, not modified, no history; a file that cannot be decoded or is
  // over the size limit throws ImageFileError and changes nothing.
  bool LoadFromFile(const QString& fileName);
  // The same for a file's bytes already read (a picture that cannot be
  // decoded throws ImageFileError).
  void LoadFromBytes(const QByteArray& bytes, const QString& fileName);

  // A history step holding the whole image; clears redo and signals. The
  // caller changes the pixels right after and then marks them modified.
  void PushUndo(const QString& caption);
  // A drawing step ("Pencil", "Eraser", "Fill", "Shape"): it keeps the pixels
  // that CoverUndoStep announces until the next step begins. Clears redo and
  // signals.
  void PushDrawingUndo(const QString& caption);
  // The pixels of box are about to change: the newest step keeps them first.
  void CoverUndoStep(const QRect& box);
  // CoverUndoStep as a hook for the drawing tools.
  BeforePixelChange UndoCover();

  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  // Nothing (and no signal) on an empty stack; otherwise modified and signals.
  void Undo();
  void Redo();
  // Both stacks emptied; no signal.
  void ClearHistory() { history_.Clear(); }
  const ImageHistory& History() const { return history_; }

  // Anchored top-left: growing adds fill-coloured columns on the right and
  // rows at the bottom, shrinking cuts there. Sizes below 1 become 1; the same
  // size does nothing. False, and nothing changes, when over the limit.
  bool ResizeCanvas(int width, int height, QRgb fill);
  // A quarter turn counter-clockwise: (x, y) goes to (y, W - 1 - x).
  void RotateLeft();
  // A quarter turn clockwise: (x, y) goes to (H - 1 - y, x).
  void RotateRight();
  void FlipHorizontal();
  void FlipVertical();
  // Each pixel becomes the grey of qGray's weights; alpha kept.
  void Grayscale();
  // Red, green and blue become 255 minus their value; alpha kept.
  void Invert();

  // Modified and signals, always (after each drawing step).
  void MarkModified();

 signals:
  void changed();

 private:
  // PushUndo(caption), the image replaced by next, modified, signal.
  void replaceWholeImage(const QString& caption, QImage next);

  QImage bitmap_;
  QString fileName_;
  bool modified_ = false;
  double zoom_ = 1.0;
  QRgb foreground_ = 0xFF000000;
  QRgb background_ = 0xFFFFFFFF;
  int brushSize_ = 1;
  bool filledShapes_ = false;
  bool showGrid_ = true;
  ImageHistory history_;
};
