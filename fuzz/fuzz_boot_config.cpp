// The boot.cfg reader on arbitrary bytes: it loads or falls back to the
// defaults, and the record it leaves always holds terminated texts and a
// window scale of 1 to 4.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "vm/boot_config.h"
#include "vm/vm.h"

namespace {

template <size_t N>
void RequireTerminated(const char (&text)[N]) {
  if (std::memchr(text, 0, N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s", ScratchFolder().c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(BootConfigPath().c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  std::memset(&g_bootConfig, 0x55, sizeof g_bootConfig);
  const bool loaded = LoadBootConfig();
  const BootConfigState state = BootConfigLoadState();
  if (loaded != (state == BOOT_CONFIG_LOADED)) std::abort();
  if (state != BOOT_CONFIG_LOADED && state != BOOT_CONFIG_UNUSABLE) std::abort();
  RequireTerminated(g_bootConfig.devId);
  RequireTerminated(g_bootConfig.mqtt.server);
  RequireTerminated(g_bootConfig.mqtt.id);
  RequireTerminated(g_bootConfig.mqtt.user);
  RequireTerminated(g_bootConfig.mqtt.password);
  RequireTerminated(g_bootConfig.mqtt.willTopic);
  RequireTerminated(g_bootConfig.mqtt.willMessage);
  if (g_bootConfig.window.scale < 1 || g_bootConfig.window.scale > 4) std::abort();
  return 0;
}
