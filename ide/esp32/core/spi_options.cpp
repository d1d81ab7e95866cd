/*
 * Maps the SPI display options between the texts shown in the lists and the numbers the board
 * configuration stores. Each list is a function-local static built on first use. Each reader finds
 * its number by comparison or by substring search, so any text, even one naming nothing, yields a
 * usable number. Each writer sends numbers outside its table to a list entry.
 */
#include "ide/esp32/core/spi_options.h"

#include <algorithm>
#include <array>

#include "ide/esp32/core/esp32_text.h"
#include "ide/shell/core/project/project_paths.h"

namespace {

struct Frequency {
  const char* text;
  int32_t hertz;
};

// In the order texts are looked for.
constexpr std::array<Frequency, 6> kFrequencies{{
    {"80 Mhz", 80000000},
    {"40 Mhz", 40000000},
    {"27 Mhz", 27000000},
    {"20 Mhz", 20000000},
    {"16 Mhz", 16000000},
    {"10 Mhz", 10000000},
}};

// The position of the first of texts that text contains, or -1.
int firstContained(const QString& text, const QStringList& texts) {
  for (int i = 0; i < texts.size(); ++i) {
    if (text.contains(texts[i])) return i;
  }
  return -1;
}

}  // namespace

const QStringList& SpiWriteFrequencyTexts() {
  static const QStringList texts{QStringLiteral("80 Mhz"), QStringLiteral("40 Mhz"), QStringLiteral("27 Mhz"),
                                 QStringLiteral("20 Mhz")};
  return texts;
}

const QStringList& SpiReadFrequencyTexts() {
  static const QStringList texts{QStringLiteral("20 Mhz"), QStringLiteral("16 Mhz"), QStringLiteral("10 Mhz")};
  return texts;
}

int32_t SpiFrequencyFromText(const QString& text) {
  for (const Frequency& frequency : kFrequencies) {
    if (text.contains(QLatin1String(frequency.text))) return frequency.hertz;
  }
  // Any text naming none of the entries, an empty one included, gives this value, whichever of the
  // two lists it came from.
  return 40000000;
}

QString SpiFrequencyText(int32_t hertz) {
  for (const Frequency& frequency : kFrequencies) {
    if (frequency.hertz == hertz) return QLatin1String(frequency.text);
  }
  return QLatin1String(kDefaultSpiWriteFrequency);
}

const QStringList& SpiHostTexts() {
  static const QStringList texts{QStringLiteral("SPI1"), QStringLiteral("SPI2"), QStringLiteral("SPI3")};
  return texts;
}

int SpiHostFromText(const QString& text) {
  // Normalises input such as " spi2_host" to "SPI2_HOST", so the exact tests below ignore case and
  // spaces.
  const QString host = AsciiUpper(TrimControls(text)).remove(QLatin1Char(' '));
  for (int index = 0; index < SpiHostTexts().size(); ++index) {
    const QString& name = SpiHostTexts()[index];
    // The exact names are tried before the containment tests, so "SPI2" gives 1. "VSPI_HOST" fails
    // every exact test and then gives 2 through VSPI.
    if (host == name || host == name + QLatin1String("_HOST")) return index;
  }
  if (host.contains(QLatin1String("VSPI"))) return 2;
  if (host.contains(QLatin1String("FSPI")) || host.contains(QLatin1String("HSPI"))) return 1;
  return 2;
}

// Negative and out-of-range numbers give "SPI3", the same index SpiHostFromText falls back to.
QString SpiHostText(int host) { return SpiHostTexts()[host == 0 || host == 1 ? host : 2]; }

const QStringList& SpiModeTexts() {
  static const QStringList texts{QStringLiteral("Mode 0"), QStringLiteral("Mode 1"), QStringLiteral("Mode 2"),
                                 QStringLiteral("Mode 3")};
  return texts;
}

// firstContained scans from "Mode 0" upward; its -1 for no match becomes mode 0 through max.
int SpiModeFromText(const QString& text) { return std::max(0, firstContained(text, SpiModeTexts())); }

QString SpiModeText(int mode) { return SpiModeTexts()[mode >= 1 && mode <= 3 ? mode : 0]; }

const QStringList& DmaChannelTexts() {
  static const QStringList texts{QStringLiteral("Automatic"), QStringLiteral("Channel 1"), QStringLiteral("Channel 2"),
                                 QStringLiteral("Disable")};
  return texts;
}

int DmaChannelFromText(const QString& text) {
  // Disable is tested first, and no match gives 3 (automatic). The numbers are therefore not
  // positions in DmaChannelTexts, where "Automatic" is at 0 and "Disable" at 3.
  if (text.contains(QLatin1String("Disable"))) return 0;
  if (text.contains(QLatin1String("Channel 1"))) return 1;
  if (text.contains(QLatin1String("Channel 2"))) return 2;
  return 3;
}

QString DmaChannelText(int channel) {
  switch (channel) {
    case 0: return QStringLiteral("Disable");
    case 1: return QStringLiteral("Channel 1");
    case 2: return QStringLiteral("Channel 2");
    default: return QStringLiteral("Automatic");
  }
}
