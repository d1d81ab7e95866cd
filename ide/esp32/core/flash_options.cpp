/*
 * Lists and translates the flash, size and baud choices. Flash-mode texts are built per chip and
 * split into esptool's mode and frequency, and flash sizes convert between list text and bytes.
 */
#include "ide/esp32/core/flash_options.h"

#include <QRegularExpression>

#include "ide/esp32/core/chips.h"

QStringList FlashModeTexts(const QString& chip) {
  const QString normalised = NormalizeChipName(chip);
  if (normalised == QLatin1String("esp32s3")) return {QStringLiteral("80MHz-DIO"), QStringLiteral("80MHz-QIO")};
  if (normalised == QLatin1String("esp32p4")) return {QStringLiteral("40MHz-DIO")};
  QStringList modes;
  // Frequency is the outer loop, so all four 40MHz modes come before the 80MHz ones.
  for (const char* frequency : {"40MHz-", "80MHz-"}) {
    for (const char* mode : {"DIO", "DOUT", "QIO", "QOUT"}) modes << QLatin1String(frequency) + QLatin1String(mode);
  }
  return modes;
}

void FillFlashModeList(const QString& chip, QStringList* list) {
  if (list == nullptr) return;
  *list = FlashModeTexts(chip);
}

bool GetFlashConfig(const QString& flashMode, const QString& chip, TFlashConfig& config) {
  config = TFlashConfig();
  // The list check guarantees a dash: "80MHz-QIO" splits at index 5 into mode "qio", frequency
  // "80m" and file "bootloader_qio_80m.bin".
  if (!FlashModeTexts(chip).contains(flashMode)) return false;
  const qsizetype dash = flashMode.indexOf(QLatin1Char('-'));
  config.FlashMode = flashMode.mid(dash + 1).toLower();
  config.FlashFreq = flashMode.startsWith(QLatin1String("40")) ? QStringLiteral("40m") : QStringLiteral("80m");
  config.BootloaderFile = QStringLiteral("bootloader_%1_%2.bin").arg(config.FlashMode, config.FlashFreq);
  return true;
}

// Returned by reference to a function-local static, so the list is built once.
const QStringList& FlashSizeTexts() {
  static const QStringList texts{QStringLiteral("4 MB"), QStringLiteral("8 MB"), QStringLiteral("16 MB"),
                                 QStringLiteral("32 MB"), QLatin1String(kFlashSizeAutoDetect)};
  return texts;
}

int64_t FlashSizeToBytes(const QString& text) {
  static const QRegularExpression size(QStringLiteral("^\\s*([0-9]{1,4})\\s*MB\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = size.match(text);
  if (!match.hasMatch()) return 0;
  const int64_t mebibytes = match.captured(1).toLongLong();
  // The pattern allows up to 9999, so this range check is what refuses "0 MB" and "2048 MB".
  return mebibytes >= 1 && mebibytes <= 1024 ? mebibytes * kMiB : 0;
}

QString FlashSizeText(int64_t bytes) { return QStringLiteral("%1 MB").arg(bytes / kMiB); }

const QStringList& ESP32BaudRates() {
  static const QStringList rates{QStringLiteral("9600"),   QStringLiteral("19200"),  QStringLiteral("38400"),
                                 QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("230400"),
                                 QStringLiteral("460800"), QStringLiteral("921600")};
  return rates;
}
