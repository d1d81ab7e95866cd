// Cost of one tick of the simulator window (offscreen): the block copied in,
// every card updated, the 49 rows refreshed and everything repainted, with
// 11 cards (one of each kind, a 1,024-LED strip shown anew at every tick).
// Reference in the same run: the same window with no rows and no cards (the
// copy of the block and an empty repaint). The tick runs every 30 ms.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ide/shell/core/prompter.h"
#include "ide/simulator/views/simulator_window.h"
#include "platform/shared_memory.h"

namespace {

// The number of timed ticks. With 200 ticks the median index is 100, the upper of the two middle
// times.
constexpr int kRuns = 200;

// Each tick sets the strip's updated flag, so the strip is handled as new every time. It then
// calls PollTimer directly, because Measure stops the timer, and processes events so the repaint
// happens inside the timed span. The first ten ticks are untimed warm-up.
double MedianTickMilliseconds(TfrmZorvSim& window, uint8_t* block) {
  auto tick = [&] {
    StoreU8(block, SimStripOffset(0) + kSimStripUpdated, 1);
    window.PollTimer();
    QApplication::processEvents();
  };
  for (int i = 0; i < 10; i++) tick();
  std::vector<double> times;
  for (int i = 0; i < kRuns; i++) {
    const auto start = std::chrono::steady_clock::now();
    tick();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Clears the whole block first, then writes every field the window reads. The magic value is
// written after every other field.
void FillBoard(uint8_t* block) {
  std::fill(block, block + kSimBridgeSize, 0);
  StoreU8(block, kSimAliveOffset, 1);
  for (int pin = 0; pin < kSimPinCount; pin++) {
    // Odd pins get mode 1 and even pins mode 3. Every third pin, starting at pin 0, reads level 1,
    // and pin 5 reads analog 400.
    StoreU8(block, SimPinOffset(pin) + kSimPinMode, pin % 2 ? 1 : 3);
    StoreU8(block, SimPinOffset(pin) + kSimPinLevel, pin % 3 == 0);
    StoreU16LE(block, SimPinOffset(pin) + kSimPinAnalog, (uint16_t)(pin * 80));
    StoreU8(block, SimPinOffset(pin) + kSimPinChannel, kSimNone);
  }
  for (int channel = 0; channel < kSimChannelCount; channel++) {
    const size_t at = SimChannelOffset(channel);
    StoreU32LE(block, at + kSimChannelFrequency, channel < 4 ? 2 : 5000);
    StoreU8(block, at + kSimChannelResolution, 8);
    StoreU16LE(block, at + kSimChannelDuty, (uint16_t)(channel * 16));
    StoreU8(block, at + kSimChannelPin, (uint8_t)(channel * 2));
    // Links the channel's pin back to its channel. This overwrites the kSimNone written in the pin
    // loop, so that loop has to run first. Channel 3, for example, drives pin 6 with duty 48 at
    // frequency 2.
    StoreU8(block, SimPinOffset(channel * 2) + kSimPinChannel, (uint8_t)channel);
  }
  const size_t strip = SimStripOffset(0);
  StoreU8(block, strip + kSimStripInUse, 1);
  StoreU8(block, strip + kSimStripPin, 48);
  StoreU16LE(block, strip + kSimStripCountField, 1024);
  StoreU8(block, strip + kSimStripBrightness, 200);
  // The byte value wraps at 8 bits: LED byte 40 gives 280, which is stored as 24.
  for (int i = 0; i < 3 * 1024; i++) block[kSimPixelsOffset + i] = (uint8_t)(i * 7);
  StoreU32LE(block, kSimMagicOffset, kSimBridgeMagic);
}

// The empty wiring has no pins. The full wiring lists gpio 0 to 48, which is the 49 rows checked
// in Measure. The first ten pins each get one device, pin 48 gets the strip, and the rest are
// free.
QByteArray Wiring(bool full) {
  if (!full) return R"({"pins": []})";
  const char* devices[] = {"Red LED", "Green LED", "Blue LED", "Pushbutton", "Switch", "Potentiometer",
                           "Temperature", "Oscilloscope", "Phototransistor", "Signal generator"};
  QByteArray json = R"({"pins": [)";
  for (int pin = 0; pin <= 48; pin++) {
    const char* device = pin < 10 ? devices[pin] : pin == 48 ? "WS2812 Strip" : "-- Free --";
    json += QByteArray(pin ? "," : "") + R"({"gpio": )" + QByteArray::number(pin) + R"(, "connectedTo": ")" + device + "\"}";
  }
  return json + "]}";
}

// Builds a temporary project holding the wiring file and opens a window on it. Returns -1 when the
// file cannot be written or the full window did not take the board.
double Measure(bool full, uint8_t* block) {
  QTemporaryDir project;
  QDir(project.path()).mkpath(QStringLiteral("Config"));
  QFile file(project.path() + QStringLiteral("/Config/zorv_sim.json"));
  if (!file.open(QIODevice::WriteOnly)) return -1;
  file.write(Wiring(full));
  file.close();
  DecliningPrompter prompter;
  TfrmZorvSim window([&] { return project.path(); }, prompter);
  // The window is a local object, so closing it must not delete it.
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.Timer().stop();
  window.resize(1300, 800);
  window.show();
  QApplication::processEvents();
  FillBoard(block);
  const double milliseconds = MedianTickMilliseconds(window, block);
  if (full && (window.Pins().rowCount() != 49 || window.Cards().size() != 11 || !window.Link().IsConnected())) {
    std::fprintf(stderr, "sim_panel_tick: the window did not take the board\n");
    return -1;
  }
  window.hide();
  return milliseconds;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The process id keeps concurrent runs from sharing a block. The name is exported under
  // ZORV_SIM_MEM_NAME before any window exists, and the block is created under that same name.
  const std::string name = "/ZorvSimBench_" + std::to_string(getpid());
  setenv("ZORV_SIM_MEM_NAME", name.c_str(), 1);
  SharedMemory block;
  if (!SharedMemoryCreate(name.c_str(), kSimBridgeSize, &block)) {
    std::fprintf(stderr, "sim_panel_tick: no shared memory\n");
    return 1;
  }
  // Both measurements reuse one block, and Measure refills it each time.
  const double empty = Measure(false, block.base);
  const double full = Measure(true, block.base);
  // The block is closed and unlinked before a failed measurement returns.
  SharedMemoryClose(&block);
  SharedMemoryUnlink(name.c_str());
  if (empty < 0 || full < 0) return 1;
  // At 3 ms, for example, a tick takes 10% of the 30 ms period.
  std::printf("simulator window tick, 49 rows and 11 cards (1,024-LED strip shown each tick): %.3f ms median "
              "(%.1f%% of the 30 ms period)\n",
              full, full / 30 * 100);
  // std::max keeps an empty reference of zero from dividing.
  std::printf("  reference, the same window empty: %.3f ms; ratio %.1fx\n", empty, full / std::max(empty, 1e-6));
  return 0;
}
