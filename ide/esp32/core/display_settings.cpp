/*
 * Moves display settings between the Esp32Settings edits and a "tft" JSON object. The Write
 * functions turn each edit into a member, passing ReadDecimalText a fallback value. ReadTftMembers
 * does the reverse: it picks defaults for absent members according to whether the object is a
 * stored configuration or a hardware profile, then applies the DSI preset and shows the DSI
 * values. The small helpers in between map bus names, controller models and SPI hosts between the
 * list texts and the keys written to JSON.
 */
#include "ide/esp32/core/display_settings.h"

#include <array>

#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/core/settings_numbers.h"
#include "ide/esp32/core/spi_options.h"

namespace {

// Decimal text of a value read from JSON, the form the edit fields hold.
QString number(int32_t value) { return QString::number(value); }

// The member pointer lets one loop both write and read each pin edit. The same fallback is used
// when an edit does not parse on writing and when the member is absent on reading.
struct PinEdit {
  const char* key;
  QString Esp32Settings::*edit;
  int32_t fallback;
};

// The designer pin edits in the order written.
constexpr std::array<PinEdit, 7> kPins{{
    {"sclk", &Esp32Settings::pinSclk, 18},
    {"mosi", &Esp32Settings::pinMosi, 23},
    {"miso", &Esp32Settings::pinMiso, 12},
    {"dc", &Esp32Settings::pinDc, 32},
    {"cs", &Esp32Settings::pinCs, 27},
    {"rst", &Esp32Settings::pinRst, 5},
    {"bl", &Esp32Settings::pinBl, 4},
}};

// Keys for pinData[0..7] and pinQspi[0..3]; the index in each list is the index of the edit.
constexpr std::array<const char*, 8> kDataPinKeys{"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
constexpr std::array<const char*, 4> kQspiPinKeys{"qspi_io0", "qspi_io1", "qspi_io2", "qspi_io3"};

// The DSI values a stored configuration gives absent members, in DsiValues order
// (the auxiliary LDO has its own rule).
constexpr std::array<int32_t, 10> kStoredDsiDefaults{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20};
// A hardware profile's values for absent members on the ST7701.
constexpr std::array<int32_t, 10> kSt7701DsiDefaults{2, 500, 2500, 30, 12, 42, 42, 8, 2, 60};

// The controller text is compared after TrimControls, ignoring ASCII case.
bool controllerIs(const Esp32Settings& settings, const char* name) {
  return SameTextIgnoringAsciiCase(TrimControls(settings.controller.text()), QLatin1String(name));
}

// A list text member: the member's text when present (the fallback when it is
// no text); absent, the stored form's numeric member, or nothing.
void readListText(ChoiceList& list, const OrderedJson& tft, const char* key, const QString& fallback,
                  const QString* numericText) {
  if (ConfigMember(tft, key) != nullptr) {
    list.setText(JsonText(tft, key, fallback));
  } else if (numericText != nullptr) {
    list.setText(*numericText);
  }
}

}  // namespace

// Built once on first use and shared by every caller.
const QStringList& ControllerModels() {
  static const QStringList models{QStringLiteral("ILI9341"), QStringLiteral("ST7789"),  QStringLiteral("ST7796"),
                                  QStringLiteral("SH8601"),  QStringLiteral("SH8601Z"), QStringLiteral("ST7701"),
                                  QStringLiteral("ST7703"),  QStringLiteral("JD9365")};
  return models;
}

const QStringList& DisplayBusTexts() {
  static const QStringList texts{QStringLiteral("SPI"), QStringLiteral("QSPI"), QStringLiteral("i80"),
                                 QStringLiteral("MIPI-DSI")};
  return texts;
}

const QStringList& RotationTexts() {
  static const QStringList texts{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
  return texts;
}

// After TrimControls, each known bus text maps to its key, ignoring ASCII case: " QSPI" gives
// "qspi". Anything unrecognised, the empty text included, gives "spi".
QString DisplayBusKeyFromText(const QString& text) {
  const QString bus = TrimControls(text);
  if (SameTextIgnoringAsciiCase(bus, QLatin1String("MIPI-DSI"))) return QStringLiteral("mipi_dsi");
  if (SameTextIgnoringAsciiCase(bus, QLatin1String("i80"))) return QStringLiteral("i80");
  if (SameTextIgnoringAsciiCase(bus, QLatin1String("QSPI"))) return QStringLiteral("qspi");
  return QStringLiteral("spi");
}

// Accepts either the key or the list text for MIPI-DSI. The key is not trimmed here, and any
// unknown key shows as SPI.
QString DisplayBusTextFromKey(const QString& key) {
  if (SameTextIgnoringAsciiCase(key, QLatin1String("mipi_dsi")) ||
      SameTextIgnoringAsciiCase(key, QLatin1String("MIPI-DSI"))) {
    return QStringLiteral("MIPI-DSI");
  }
  if (SameTextIgnoringAsciiCase(key, QLatin1String("i80"))) return QStringLiteral("i80");
  if (SameTextIgnoringAsciiCase(key, QLatin1String("qspi"))) return QStringLiteral("QSPI");
  return QStringLiteral("SPI");
}

QString DisplayBusKey(const Esp32Settings& settings) { return DisplayBusKeyFromText(settings.displayBus.text()); }

void SetDisplayBusKey(Esp32Settings& settings, const QString& key) {
  settings.displayBus.setText(DisplayBusTextFromKey(key));
}

// Matches the name against the controller list ignoring ASCII case; an empty return means a match.
// With no match, the first item is selected and the warning text is returned for the caller to
// show.
QString SelectControllerModel(Esp32Settings& settings, const QString& name) {
  for (int index = 0; index < settings.controller.items.size(); ++index) {
    if (SameTextIgnoringAsciiCase(settings.controller.items[index], name)) {
      settings.controller.setIndex(index);
      return QString();
    }
  }
  settings.controller.setIndex(0);
  return QStringLiteral("Aviso: el controlador \"%1\" no está catalogado en el IDE; revisa el perfil.").arg(name);
}

void RefreshSpiHostList(Esp32Settings& settings) {
  // The current host is read before refill replaces the items, so the selection survives the
  // refill.
  const int host = SpiHostFromText(settings.spiHost.text());
  settings.spiHost.refill(SpiHostTexts());
  SelectSpiHost(settings, host);
}

void SelectSpiHost(Esp32Settings& settings, int host) {
  const QString text = SpiHostText(host);
  // A host missing from the list is appended, so a stored value that is not offered can still be
  // selected and shown.
  if (!settings.spiHost.items.contains(text)) settings.spiHost.items.append(text);
  settings.spiHost.setText(text);
}

// The numeric spi_host member takes precedence over spi_host_text; with neither present, the host
// is 2.
int ReadSpiHost(const OrderedJson& tft) {
  if (ConfigMember(tft, "spi_host") != nullptr) return JsonInt(tft, "spi_host", 2);
  if (ConfigMember(tft, "spi_host_text") != nullptr) return SpiHostFromText(JsonText(tft, "spi_host_text"));
  return 2;
}

// The fallbacks here match the defaults in ReadTftExtras, so an edit that does not parse and a
// member that is absent come back as the same value.
void WriteTftExtras(const Esp32Settings& settings, OrderedJson& tft) {
  for (size_t i = 0; i < kQspiPinKeys.size(); ++i) tft[kQspiPinKeys[i]] = ReadDecimalText(settings.pinQspi[i], -1);
  tft["spi_3wire"] = settings.spi3Wire;
  tft["memory_width"] = ReadDecimalText(settings.memoryWidth, 0);
  tft["memory_height"] = ReadDecimalText(settings.memoryHeight, 0);
  tft["rgb_order"] = settings.rgbOrder;
  tft["readable"] = settings.readable;
  tft["bus_shared"] = settings.busShared;
  tft["dummy_read_pixel"] = ReadDecimalText(settings.dummyReadPixel, 8);
  tft["dummy_read_bits"] = ReadDecimalText(settings.dummyReadBits, 1);
  tft["dlen_16bit"] = settings.dlen16Bit;
  tft["te"] = ReadDecimalText(settings.pinTe, -1);
  tft["pen"] = ReadDecimalText(settings.pinPen, -1);
}

void ReadTftExtras(Esp32Settings& settings, const OrderedJson& tft) {
  for (size_t i = 0; i < kQspiPinKeys.size(); ++i) settings.pinQspi[i] = number(JsonInt(tft, kQspiPinKeys[i], -1));
  settings.memoryWidth = number(JsonInt(tft, "memory_width", 0));
  settings.memoryHeight = number(JsonInt(tft, "memory_height", 0));
  settings.dummyReadPixel = number(JsonInt(tft, "dummy_read_pixel", 8));
  settings.dummyReadBits = number(JsonInt(tft, "dummy_read_bits", 1));
  settings.pinTe = number(JsonInt(tft, "te", -1));
  settings.pinPen = number(JsonInt(tft, "pen", -1));
  settings.spi3Wire = JsonBool(tft, "spi_3wire", true);
  settings.rgbOrder = JsonBool(tft, "rgb_order", false);
  settings.readable = JsonBool(tft, "readable", true);
  settings.busShared = JsonBool(tft, "bus_shared", true);
  settings.dlen16Bit = JsonBool(tft, "dlen_16bit", false);
}

void WriteTftPanel(const Esp32Settings& settings, OrderedJson& tft) {
  tft["type"] = settings.controller.text().toStdString();
  tft["width"] = ReadDecimalText(settings.width, 240);
  tft["height"] = ReadDecimalText(settings.height, 320);
  tft["offset_x"] = ReadDecimalText(settings.offsetX, 0);
  tft["offset_y"] = ReadDecimalText(settings.offsetY, 0);
  tft["offset_rotation"] = ReadDecimalText(settings.rotation.text(), 0);
  tft["invert"] = settings.invert;
  tft["bus"] = (DisplayBusKey(settings)).toStdString();
  // The host is written as a number, so a read takes the spi_host branch of ReadSpiHost and
  // ignores any text member.
  tft["spi_host"] = SpiHostFromText(settings.spiHost.text());
}

void WriteTftPinsAndTiming(const Esp32Settings& settings, OrderedJson& tft) {
  tft["use_lock"] = settings.useLock;
  for (const PinEdit& pin : kPins) tft[pin.key] = ReadDecimalText(settings.*pin.edit, pin.fallback);
  tft["wr"] = ReadDecimalText(settings.pinWr, -1);
  tft["rd"] = ReadDecimalText(settings.pinRd, -1);
  for (size_t i = 0; i < kDataPinKeys.size(); ++i) tft[kDataPinKeys[i]] = ReadDecimalText(settings.pinData[i], -1);
  WriteTftExtras(settings, tft);
  // The DSI values are copied as the integers held in settings.dsi, without parsing any edit text.
  for (const DsiMember& member : DsiMembers()) tft[member.key] = settings.dsi.*member.value;
}

QStringList ReadTftMembers(Esp32Settings& settings, const OrderedJson& tft, TftReadForm form) {
  const bool stored = form == TftReadForm::StoredConfiguration;
  QStringList warnings;
  // The controller is selected first, because the ST7701 and ST7703 checks below read it.
  const QString warning = SelectControllerModel(settings, JsonText(tft, "type", QStringLiteral("ILI9341")));
  if (!warning.isEmpty()) warnings << warning;

  settings.width = number(JsonInt(tft, "width", 240));
  settings.height = number(JsonInt(tft, "height", 320));
  settings.offsetX = number(JsonInt(tft, "offset_x", 0));
  settings.offsetY = number(JsonInt(tft, "offset_y", 0));
  settings.rotation.setText(number(JsonInt(tft, "offset_rotation", 0)));
  settings.invert = JsonBool(tft, "invert", false);
  SetDisplayBusKey(settings, JsonText(tft, "bus", QStringLiteral("spi")));
  SelectSpiHost(settings, ReadSpiHost(tft));

  // The numeric members are converted to list texts up front but used only for a stored
  // configuration whose _text member is absent. For example, freq_write 40000000 with no
  // freq_write_text sets the text SpiFrequencyText gives for 40000000.
  const QString mode = SpiModeText(JsonInt(tft, "spi_mode", 0));
  const QString write = SpiFrequencyText(JsonInt(tft, "freq_write", 40000000));
  const QString read = SpiFrequencyText(JsonInt(tft, "freq_read", 16000000));
  const QString dma = DmaChannelText(JsonInt(tft, "dma_channel", 3));
  readListText(settings.spiMode, tft, "spi_mode_text", QStringLiteral("Mode 0"), stored ? &mode : nullptr);
  readListText(settings.frequencyWrite, tft, "freq_write_text", QStringLiteral("40 Mhz"), stored ? &write : nullptr);
  readListText(settings.frequencyRead, tft, "freq_read_text", QStringLiteral("16 Mhz"), stored ? &read : nullptr);
  readListText(settings.dmaChannel, tft, "dma_channel_text", QStringLiteral("Automatic"), stored ? &dma : nullptr);
  settings.useLock = JsonBool(tft, "use_lock", true);

  for (const PinEdit& pin : kPins) settings.*pin.edit = number(JsonInt(tft, pin.key, pin.fallback));
  settings.pinWr = number(JsonInt(tft, "wr", -1));
  settings.pinRd = number(JsonInt(tft, "rd", -1));
  for (size_t i = 0; i < kDataPinKeys.size(); ++i) settings.pinData[i] = number(JsonInt(tft, kDataPinKeys[i], -1));
  ReadTftExtras(settings, tft);

  // The ST7701 defaults apply only to a hardware profile, and only member by member where the
  // member is absent; stored configurations always fall back to kStoredDsiDefaults.
  const bool st7701Profile = !stored && controllerIs(settings, "ST7701");
  for (size_t i = 0; i < kStoredDsiDefaults.size(); ++i) {
    const DsiMember& member = DsiMembers()[i];
    const bool absent = ConfigMember(tft, member.key) == nullptr;
    settings.dsi.*member.value = absent && st7701Profile ? kSt7701DsiDefaults[i]
                                                         : JsonInt(tft, member.key, kStoredDsiDefaults[i]);
  }
  // The bus was set above, so this check sees the bus just read. For each LDO member that is
  // absent, an ST7703 on MIPI-DSI gets channel 4 and 3300, and anything else gets -1 and 0. A
  // member that is present is read as it is.
  const bool st7703OnDsi = controllerIs(settings, "ST7703") && DisplayBusKey(settings) == QLatin1String("mipi_dsi");
  settings.dsi.aux_ldo_chan = JsonInt(tft, "aux_ldo_chan", st7703OnDsi && !ConfigMember(tft, "aux_ldo_chan") ? 4 : -1);
  settings.dsi.aux_ldo_mv = JsonInt(tft, "aux_ldo_mv", st7703OnDsi && !ConfigMember(tft, "aux_ldo_mv") ? 3300 : 0);

  // Runs after every member, controller and bus included, has been read, so it works on the final
  // values rather than earlier ones.
  ApplyDsiPreset(settings, false);
  ShowDsiValues(settings);
  return warnings;
}
