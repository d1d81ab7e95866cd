// Chip names, flash modes and sizes, and the SPI and DMA list texts: one
// table per function, the awkward texts included.
#include <gtest/gtest.h>

#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/core/spi_options.h"
#include "ide/support/qt_text.h"

namespace {

// Chip texts lose surrounding whitespace and case, and a hyphen after "esp32" is ignored, so "
// esp32-s3 ", "ESP32-S3" and "esp32s3" all read as esp32s3. Any text not read as S3 or P4 falls
// back to plain ESP32 in all three forms: esp32-c3, a space inside ("esp32 s3") and the empty
// text.
TEST(Esp32Chips, NormalisedAndFolderNames) {
  struct Case {
    const char* text;
    const char* normalised;
    const char* folder;
    const char* display;
  };
  const Case cases[] = {
      {" esp32-s3 ", "esp32s3", "ESP32S3", "ESP32-S3"},
      {"ESP32-S3", "esp32s3", "ESP32S3", "ESP32-S3"},
      {"esp32s3", "esp32s3", "ESP32S3", "ESP32-S3"},
      {"\tESP32P4\n", "esp32p4", "ESP32P4", "ESP32-P4"},
      {"esp32-p4", "esp32p4", "ESP32P4", "ESP32-P4"},
      {"ESP32", "esp32", "ESP32", "ESP32"},
      {"esp32-c3", "esp32", "ESP32", "ESP32"},
      {"esp32 s3", "esp32", "ESP32", "ESP32"},
      {"", "esp32", "ESP32", "ESP32"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(Text(NormalizeChipName(text)), c.normalised) << c.text;
    EXPECT_EQ(Text(ChipFolderName(text)), c.folder) << c.text;
    EXPECT_EQ(Text(ChipDisplayName(text)), c.display) << c.text;
  }
  // The display list holds exactly the three chips the readers above accept, in this order.
  EXPECT_EQ(ChipDisplayNames(), QStringList({"ESP32", "ESP32-S3", "ESP32-P4"}));
}

// Each chip has its own list. ESP32 offers all eight speed and mode pairs, S3 only DIO and QIO at
// 80MHz, and P4 only 40MHz-DIO. The chip text is read as in the test above, so "esp32p4" works.
TEST(Esp32FlashModes, ListsPerChip) {
  EXPECT_EQ(FlashModeTexts("ESP32"), QStringList({"40MHz-DIO", "40MHz-DOUT", "40MHz-QIO", "40MHz-QOUT", "80MHz-DIO",
                                                   "80MHz-DOUT", "80MHz-QIO", "80MHz-QOUT"}));
  EXPECT_EQ(FlashModeTexts("ESP32-S3"), QStringList({"80MHz-DIO", "80MHz-QIO"}));
  EXPECT_EQ(FlashModeTexts("esp32p4"), QStringList({"40MHz-DIO"}));

  // The list starts with a leftover entry, so the check proves FillFlashModeList replaces the
  // content rather than adding to it.
  QStringList list{"left over"};
  FillFlashModeList("ESP32-S3", &list);
  EXPECT_EQ(list, FlashModeTexts("ESP32-S3"));
  // A null list must be accepted; nothing else is expected of this call.
  FillFlashModeList("ESP32", nullptr);
}

TEST(Esp32FlashModes, ConfigurationOfAModeTheChipOffers) {
  struct Case {
    const char* mode;
    const char* chip;
    bool offered;
    const char* flashMode;
    const char* flashFreq;
    const char* bootloader;
  };
  // The chip text is normalised, so " esp32 " works, but the mode text must match exactly:
  // "80mhz-dout" and " 80MHz-DIO" are refused. The three fields come from the mode. For example,
  // 80MHz-DOUT gives dout, 80m and bootloader_dout_80m.bin.
  const Case cases[] = {
      {"80MHz-DOUT", "ESP32", true, "dout", "80m", "bootloader_dout_80m.bin"},
      {"80MHz-DOUT", "ESP32-S3", false, "", "", ""},
      {"80mhz-dout", "ESP32", false, "", "", ""},
      {"80mhz-dout", "ESP32-S3", false, "", "", ""},
      {"80mhz-dout", "ESP32-P4", false, "", "", ""},
      {"40MHz-QOUT", " esp32 ", true, "qout", "40m", "bootloader_qout_40m.bin"},
      {"80MHz-QIO", "esp32-s3", true, "qio", "80m", "bootloader_qio_80m.bin"},
      {"40MHz-DIO", "ESP32-P4", true, "dio", "40m", "bootloader_dio_40m.bin"},
      {"80MHz-DIO", "ESP32-P4", false, "", "", ""},
      {" 80MHz-DIO", "ESP32", false, "", "", ""},
      {"", "ESP32", false, "", "", ""},
  };
  for (const Case& c : cases) {
    // Every field starts as "stale", so the empty expectations prove that a refused mode clears
    // all three fields instead of leaving earlier values.
    TFlashConfig config{"stale", "stale", "stale"};
    EXPECT_EQ(GetFlashConfig(c.mode, c.chip, config), c.offered) << c.mode << " " << c.chip;
    EXPECT_EQ(Text(config.FlashMode), c.flashMode) << c.mode;
    EXPECT_EQ(Text(config.FlashFreq), c.flashFreq) << c.mode;
    EXPECT_EQ(Text(config.BootloaderFile), c.bootloader) << c.mode;
  }
}

// Only a whole count from 1 to 1024 followed by MB (any case, any spacing) is read. "1025 MB", "0
// MB", fractions, negatives, a bare number, a bare unit and "Auto detect" all give 0.
TEST(Esp32FlashSizes, TextToBytes) {
  struct Case {
    const char* text;
    int64_t bytes;
  };
  const Case cases[] = {
      {"Auto detect", 0},
      {"4 MB", 4 * kMiB},
      {"8 MB", 8 * kMiB},
      {"16 MB", 16 * kMiB},
      {"32 MB", 32 * kMiB},
      {"64 MB", 64 * kMiB},
      {"2 MB", 2 * kMiB},
      {" 2mb ", 2 * kMiB},
      {"128MB", 128 * kMiB},
      {"1024 MB", 1024 * kMiB},
      {"1025 MB", 0},
      {"0 MB", 0},
      {"1.5 MB", 0},
      {"-4 MB", 0},
      {"MB", 0},
      {"4", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FlashSizeToBytes(c.text), c.bytes) << c.text;
}

TEST(Esp32FlashSizes, BytesToTextAndBack) {
  EXPECT_EQ(Text(FlashSizeText(2 * kMiB)), "2 MB");
  // Whole mebibytes are written and any remainder is dropped, so 3 MiB plus one byte prints as "3
  // MB". Zero prints as "0 MB", even though that text reads back as 0.
  EXPECT_EQ(Text(FlashSizeText(3 * kMiB + 1)), "3 MB");
  EXPECT_EQ(Text(FlashSizeText(16 * kMiB)), "16 MB");
  EXPECT_EQ(Text(FlashSizeText(0)), "0 MB");
  // A measured size goes into the list as its text and must read back.
  for (int64_t mebibytes : {1, 2, 4, 8, 16, 32, 64, 128}) {
    EXPECT_EQ(FlashSizeToBytes(FlashSizeText(mebibytes * kMiB)), mebibytes * kMiB) << mebibytes;
  }
  // In the offered size list, only the auto-detect entry may read as 0; every other entry must
  // name a real size.
  for (const QString& text : FlashSizeTexts()) {
    EXPECT_EQ(FlashSizeToBytes(text) == 0, text == QLatin1String(kFlashSizeAutoDetect)) << Text(text);
  }
}

TEST(Esp32BaudRates, ListAndDefault) {
  EXPECT_EQ(ESP32BaudRates(),
            QStringList({"9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"}));
  // The default rate must be one of the listed texts, so that it can be shown as a list entry.
  EXPECT_TRUE(ESP32BaudRates().contains(QLatin1String(kDefaultESP32BaudRate)));
}

TEST(Esp32SpiOptions, HostTexts) {
  struct Case {
    const char* text;
    int host;
  };
  // SPI1 texts ("SPI1", "SPI 1", " spi1_host ") give 0. SPI2 texts, including HSPI, FSPI and
  // "spi2_host", give 1. Everything else gives 2: "vspi host", SPI3, unknown texts such as SPI4
  // and SPI2_HOST_X, and the empty text.
  const Case cases[] = {
      {"vspi host", 2}, {"spi2_host", 1}, {"SPI 1", 0}, {"", 2},      {"SPI1", 0},   {" spi1_host ", 0},
      {"SPI3", 2},      {"SPI3_HOST", 2}, {"hspi", 1},  {"FSPI", 1},  {"SPI4", 2},   {"SPI2_HOST_X", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(SpiHostFromText(c.text), c.host) << c.text;
  EXPECT_EQ(Text(SpiHostText(0)), "SPI1");
  EXPECT_EQ(Text(SpiHostText(1)), "SPI2");
  EXPECT_EQ(Text(SpiHostText(2)), "SPI3");
  // Hosts out of range, whether negative or above 2, are written as SPI3, the same fallback the
  // reader uses.
  EXPECT_EQ(Text(SpiHostText(-1)), "SPI3");
  EXPECT_EQ(Text(SpiHostText(9)), "SPI3");
}

TEST(Esp32SpiOptions, FrequencyTexts) {
  struct Case {
    const char* text;
    int32_t hertz;
  };
  // Frequencies are matched by exact text. "80 MHz" with a capital H is unknown and gives the 40
  // MHz default, as does the empty text.
  const Case cases[] = {{"80 Mhz", 80000000}, {"27 Mhz", 27000000}, {"16 Mhz", 16000000},
                        {"10 Mhz", 10000000}, {"80 MHz", 40000000}, {"", 40000000}};
  for (const Case& c : cases) EXPECT_EQ(SpiFrequencyFromText(c.text), c.hertz) << c.text;
  // Every text in the write and read frequency lists must survive a read followed by a write
  // unchanged.
  for (const QString& text : SpiWriteFrequencyTexts() + SpiReadFrequencyTexts()) {
    EXPECT_EQ(SpiFrequencyText(SpiFrequencyFromText(text)), text);
  }
  // A frequency with no entry of its own, such as 12345 Hz, is written as the 40 MHz default.
  EXPECT_EQ(Text(SpiFrequencyText(12345)), "40 Mhz");
}

TEST(Esp32SpiOptions, ModeAndDmaTexts) {
  EXPECT_EQ(SpiModeFromText("Mode 2"), 2);
  // Only "Mode N" with a capital M is read; "mode 3" and the empty text give mode 0.
  EXPECT_EQ(SpiModeFromText("mode 3"), 0);
  EXPECT_EQ(SpiModeFromText(""), 0);
  EXPECT_EQ(Text(SpiModeText(3)), "Mode 3");
  // Mode 4 is out of range and is written as "Mode 0".
  EXPECT_EQ(Text(SpiModeText(4)), "Mode 0");

  struct Case {
    const char* text;
    int channel;
  };
  // The window's first text in the DMA box is the digit 1: automatic.
  const Case cases[] = {{"1", 3}, {"Disable", 0}, {"Channel 1", 1}, {"Channel 2", 2}, {"Automatic", 3}, {"", 3}};
  // "1", "Automatic" and the empty text give channel 3, "Disable" gives 0, and "Channel 1" and
  // "Channel 2" give their numbers.
  for (const Case& c : cases) EXPECT_EQ(DmaChannelFromText(c.text), c.channel) << c.text;
  // Both -1 and 3 are written as "Automatic".
  EXPECT_EQ(Text(DmaChannelText(-1)), "Automatic");
  EXPECT_EQ(Text(DmaChannelText(0)), "Disable");
  EXPECT_EQ(Text(DmaChannelText(2)), "Channel 2");
  EXPECT_EQ(Text(DmaChannelText(3)), "Automatic");
  for (const QString& text : DmaChannelTexts()) EXPECT_EQ(DmaChannelText(DmaChannelFromText(text)), text);
}

}  // namespace
