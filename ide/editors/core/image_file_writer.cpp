/*
 * Turns a QImage into file bytes chosen by the path's extension, then hands them to the staged
 * writer. PNG and JPEG go through QImageWriter into a memory buffer, and BMP goes through
 * EncodeBmp24. GIF goes through EncodeGif, which builds a palette with ColorQuantizer and streams
 * pixel indices through giflib into a QByteArray via appendGifBytes. Reasons come back in the
 * optional error pointer, and data is assigned only when encoding succeeds.
 */
#include "ide/editors/core/image_file_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <gif_lib.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "ide/shell/core/build/asset_formats.h"
#include "ide/shell/core/build/color_quantizer.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Only 255 colours are asked for, so one slot of the 256-entry map is left for the transparent
// index, which sits just after the palette.
constexpr int kGifColours = 255;
constexpr int kGifAlphaThreshold = 128;

int appendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  // This is giflib's output callback: UserData is the QByteArray given to EGifOpen, and returning
  // the full length tells giflib every byte was taken.
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
  return length;
}

QString gifError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("GIF error %1").arg(code);
}

bool encodeWithQt(const QImage& image, const char* format, QByteArray* data, QString* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    if (error != nullptr) *error = writer.errorString();
    return false;
  }
  *data = std::move(bytes);
  return true;
}

}  // namespace

QString ImageFormatForPath(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("gif")) return suffix;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return QStringLiteral("jpeg");
  return QString();
}

bool EncodeGif(const QImage& source, QByteArray* data, QString* error) {
  // Converting to ARGB32 lets both passes read each pixel as one QRgb carrying alpha.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width();
  const int height = image.height();
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
    if (error != nullptr) *error = QStringLiteral("a GIF picture is 1 to 65535 pixels a side");
    return false;
  }

  std::unordered_map<RgbColor, uint64_t> counts;
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (qAlpha(line[x]) < kGifAlphaThreshold)
        anyTransparent = true;
      else
        ++counts[line[x] & 0xFFFFFF];
    }
  }
  ColorQuantizer quantizer(std::vector<std::pair<RgbColor, uint64_t>>(counts.begin(), counts.end()), kGifColours);
  const std::vector<RgbColor>& palette = quantizer.palette();
  std::unordered_map<RgbColor, int> indexOf;
  for (size_t i = 0; i < palette.size(); ++i) indexOf.emplace(palette[i], static_cast<int>(i));
  // The transparent index is one past the last palette entry; with at most 255 palette colours it
  // stays inside the 256-entry map.
  const int transparentIndex = static_cast<int>(palette.size());

  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (map == nullptr) {
    if (error != nullptr) *error = QStringLiteral("out of memory");
    return false;
  }
  // Unused entries are zeroed because the map is always written with 256 colours at 8 bits of
  // depth.
  for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{0, 0, 0};
  for (size_t i = 0; i < palette.size(); ++i)
    map->Colors[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                                  static_cast<GifByteType>(palette[i])};

  std::vector<GifByteType> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    GifByteType* row = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      if (qAlpha(line[x]) < kGifAlphaThreshold) {
        row[x] = static_cast<GifByteType>(transparentIndex);
        continue;
      }
      const RgbColor colour = line[x] & 0xFFFFFF;
      auto found = indexOf.find(colour);
      // A colour the quantizer merged away is looked up through its nearest palette colour; if
      // that is missing too, the pixel takes index 0.
      if (found == indexOf.end()) found = indexOf.find(quantizer.nearest(colour));
      row[x] = static_cast<GifByteType>(found != indexOf.end() ? found->second : 0);
    }
  }

  QByteArray bytes;
  int code = 0;
  GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &code);
  if (gif == nullptr) {
    GifFreeMapObject(map);
    if (error != nullptr) *error = gifError(code);
    return false;
  }
  // Asks for the GIF89 header, which the graphics control extension carrying transparency needs.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  // The control block is written only when some pixel was transparent, so fully opaque pictures
  // carry no extension.
  if (ok && anyTransparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  if (ok) ok = EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) == GIF_OK;
  // The error code is read before closing, since EGifCloseFile releases gif.
  if (!ok) code = gif->Error;
  GifFreeMapObject(map);
  int closeCode = 0;
  // The file is closed on every path so giflib's state is released. A close failure becomes the
  // reported error only when nothing failed before it.
  if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
    ok = false;
    code = closeCode;
  }
  if (!ok) {
    if (error != nullptr) *error = gifError(code);
    return false;
  }
  *data = std::move(bytes);
  return true;
}

bool EncodeImageForPath(const QImage& image, const QString& path, QByteArray* data, QString* error) {
  const QString format = ImageFormatForPath(path);
  if (image.isNull()) {
    if (error != nullptr) *error = QStringLiteral("there is no picture to write");
    return false;
  }
  if (format == QLatin1String("png")) return encodeWithQt(image, "png", data, error);
  // JPEG holds no alpha, so the picture is flattened to RGB32 first.
  if (format == QLatin1String("jpeg")) return encodeWithQt(image.convertToFormat(QImage::Format_RGB32), "jpeg", data, error);
  if (format == QLatin1String("bmp")) {
    *data = EncodeBmp24(image);
    return true;
  }
  if (format == QLatin1String("gif")) return EncodeGif(image, data, error);
  if (error != nullptr) {
    const QString suffix = QFileInfo(path).suffix();
    *error = suffix.isEmpty() ? QStringLiteral("the file name has no extension (.png, .bmp, .jpg, .jpeg or .gif)")
                              : QStringLiteral("no encoder knows the extension \".%1\"").arg(suffix);
  }
  return false;
}

bool WriteImageFile(const QString& path, const QImage& image, QString* error) {
  QByteArray data;
  if (!EncodeImageForPath(image, path, &data, error)) return false;
  // The file on disk is touched only after encoding has succeeded.
  return WriteFileStaged(path, data, error);
}

int ImageFileFrameCount(const QString& path) {
  ImageFileReader reader(path);
  return reader.imageCount();
}
