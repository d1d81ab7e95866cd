/*
 * Creates editor images within the size limits and formats a size, together with those limits, for
 * messages.
 */
#include "ide/editors/core/image_size.h"

QImage MakeEditorImage(QSize size, QRgb fill) {
  if (!IsImageSizeAllowed(size)) return QImage();
  QImage image(size, QImage::Format_ARGB32);
  // A null image here means allocation failed; it is returned unfilled.
  if (image.isNull()) return image;
  image.fill(fill);
  return image;
}

QString ImageSizeText(QSize size) {
  return QStringLiteral("%1 x %2 pixels; the editors take at most %3 pixels a side and %4 pixels in all.")
      .arg(size.width())
      .arg(size.height())
      .arg(kMaxImageSide)
      .arg(kMaxImagePixels);
}
