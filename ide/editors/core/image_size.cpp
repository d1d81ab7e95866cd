#include "ide/editors/core/image_size.h"

QImage MakeEditorImage(QSize size, QRgb fill) {
  if (!IsImageSizeAllowed(size)) return QImage();
  QImage image(size, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  image.fill(fill);
  return image;
}
