/*
 * Holds one edited image and its per-image drawing settings, and sends every state change through
 * the single changed() signal. Setters normalise their input by clamping or by forcing alpha to
 * 255, and stay silent when the value does not change. Creating or loading an image resets the
 * file name, the modified mark and the history. Whole-image operations build a new picture and
 * hand it to replaceWholeImage, which saves the old pixels as a history step before swapping the
 * new ones in. Drawing tools instead open a step with PushDrawingUndo and announce each rectangle
 * through CoverUndoStep or the UndoCover hook before touching the pixels.
 */
#include "ide/editors/core/image_document.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ide/editors/core/image_size.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Sets the alpha byte to 0xFF and keeps red, green and blue, so 0x00123456 becomes 0xFF123456.
QRgb opaque(QRgb colour) { return colour | 0xFF000000u; }

QString tooLargeText(QSize size) { return QStringLiteral("The image is ") + ImageSizeText(size); }

}  // namespace

// The 1 x 1 white placeholder keeps the at-least-1x1 rule before any NewImage or load, and the
// history gets its byte budget.
TImageEditorFinalDocument::TImageEditorFinalDocument(QObject* parent, int64_t historyBudgetBytes)
    : QObject(parent), bitmap_(MakeEditorImage(QSize(1, 1), 0xFFFFFFFF)), history_(historyBudgetBytes) {}

void TImageEditorFinalDocument::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  emit changed();
}

void TImageEditorFinalDocument::SetZoom(double zoom) {
  // NaN is dropped first because std::clamp passes it through unchanged, since every comparison
  // with NaN is false.
  if (std::isnan(zoom)) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // The tolerance keeps floating-point jitter, such as 2.00000001 against 2.0, from emitting
  // changed().
  if (std::abs(zoom - zoom_) < 0.0001) return;
  zoom_ = zoom;
  emit changed();
}

void TImageEditorFinalDocument::SetBrushSize(int size) {
  size = std::clamp(size, 1, kMaxBrushSize);
  if (brushSize_ == size) return;
  brushSize_ = size;
  emit changed();
}

void TImageEditorFinalDocument::SetForegroundColor(QRgb colour) {
  // The comparison is made after forcing alpha, so passing 0x00FF0000 while foreground_ is
  // 0xFFFF0000 counts as no change.
  if (foreground_ == opaque(colour)) return;
  foreground_ = opaque(colour);
  emit changed();
}

void TImageEditorFinalDocument::SetBackgroundColor(QRgb colour) {
  if (background_ == opaque(colour)) return;
  background_ = opaque(colour);
  emit changed();
}

void TImageEditorFinalDocument::SetFilledShapes(bool filled) {
  if (filledShapes_ == filled) return;
  filledShapes_ = filled;
  emit changed();
}

void TImageEditorFinalDocument::SetShowGrid(bool show) {
  if (showGrid_ == show) return;
  showGrid_ = show;
  emit changed();
}

bool TImageEditorFinalDocument::NewImage(int width, int height, QRgb background) {
  // NewImage(0, -5, c) gives a 1 x 1 image. A null image, meaning the size is over the limit,
  // returns false before any state is touched.
  QImage image = MakeEditorImage(QSize(std::max(width, 1), std::max(height, 1)), opaque(background));
  if (image.isNull()) return false;
  bitmap_ = image;
  modified_ = false;
  fileName_.clear();
  // The history is cleared so Undo cannot bring back pixels of the previous image.
  history_.Clear();
  emit changed();
  return true;
}

bool TImageEditorFinalDocument::LoadFromFile(const QString& fileName) {
  // Only a missing or non-regular path returns false; a read failure throws instead, so callers
  // can tell a missing file from an unreadable one.
  if (!QFileInfo(fileName).isFile()) return false;
  QByteArray bytes;
  QString error;
  if (!ReadWholeFile(fileName, &bytes, &error)) throw ImageFileError(error);
  LoadFromBytes(bytes, fileName);
  return true;
}

void TImageEditorFinalDocument::LoadFromBytes(const QByteArray& bytes, const QString& fileName) {
  std::unique_ptr<ImageFileReader> reader = ImageFileReader::FromBytes(bytes);
  // When the reader knows the size from the file, it is checked before read() decodes anything.
  // The decoded size is checked again below for readers that report no size.
  if (reader->size().isValid() && !IsImageSizeAllowed(reader->size())) {
    throw ImageFileError(tooLargeText(reader->size()));
  }
  QImage image = reader->read();
  if (image.isNull()) throw ImageFileError(reader->errorString());
  if (!IsImageSizeAllowed(image.size())) throw ImageFileError(tooLargeText(image.size()));
  // The conversion lets every pixel loop treat scan lines as arrays of QRgb.
  image.convertTo(QImage::Format_ARGB32);
  // State is replaced only after every check has passed, so a throw leaves the previous image,
  // name and history intact.
  bitmap_ = image;
  fileName_ = fileName;
  modified_ = false;
  history_.Clear();
  emit changed();
}

