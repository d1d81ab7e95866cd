/*
 * Tests the image file writer. The file format comes from the path's extension, case-insensitive,
 * and a missing extension, an unknown one, or one on a folder name gives no format. Each encoding
 * is decoded back through QImageReader and checked: PNG exactly, BMP as 24-bit colour, JPEG within
 * a tolerance, and GIF with alpha reduced to on or off and at most 255 colours. WriteImageFile
 * leaves an existing file unchanged when encoding or writing fails, and ImageFileFrameCount gives
 * 1 for a written GIF and 0 for a missing file.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "ide/editors/core/image_file_writer.h"

namespace {

// A 16 x 8 picture of distinct colours with some transparent and half-alpha
// pixels.
QImage Fixture(int colours = 120) {
  QImage image(16, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // Colours repeat every `colours` pixels, and with 120 each index gives a different colour
      // because 255 - i differs. The three pixels at the top left then get alpha 0, 127 and 128,
      // on both sides of the 128 cut the GIF test checks.
      const int i = (y * 16 + x) % colours;
      image.setPixel(x, y, qRgba(i * 2, 255 - i, (i * 37) % 256, 255));
    }
  image.setPixel(0, 0, qRgba(10, 20, 30, 0));
  image.setPixel(1, 0, qRgba(200, 20, 30, 127));
  image.setPixel(2, 0, qRgba(10, 200, 30, 128));
  return image;
}

QImage Decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Converting to ARGB32 lets QImage equality compare against Fixture's format.
  return reader.read().convertToFormat(QImage::Format_ARGB32);
}

QByteArray Encode(const QImage& image, const QString& path) {
  QByteArray data;
  QString error;
  // An EXPECT is used because an ASSERT cannot return a value. On failure, the test still gets the
  // array and the error text.
  EXPECT_TRUE(EncodeImageForPath(image, path, &data, &error)) << error.toStdString();
  return data;
}

}  // namespace

TEST(ImageFileWriter, FormatFollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "png"}, {"a.PNG", "png"}, {"a.bmp", "bmp"},   {"a.jpg", "jpeg"}, {"b.JPEG", "jpeg"},
      {"c.gif", "gif"}, {"c.tga", ""},    {"noextension", ""}, {"dir.png/x", ""},
  };
  // "dir.png/x" gives no format because only the last path part's extension counts. "tga" gives
  // none because no encoder is mapped to it.
  for (const auto& [path, format] : cases) EXPECT_EQ(ImageFormatForPath(QLatin1String(path)), QLatin1String(format)) << path;
}

TEST(ImageFileWriter, PngIsExactWithAlpha) {
  const QImage image = Fixture();
  EXPECT_EQ(Decode(Encode(image, "x.png")), image);
}

TEST(ImageFileWriter, BmpIsTwentyFourBitWithExactColours) {
  const QImage image = Fixture();
  const QByteArray data = Encode(image, "x.bmp");
  ASSERT_GE(data.size(), 30);
  EXPECT_EQ(data.left(2), QByteArray("BM"));
  // Byte 28 is the bit-count field: a 14-byte file header plus 14 bytes into the info header. 24
  // bits means alpha is not stored, so only the low 24 bits are compared.
  EXPECT_EQ(uint8_t(data[28]), 24);  // bits per pixel
  const QImage read = Decode(data);
  ASSERT_EQ(read.size(), image.size());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(read.pixel(x, y) & 0xFFFFFF, image.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST(ImageFileWriter, JpegIsCloseOnFlatColours) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(qRgb(200, 60, 30));
  const QImage read = Decode(Encode(image, "x.jpeg"));
  ASSERT_EQ(read.size(), image.size());
  // JPEG is lossy, so only a flat colour is tested, at three spots, within 4 per channel.
  for (QRgb pixel : {read.pixel(0, 0), read.pixel(31, 31), read.pixel(16, 7)}) {
    EXPECT_NEAR(qRed(pixel), 200, 4);
    EXPECT_NEAR(qGreen(pixel), 60, 4);
    EXPECT_NEAR(qBlue(pixel), 30, 4);
  }
}

TEST(ImageFileWriter, GifIsExactUpTo255ColoursWithTransparency) {
  for (int colours : {1, 2, 120}) {
    const QImage image = Fixture(colours);
    const QImage read = Decode(Encode(image, "x.gif"));
    ASSERT_EQ(read.size(), image.size());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const QRgb want = image.pixel(x, y);
        const QRgb got = read.pixel(x, y);
        // Alpha below 128 must come back fully transparent, and 128 or more comes back opaque with
        // the same RGB. So pixel (1, 0) with alpha 127 vanishes and (2, 0) with alpha 128 reads as
        // (10, 200, 30, 255).
        if (qAlpha(want) < 128) {
          EXPECT_EQ(qAlpha(got), 0) << x << "," << y;
        } else {
          EXPECT_EQ(got, want | 0xFF000000) << colours << ": " << x << "," << y;
        }
      }
  }
}

TEST(ImageFileWriter, GifOfMoreColoursIsReducedTo255) {
  QImage image(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
  const QImage read = Decode(Encode(image, "x.gif"));
  ASSERT_EQ(read.size(), image.size());
  QSet<QRgb> seen;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      seen.insert(read.pixel(x, y));
      EXPECT_NEAR(qRed(read.pixel(x, y)), x * 4, 40);
    }
  EXPECT_LE(seen.size(), 255);
  EXPECT_GT(seen.size(), 100);
}

TEST(ImageFileWriter, RefusesWhatNoEncoderKnows) {
  for (const char* path : {"x.tga", "noextension", "x."}) {
    QByteArray data("untouched");
    QString error;
    // "x." has an empty extension. On refusal the output array must keep its old bytes and an
    // error must be given.
    EXPECT_FALSE(EncodeImageForPath(Fixture(), QLatin1String(path), &data, &error)) << path;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(data, QByteArray("untouched"));
  }
}

TEST(ImageFileWriter, AFailingWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/keep.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("old bytes");
  file.close();
  QString error;
  // A picture the encoder refuses.
  QImage wide(70000, 1, QImage::Format_ARGB32);
  wide.fill(0xFF000000);
  const QString gif = dir.path() + "/keep.gif";
  QFile::copy(path, gif);
  EXPECT_FALSE(WriteImageFile(gif, wide, &error));
  EXPECT_FALSE(error.isEmpty());
  QFile old(gif);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old bytes"));
  // A folder that cannot be written: the old file stays byte for byte.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  const bool wrote = WriteImageFile(path, Fixture(), &error);
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!wrote) {  // root writes anywhere
    EXPECT_FALSE(error.isEmpty());
    // This reopens the same QFile object that was closed after writing "old bytes".
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old bytes"));
  }
}

TEST(ImageFileWriter, WritesAndCountsFrames) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/one.gif";
  QString error;
  ASSERT_TRUE(WriteImageFile(path, Fixture(), &error)) << error.toStdString();
  EXPECT_EQ(ImageFileFrameCount(path), 1);
  EXPECT_EQ(ImageFileFrameCount(dir.path() + "/missing.gif"), 0);
}
