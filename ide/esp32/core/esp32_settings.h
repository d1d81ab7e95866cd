// Esp32Settings: every value the ESP32 tools window shows, held as the window
// holds it (list texts and indexes, edit texts, check states, the MIPI-DSI
// timing values), so that each rule of the window is a function over this
// record that runs without widgets. The window binds each control to one
// field and calls the rules; it keeps no configuration value of its own.
//
// Lists (ChoiceList) behave as non-editable drop-down lists: a text that is
// not one of the items leaves the selection as it was. The serial port is an
// editable list and holds any text. The check boxes and edits the display
// panel builds at run time always exist here.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

struct ChoiceList {
  QStringList items;
  int index = -1;  // -1: nothing selected

  ChoiceList() = default;
  // Selects the first item, as a list does when it gets its first item.
  explicit ChoiceList(QStringList listItems);

  // The selected item; empty when nothing is selected.
  QString text() const;
  // Selects the item equal to text (exact); false, and nothing changes, when
  // there is none.
  bool setText(const QString& text);
  // An index outside the items selects nothing.
  void setIndex(int newIndex);
  // Replaces the items and selects the first (nothing when there are none).
  void refill(QStringList newItems);
  bool operator==(const ChoiceList&) const = default;
};

// The MIPI-DSI link and timing values; the member names are those of the
// configuration's tft members. dsi_freq_mhz is the per-lane bit rate in Mbps;
// aux_ldo_chan -1 means no auxiliary LDO.
struct DsiValues {
  int32_t dsi_lane_num = 0;
  int32_t dsi_freq_mhz = 0;
  int32_t dsi_ldo_mv = 0;
  int32_t dsi_dpi_freq_mhz = 0;
  int32_t dsi_hsync_pulse_width = 0;
  int32_t dsi_hsync_back_porch = 0;
  int32_t dsi_hsync_front_porch = 0;
  int32_t dsi_vsync_pulse_width = 0;
  int32_t dsi_vsync_back_porch = 0;
  int32_t dsi_vsync_front_porch = 0;
  int32_t aux_ldo_chan = 0;
  int32_t aux_ldo_mv = 0;
  bool operator==(const DsiValues&) const = default;
};
inline constexpr int kDsiValueCount = 12;

struct Esp32Settings {
  // The state at window creation: the lists filled and their first (or
  // usual) entry selected, the run-time edits at their initial texts. The
  // configuration defaults are ApplyDefaults (board_config.h).
  Esp32Settings();

  // --- device strip ---------------------------------------------------------
  QString deviceName;                    // "Name:"
  QString comPort;                       // "Port:" (any text)
  ChoiceList baudRate;                   // "Baud: "

  // --- hardware page --------------------------------------------------------
  ChoiceList mcu;                        // "MCU model :"
  ChoiceList flashMode;                  // "Flash Mode :" (depends on the MCU)
  ChoiceList flashSize;                  // "Flash Size :"
  QString devId;                         // "Device Name :"
  QString macAddress;                    // "MAC Address :"

  // --- storage page ---------------------------------------------------------
  QString zorvApp;                       // "App File:  "
  bool sdEnable = false;
  ChoiceList sdDriveMaster;              // "Primary:  " "No", "Yes"
  QString sdMiso, sdMosi, sdSclk, sdCs;

  // --- display page ---------------------------------------------------------
  ChoiceList controller;                 // "Controller: "
  ChoiceList displayBus;                 // "Bus:" "SPI", "QSPI", "i80", "MIPI-DSI"
  QString width, height, offsetX, offsetY;
  ChoiceList rotation;                   // "0" .. "7"
  bool invert = false;
  ChoiceList spiHost;                    // "SPI1" .. "SPI3"
  ChoiceList spiMode;
  ChoiceList frequencyWrite;
  ChoiceList frequencyRead;
  ChoiceList dmaChannel;
  bool useLock = false;                  // "Enable SPI blocking:"
  QString memoryWidth, memoryHeight;     // "Mem W:", "Mem H:"
  QString dummyReadPixel, dummyReadBits; // never shown
  bool spi3Wire = true, rgbOrder = false, readable = true, busShared = true, dlen16Bit = false;  // never shown
  QString pinMiso, pinMosi, pinSclk, pinCs, pinDc, pinRst, pinBl;
  QString pinWr, pinRd;
  std::array<QString, 8> pinData;        // D0 .. D7
  std::array<QString, 4> pinQspi;        // IO0 .. IO3
  QString pinTe, pinPen;                 // never shown
  std::array<QString, kDsiValueCount> dsiEdits;  // in DsiValues order
  DsiValues dsi;                         // the authority; the edits show it

  // --- audio page -----------------------------------------------------------
  bool audioEnable = false;
  ChoiceList audioBackend;               // "null", "i2s", "buzzer"
  bool audioStereo = true;
  ChoiceList audioSampleRate;            // "22050", "44100"
  QString audioBlockFrames;
  QString audioBuzzerPin;
  QString audioI2sPort, audioMclk, audioBclk, audioWs, audioDout, audioDin, audioMclkMultiple;
  ChoiceList audioTaskCore;              // "opposite", "0", "1"
  QString audioTaskPriority, audioTaskStack;

  // --- network page ---------------------------------------------------------
  bool wifiEnable = false;
  QString wifiSsid, wifiPassword;
  bool ipStatic = false;
  QString ipv4, subnet, gateway, dnsPrimary, dnsSecondary;
  bool ntpEnable = false;
  QString ntpServer;
  bool mqttEnable = false;
  QString mqttServer, mqttPort;
  bool mqttRetain = false;
  ChoiceList mqttQos;                    // "0", "1", "2"
  QString mqttId, mqttUser, mqttPassword;
  QString mqttWillTopic, mqttWillMessage;
  ChoiceList mqttWillQos;                // "0", "1", "2"
  bool mqttWillRetain = false;
  bool mqttCleanSessions = true;
  bool mqttTimeSend = true;
  int32_t mqttInterval = 60000;          // "Interval ms: " (a spin box)
  bool mqttStatusSend = true;

  bool operator==(const Esp32Settings&) const = default;
};

// The DSI values by position, with their configuration member names.
struct DsiMember {
  const char* key;
  int32_t DsiValues::*value;
};
const std::array<DsiMember, kDsiValueCount>& DsiMembers();

// Refills the flash-mode list for the MCU text (exactly "ESP32-S3" or
// "ESP32-P4", else the ESP32's modes), selects its first mode, then refreshes
// the SPI host list (RefreshSpiHostList).
void LoadFlashModes(Esp32Settings& settings);
