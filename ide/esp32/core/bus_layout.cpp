/*
 * Turns a display bus key into the BusLayout the window applies. BusLayoutFor starts from an empty
 * layout, with no visibility bits set and empty captions, and adds controls and captions bus by
 * bus, returning as soon as a bus is settled: MIPI-DSI first, then i80, then QSPI, and SPI for
 * every key left over. SPI and QSPI share the host, mode, read frequency, DMA and blocking
 * controls. Every bus but MIPI-DSI shows the write frequency and the pin group labels. placePins
 * marks the pins visible and stores their rows.
 */
#include "ide/esp32/core/bus_layout.h"

#include <initializer_list>

#include "ide/esp32/core/display_settings.h"

namespace {

using C = DisplayControl;

// Bits are only ever set, so what a layout shows builds up over the calls made for it.
void show(BusLayout& layout, std::initializer_list<DisplayControl> controls) {
  for (DisplayControl control : controls) layout.visible.set(static_cast<size_t>(control));
}

// The groups' rows, every field in them shown.
void placePins(BusLayout& layout, std::vector<BusLayout::PinGroup> groups) {
  for (const BusLayout::PinGroup& group : groups) {
    for (const auto& row : group.rows) {
      for (DisplayControl control : row) show(layout, {control});
    }
  }
  // The groups are moved only after the loops have read them.
  layout.pinGroups = std::move(groups);
}

const QString kDataBus = QStringLiteral("Data bus");
const QString kControl = QStringLiteral("Control");
const QString kResetAndBacklight = QStringLiteral("Reset & Backlight");

}  // namespace

BusLayout BusLayoutFor(const QString& busKey) {
  // Passing the key through its display text and back means the comparisons below see it as
  // DisplayBusKeyFromText gives it, whatever form came in.
  const QString key = DisplayBusKeyFromText(DisplayBusTextFromKey(busKey));
  BusLayout layout;
  if (key == QLatin1String("mipi_dsi")) {
    layout.groupTitle = QStringLiteral("MIPI-DSI Configuration");
    show(layout, {C::DsiFields});
    placePins(layout, {{QString(), {{C::Rst, C::Bl}}}});
    return layout;
  }
  show(layout, {C::FrequencyWrite, C::PinGroupLabels});
  if (key == QLatin1String("i80")) {
    layout.groupTitle = QStringLiteral("Bus Configuration (i80)");
    layout.frequencyWriteCaption = QStringLiteral("Write Frequency:");
    show(layout, {C::BusHint});
    placePins(layout, {{kDataBus, {{C::D0, C::D1, C::D2, C::D3}, {C::D4, C::D5, C::D6, C::D7}}},
                       {kControl, {{C::Wr, C::Rd, C::Cs, C::Dc}}},
                       {kResetAndBacklight, {{C::Rst, C::Bl}}}});
    return layout;
  }
  layout.frequencyWriteCaption = QStringLiteral("Frequency Write:");
  show(layout, {C::SpiHost, C::SpiMode, C::FrequencyRead, C::DmaChannel, C::SpiBlocking});
  if (key == QLatin1String("qspi")) {
    layout.groupTitle = QStringLiteral("QSPI Configuration");
    layout.dmaCaption = QStringLiteral("DMA:");
    layout.spiBlockingCaption = QStringLiteral("Lock:");
    show(layout, {C::MemorySize});
    placePins(layout, {{kDataBus, {{C::Sclk, C::Io0, C::Io1, C::Io2, C::Io3}}},
                       {kControl, {{C::Cs, C::Dc}}},
                       {kResetAndBacklight, {{C::Rst, C::Bl}}}});
    return layout;
  }
  layout.groupTitle = QStringLiteral("SPI Configuration");
  layout.dmaCaption = QStringLiteral("DMA Channel:");
  layout.spiBlockingCaption = QStringLiteral("Enable SPI blocking:");
  placePins(layout, {{kDataBus, {{C::Mosi, C::Miso, C::Sclk}}},
                     {kControl, {{C::Cs, C::Dc}}},
                     {kResetAndBacklight, {{C::Rst, C::Bl}}}});
  return layout;
}

BusLayout UpdateBusLayout(const Esp32Settings& settings) { return BusLayoutFor(DisplayBusKey(settings)); }
