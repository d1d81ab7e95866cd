/*
 * Holds the tools window's state as plain values. ChoiceList models a drop-down as an item list
 * plus a selected index, which is kept in range or -1. Esp32Settings fills every list at
 * construction and then moves a few selections off their first item. DsiMembers pairs each DSI key
 * with its DsiValues member so the values can be walked by position, and LoadFlashModes keeps the
 * flash-mode list in step with the MCU.
 */
#include "ide/esp32/core/esp32_settings.h"

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/chips.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/esp32/core/spi_options.h"

ChoiceList::ChoiceList(QStringList listItems) { refill(std::move(listItems)); }

// Bounds are checked here as well because index is a public field that can be assigned directly,
// bypassing setIndex.
QString ChoiceList::text() const { return index >= 0 && index < items.size() ? items[index] : QString(); }

bool ChoiceList::setText(const QString& newText) {
  // When items repeat, the first equal one is selected.
  const qsizetype found = items.indexOf(newText);
  if (found < 0) return false;
  index = static_cast<int>(found);
  return true;
}

void ChoiceList::setIndex(int newIndex) { index = newIndex >= 0 && newIndex < items.size() ? newIndex : -1; }

void ChoiceList::refill(QStringList newItems) {
  items = std::move(newItems);
  index = items.isEmpty() ? -1 : 0;
}

// The flash-mode list starts as the first chip's list because mcu starts on that same first chip.
// mqttWillQos can copy mqttQos.items only because mqttQos is declared, and so constructed, before
// it.
Esp32Settings::Esp32Settings()
    : comPort(QStringLiteral("None")),
      baudRate(ESP32BaudRates()),
      mcu(ChipDisplayNames()),
      flashMode(FlashModeTexts(ChipDisplayNames().first())),
      flashSize(FlashSizeTexts()),
      sdDriveMaster({QStringLiteral("No"), QStringLiteral("Yes")}),
      controller(ControllerModels()),
      displayBus(DisplayBusTexts()),
      rotation(RotationTexts()),
      spiHost(SpiHostTexts()),
      spiMode(SpiModeTexts()),
      frequencyWrite(SpiWriteFrequencyTexts()),
      frequencyRead(SpiReadFrequencyTexts()),
      dmaChannel(DmaChannelTexts()),
      memoryWidth(QStringLiteral("0")),
      memoryHeight(QStringLiteral("0")),
      dummyReadPixel(QStringLiteral("8")),
      dummyReadBits(QStringLiteral("1")),
      pinWr(QStringLiteral("-1")),
      pinRd(QStringLiteral("-1")),
      pinTe(QStringLiteral("-1")),
      pinPen(QStringLiteral("-1")),
      audioBackend(AudioBackendTexts()),
      audioSampleRate(AudioSampleRateTexts()),
      audioTaskCore(AudioTaskCoreTexts()),
      mqttQos({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}),
      mqttWillQos(mqttQos.items) {
  // Moves the baud selection from the first rate to 115200 and the flash size to the auto-detect
  // entry. Both texts are items of their lists, so setText succeeds.
  baudRate.setText(QLatin1String(kDefaultESP32BaudRate));
  flashSize.setText(QLatin1String(kFlashSizeAutoDetect));
  pinData.fill(QStringLiteral("-1"));
  pinQspi.fill(QStringLiteral("-1"));
  dsiEdits.fill(QStringLiteral("0"));
  ApplyAudioDefaults(*this);
}

// The entries must stay in DsiValues declaration order, since dsiEdits is indexed in that same
// order.
const std::array<DsiMember, kDsiValueCount>& DsiMembers() {
  static constexpr std::array<DsiMember, kDsiValueCount> members{{
      {"dsi_lane_num", &DsiValues::dsi_lane_num},
      {"dsi_freq_mhz", &DsiValues::dsi_freq_mhz},
      {"dsi_ldo_mv", &DsiValues::dsi_ldo_mv},
      {"dsi_dpi_freq_mhz", &DsiValues::dsi_dpi_freq_mhz},
      {"dsi_hsync_pulse_width", &DsiValues::dsi_hsync_pulse_width},
      {"dsi_hsync_back_porch", &DsiValues::dsi_hsync_back_porch},
      {"dsi_hsync_front_porch", &DsiValues::dsi_hsync_front_porch},
      {"dsi_vsync_pulse_width", &DsiValues::dsi_vsync_pulse_width},
      {"dsi_vsync_back_porch", &DsiValues::dsi_vsync_back_porch},
      {"dsi_vsync_front_porch", &DsiValues::dsi_vsync_front_porch},
      {"aux_ldo_chan", &DsiValues::aux_ldo_chan},
      {"aux_ldo_mv", &DsiValues::aux_ldo_mv},
  }};
  return members;
}

void LoadFlashModes(Esp32Settings& settings) {
  const QString chip = settings.mcu.text();
  // Only these two exact texts choose their own lists; every other MCU text, an empty one
  // included, gets the first chip's list.
  const bool known = chip == QLatin1String("ESP32-S3") || chip == QLatin1String("ESP32-P4");
  settings.flashMode.refill(FlashModeTexts(known ? chip : ChipDisplayNames().first()));
  RefreshSpiHostList(settings);
}
