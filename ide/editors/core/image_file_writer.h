// Writing the image editor's pictures: the bytes are made first, in the
// format the file name's extension names, and then written through a staged
// write, so a picture that cannot be encoded or a write that fails leaves the
// old file whole.
//
// PNG and JPEG come from Qt's image writers, BMP is the same 24-bit file the
// build writes (EncodeBmp24), GIF is giflib's: at most 255 colours (median cut
// when there are more) plus one transparent index for the pixels whose alpha
// is below 128.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The extension's format ("png", "bmp", "jpeg", "gif"), compared without
// regard to case; empty when no encoder knows it.
QString ImageFormatForPath(const QString& path);

// False with the reason when the picture cannot be encoded for that path.
bool EncodeImageForPath(const QImage& image, const QString& path, QByteArray* data, QString* error);
bool EncodeGif(const QImage& image, QByteArray* data, QString* error);

// Encodes and writes; false with the reason, the old file untouched.
bool WriteImageFile(const QString& path, const QImage& image, QString* error);

// How many pictures the file holds (1 for a still image, 0 when it cannot be
// read).
int ImageFileFrameCount(const QString& path);
