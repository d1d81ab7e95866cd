// The flash and serial options of the ESP32 tools window: the texts its lists
// offer and what they mean to esptool and the board configuration.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What esptool is told about a chip's flash, from one flash-mode text.
struct TFlashConfig {
  QString FlashMode;       // "dio", "dout", "qio" or "qout" (--flash-mode)
  QString FlashFreq;       // "40m" or "80m" (--flash-freq)
  QString BootloaderFile;  // "bootloader_" + mode + "_" + freq + ".bin"
};

// The flash-mode texts a chip offers, in list order:
//   ESP32     "40MHz-DIO" .. "40MHz-QOUT", "80MHz-DIO" .. "80MHz-QOUT" (eight)
//   ESP32-S3  "80MHz-DIO", "80MHz-QIO"
//   ESP32-P4  "40MHz-DIO"
QStringList FlashModeTexts(const QString& chip);
// Clears the list and fills it with FlashModeTexts(chip); a null list does nothing.
void FillFlashModeList(const QString& chip, QStringList* list);
// The configuration of a mode text the chip offers (exact, case-sensitive:
// "80MHz-DOUT" is one, "80mhz-dout" none); false with the three fields empty
// otherwise.
bool GetFlashConfig(const QString& flashMode, const QString& chip, TFlashConfig& config);

// The flash-size list: "4 MB", "8 MB", "16 MB", "32 MB", "Auto detect" (the default).
const QStringList& FlashSizeTexts();
inline constexpr const char* kFlashSizeAutoDetect = "Auto detect";
inline constexpr int64_t kMiB = 1024 * 1024;
// A whole number of MiB from 1 to 1,024 written before "MB" (the text
// trimmed, "MB" in either case, blanks between allowed): "64 MB" is 64 MiB,
// "2MB" 2 MiB. Every other text, "Auto detect" included, gives 0 (not
// configured).
int64_t FlashSizeToBytes(const QString& text);
// "%d MB" of the whole MiB in bytes: 3 MiB and one byte is "3 MB".
QString FlashSizeText(int64_t bytes);

// The baud rates offered for flashing, 9600 .. 921600; "115200" is selected
// at first. The text goes to esptool unchanged.
const QStringList& ESP32BaudRates();
inline constexpr const char* kDefaultESP32BaudRate = "115200";
