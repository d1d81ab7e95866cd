/*
 * Encodes build assets as byte arrays: a 24-bit BMP from a QImage, a GMAP grid file from raw cell
 * bytes, sprite frame file names and the sprite JSON description. Multi-byte fields go through
 * PutU16 and PutU32, which write little-endian values into an array already sized by the caller.
 * WriteBmp24File rejects an empty image and hands the encoded bytes to the staged project writer.
 */
#include "ide/shell/core/build/asset_formats.h"

#include "ide/shell/core/staged_write.h"

namespace {

// Low byte first: 0x1234 becomes 34 12. Both offset and offset + 1 must lie inside the array.
void PutU16(QByteArray& out, int offset, uint32_t value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(QByteArray& out, int offset, uint32_t value) {
  // Two 16-bit halves, low half first, give the 32-bit little-endian layout.
  PutU16(out, offset, value & 0xFFFF);
  PutU16(out, offset + 2, value >> 16);
}

}  // namespace

QByteArray EncodeBmp24(const QImage& image) {
  // Converting to ARGB32 makes each scanline an array of QRgb, which the loop reads directly.
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  const int width = pixels.width();
  const int height = pixels.height();
  // Rows are padded to a multiple of four bytes: width 1 gives (3 + 3) & ~3 = 4, width 3 gives 12.
  const int rowSize = (width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowSize) * static_cast<uint32_t>(height);
  // 54 header bytes (a 14-byte file header and a 40-byte info header) precede the pixels; the zero
  // fill also leaves every padding byte 0.
  QByteArray out(54 + static_cast<qsizetype>(dataSize), '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, 54 + dataSize);
  PutU32(out, 10, 54);
  PutU32(out, 14, 40);
  PutU32(out, 18, static_cast<uint32_t>(width));
  PutU32(out, 22, static_cast<uint32_t>(height));  // positive: the bottom row first
  PutU16(out, 26, 1);
  PutU16(out, 28, 24);
  PutU32(out, 30, 0);
  PutU32(out, 34, dataSize);
  PutU32(out, 38, 2835);  // 72 dots per inch
  PutU32(out, 42, 2835);
  char* data = out.data() + 54;
  for (int row = 0; row < height; ++row) {
    // File row 0 is the image's last scanline, matching the positive height.
    const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(height - 1 - row));
    char* target = data + static_cast<ptrdiff_t>(row) * rowSize;
    for (int x = 0; x < width; ++x) {
      // Each pixel is stored blue, green, red.
      target[x * 3] = static_cast<char>(qBlue(line[x]));
      target[x * 3 + 1] = static_cast<char>(qGreen(line[x]));
      target[x * 3 + 2] = static_cast<char>(qRed(line[x]));
    }
  }
  return out;
}

bool WriteBmp24File(const QString& projectFolder, const QString& path, const QImage& image, QString* error) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    if (error != nullptr) *error = QStringLiteral("the picture is empty");
    return false;
  }
  return WriteProjectFileStaged(projectFolder, path, EncodeBmp24(image), error);
}

QByteArray EncodeGmap(uint16_t width, uint16_t height, uint8_t tileWidth, uint8_t tileHeight,
                      const std::vector<uint8_t>& cells) {
  // Byte 11, the reserved field, keeps its zero fill.
  QByteArray out(12, '\0');
  out[0] = 'G';
  out[1] = 'M';
  out[2] = 'A';
  out[3] = 'P';
  out[4] = 1;
  PutU16(out, 5, width);
  PutU16(out, 7, height);
  out[9] = static_cast<char>(tileWidth);
  out[10] = static_cast<char>(tileHeight);
  // Cells are appended as given, so the caller supplies width × height bytes.
  out.append(reinterpret_cast<const char*>(cells.data()), static_cast<qsizetype>(cells.size()));
  return out;
}

QString SpriteFrameFileName(const QString& baseName, int frame) {
  // Frames are padded to three digits with zeros: frame 7 gives "_007", frame 1234 gives "_1234".
  return QStringLiteral("%1_%2.bmp").arg(baseName).arg(frame, 3, 10, QLatin1Char('0'));
}

OrderedJson SpriteDescriptionJson(const SpriteExportDescription& description) {
  // OrderedJson keeps insertion order, so the members appear in the order written here.
  OrderedJson json = OrderedJson::object();
  json["frameWidth"] = description.frameWidth;
  json["frameHeight"] = description.frameHeight;
  json["totalFrames"] = description.totalFrames;
  json["fps"] = description.fps;
  json["suffix"] = 3;
  if (description.transparent) json["backgroundcolor"] = description.backgroundColor;
  return json;
}
