// The display page's layout for each bus, as data the window applies: the
// bus settings group's title, the three captions that change, which controls
// are shown and how the pin fields stand in rows under their group labels.
// A label goes with its control. The dummy-read, TE and PEN edits and the
// five panel check boxes are never shown.
#pragma once

#include <QString>

#include <bitset>
#include <vector>

#include "ide/esp32/core/esp32_settings.h"

enum class DisplayControl {
  SpiHost,
  SpiMode,
  FrequencyWrite,
  FrequencyRead,
  DmaChannel,
  SpiBlocking,
  BusHint,
  MemorySize,       // "Mem W:", "Mem H:"
  DsiFields,        // the four section labels and the twelve DSI fields
  PinGroupLabels,   // "Data bus", "Control", "Reset & Backlight"
  Miso,
  Mosi,
  Sclk,
  Cs,
  Dc,
  Rst,
  Bl,
  Wr,
  Rd,
  D0,
  D1,
  D2,
  D3,
  D4,
  D5,
  D6,
  D7,
  Io0,
  Io1,
  Io2,
  Io3,
  Count
};

struct BusLayout {
  QString groupTitle;
  // Empty when the control is hidden.
  QString frequencyWriteCaption;
  QString dmaCaption;
  QString spiBlockingCaption;
  std::bitset<static_cast<size_t>(DisplayControl::Count)> visible;

  struct PinGroup {
    QString label;  // empty: no label (MIPI-DSI)
    std::vector<std::vector<DisplayControl>> rows;
  };
  std::vector<PinGroup> pinGroups;

  bool shows(DisplayControl control) const { return visible.test(static_cast<size_t>(control)); }
};

inline constexpr const char* kBusHintText = "i80 uses WR plus D0..D7. SPI-only options are hidden in this mode.";

// The layout of a bus key ("spi", "qspi", "i80", "mipi_dsi"; any other is "spi").
BusLayout BusLayoutFor(const QString& busKey);
// The layout for the bus the settings select.
BusLayout UpdateBusLayout(const Esp32Settings& settings);
