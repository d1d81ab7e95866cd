/*
 * Wraps QImageReader around an in-memory copy of the file. The bytes are loaded first, then a
 * QBuffer over them becomes the reader's device. While fileRead_ is false, every query gives an
 * empty result.
 */
#include "ide/shell/core/image_file_reader.h"

#include "ide/shell/core/staged_write.h"

ImageFileReader::ImageFileReader(const QString& path) {
  fileRead_ = ReadWholeFile(path, &bytes_, &fileError_);
  if (fileRead_) decodeFromBytes();
}

std::unique_ptr<ImageFileReader> ImageFileReader::FromBytes(QByteArray bytes) {
  std::unique_ptr<ImageFileReader> reader(new ImageFileReader);
  reader->bytes_ = std::move(bytes);
  reader->fileRead_ = true;
  reader->decodeFromBytes();
  return reader;
}

void ImageFileReader::decodeFromBytes() {
  // bytes_ and buffer_ are members, so the device lives as long as the reader. They are declared
  // before reader_, which is therefore destroyed first.
  buffer_.setBuffer(&bytes_);
  buffer_.open(QIODevice::ReadOnly);
  reader_.setDevice(&buffer_);
}

bool ImageFileReader::canRead() { return fileRead_ && reader_.canRead(); }

QSize ImageFileReader::size() { return fileRead_ ? reader_.size() : QSize(); }

QImage ImageFileReader::read() { return fileRead_ ? reader_.read() : QImage(); }

int ImageFileReader::imageCount() {
  if (!canRead()) return 0;
  const int count = reader_.imageCount();
  // Formats that report no frame count give 0 or less; a readable picture still counts as one
  // frame.
  return count > 0 ? count : 1;
}

QString ImageFileReader::errorString() const { return fileRead_ ? reader_.errorString() : fileError_; }