void TImageEditorFinalDocument::PushUndo(const QString& caption) {
  history_.PushWhole(bitmap_, caption);
  emit changed();
}

void TImageEditorFinalDocument::PushDrawingUndo(const QString& caption) {
  history_.PushDrawing(bitmap_.size(), caption);
  emit changed();
}

// The current pixels are passed so the step can copy box's old content before it is overwritten.
void TImageEditorFinalDocument::CoverUndoStep(const QRect& box) { history_.Cover(bitmap_, box); }

BeforePixelChange TImageEditorFinalDocument::UndoCover() {
  // The lambda captures this, so the hook must not outlive the document.
  return [this](const QRect& box) { history_.Cover(bitmap_, box); };
}

void TImageEditorFinalDocument::Undo() {
  // A false result means there was nothing to undo. Otherwise the document is marked modified,
  // even when the step returns it to the saved pixels.
  if (!history_.Undo(bitmap_)) return;
  modified_ = true;
  emit changed();
}

void TImageEditorFinalDocument::Redo() {
  if (!history_.Redo(bitmap_)) return;
  modified_ = true;
  emit changed();
}

void TImageEditorFinalDocument::MarkModified() {
  modified_ = true;
  emit changed();
}

void TImageEditorFinalDocument::replaceWholeImage(const QString& caption, QImage next) {
  // A null result is dropped without creating a history step.
  if (next.isNull()) return;
  // Incoming images may arrive in other formats; the conversion keeps the pixels in Format_ARGB32.
  if (next.format() != QImage::Format_ARGB32) next.convertTo(QImage::Format_ARGB32);
  // PushUndo must run before the swap so the step stores the old pixels.
  PushUndo(caption);
  bitmap_ = next;
  MarkModified();
}

bool TImageEditorFinalDocument::ResizeCanvas(int width, int height, QRgb fill) {
  const QSize size(std::max(width, 1), std::max(height, 1));
  // When the size is unchanged, this returns true with no history step and no signal.
  if (size == bitmap_.size()) return true;
  QImage next = MakeEditorImage(size, opaque(fill));
  if (next.isNull()) return false;
  // Only the overlap is copied. Shrinking 10 x 8 to 6 x 12 copies 6 pixels from each of the first
  // 8 rows, and rows 8 to 11 keep the fill colour.
  const int commonWidth = std::min(size.width(), bitmap_.width());
  const int commonHeight = std::min(size.height(), bitmap_.height());
  for (int y = 0; y < commonHeight; ++y) {
    std::copy_n(reinterpret_cast<const QRgb*>(bitmap_.constScanLine(y)), commonWidth,
                reinterpret_cast<QRgb*>(next.scanLine(y)));
  }
  replaceWholeImage(QStringLiteral("Resize Canvas"), next);
  return true;
}

void TImageEditorFinalDocument::RotateLeft() {
  // In Qt's y-down coordinates, rotate(-90) turns the picture counter-clockwise, so a W x H image
  // becomes H x W.
  replaceWholeImage(QStringLiteral("Rotate Left"), bitmap_.transformed(QTransform().rotate(-90)));
}

void TImageEditorFinalDocument::RotateRight() {
  replaceWholeImage(QStringLiteral("Rotate Right"), bitmap_.transformed(QTransform().rotate(90)));
}

void TImageEditorFinalDocument::FlipHorizontal() {
  replaceWholeImage(QStringLiteral("Flip Horizontal"), bitmap_.mirrored(true, false));
}

void TImageEditorFinalDocument::FlipVertical() {
  replaceWholeImage(QStringLiteral("Flip Vertical"), bitmap_.mirrored(false, true));
}

void TImageEditorFinalDocument::Grayscale() {
  // A fresh image is used rather than a copy because the loop writes every pixel.
  QImage next(bitmap_.size(), QImage::Format_ARGB32);
  if (next.isNull()) return;
  for (int y = 0; y < next.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(bitmap_.constScanLine(y));
    auto* target = reinterpret_cast<QRgb*>(next.scanLine(y));
    for (int x = 0; x < next.width(); ++x) {
      const int grey = qGray(source[x]);
      target[x] = qRgba(grey, grey, grey, qAlpha(source[x]));
    }
  }
  replaceWholeImage(QStringLiteral("Grayscale"), next);
}

void TImageEditorFinalDocument::Invert() {
  // copy() gives a separate image, so the in-place inversion cannot reach bitmap_ before PushUndo
  // saves it.
  QImage next = bitmap_.copy();
  if (next.isNull()) return;
  // InvertRgb leaves alpha alone, so 0x80102030 becomes 0x80EFDFCF.
  next.invertPixels(QImage::InvertRgb);
  replaceWholeImage(QStringLiteral("Invert"), next);
}
