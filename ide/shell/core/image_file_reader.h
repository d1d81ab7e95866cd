// Decoding an image file the user names: the bytes are read first through the
// bounded reader (regular files only, at most kMaxIdeFileBytes) and decoded
// from memory, so a FIFO never blocks the IDE and a link to a device never
// fills its memory. Used like QImageReader over a path.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <memory>

class ImageFileReader {
 public:
  explicit ImageFileReader(const QString& path);
  // A reader of bytes already read through the bounded reader.
  static std::unique_ptr<ImageFileReader> FromBytes(QByteArray bytes);
  ImageFileReader(const ImageFileReader&) = delete;
  ImageFileReader& operator=(const ImageFileReader&) = delete;

  // The file was read (its bytes, not yet decoded); errorString() says why not.
  bool fileRead() const { return fileRead_; }
  bool canRead();
  // The picture's size from its header, invalid when unknown or unreadable.
  QSize size();
  // The decoded picture; a null image on failure (errorString() says why).
  QImage read();
  // The frames of an animated picture (1 for a still one), 0 when unreadable.
  int imageCount();
  QString errorString() const;

 private:
  ImageFileReader() = default;
  void decodeFromBytes();

  QByteArray bytes_;
  QBuffer buffer_;
  QImageReader reader_;
  QString fileError_;
  bool fileRead_ = false;
};
