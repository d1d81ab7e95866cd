// The display bus options of the ESP32 tools window (SPI frequency, host,
// mode and DMA channel): the list texts and the numbers the board
// configuration stores. Reading a text never fails: a text that names nothing
// gives the default shown with each function.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Write frequencies "80 Mhz", "40 Mhz" (default), "27 Mhz", "20 Mhz"; read
// frequencies "20 Mhz", "16 Mhz" (default), "10 Mhz". The lists spell "Mhz".
const QStringList& SpiWriteFrequencyTexts();
const QStringList& SpiReadFrequencyTexts();
inline constexpr const char* kDefaultSpiWriteFrequency = "40 Mhz";
inline constexpr const char* kDefaultSpiReadFrequency = "16 Mhz";
// The first of 80, 40, 27, 20, 16, 10 "Mhz" the text contains, in Hz;
// otherwise 40 MHz.
int32_t SpiFrequencyFromText(const QString& text);
// The list text of 10, 16, 20, 27 or 80 MHz; every other value "40 Mhz".
QString SpiFrequencyText(int32_t hertz);

// "SPI1", "SPI2", "SPI3": host indexes 0, 1, 2.
const QStringList& SpiHostTexts();
// Trimmed, upper-cased and without spaces: SPIn or SPIn_HOST gives n - 1;
// otherwise containing VSPI gives 2, FSPI or HSPI 1; anything else 2.
int SpiHostFromText(const QString& text);
// 0 "SPI1", 1 "SPI2", anything else "SPI3".
QString SpiHostText(int host);

// "Mode 0" .. "Mode 3".
const QStringList& SpiModeTexts();
// The first "Mode n" the text contains gives n; otherwise 0.
int SpiModeFromText(const QString& text);
QString SpiModeText(int mode);

// "Automatic", "Channel 1", "Channel 2", "Disable".
const QStringList& DmaChannelTexts();
// Containing "Disable" 0, "Channel 1" 1, "Channel 2" 2 (in that order);
// anything else, "Automatic" included, 3 (automatic).
int DmaChannelFromText(const QString& text);
// 0 "Disable", 1 "Channel 1", 2 "Channel 2", anything else "Automatic".
QString DmaChannelText(int channel);
