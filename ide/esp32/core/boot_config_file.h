// The board's boot.cfg: the configuration stored in the project's active
// device profile, less the IDE-only keys, in <project>/Build/Flash/boot.cfg.
// The LittleFS image is built from that folder. The file holds the Wi-Fi and
// MQTT passwords the firmware needs, so it is written for its owner only, in
// a folder closed to others (secret_files.h).
#pragma once

#include <QString>

#include "ide/esp32/core/device_profile_store.h"
#include "ide/shell/core/json_text.h"

class GuardedFolder;

// Removes flash_size, chip_type, com_port, baud_rate and bootloader, and,
// when tft is an object, its spi_host_text, spi_mode_text, freq_write_text,
// freq_read_text and dma_channel_text. Everything else stays as it is.
void RemoveIdeOnlyKeys(OrderedJson& config);

// Writes boot.cfg from the stored configuration of the profile activeId names
// in store (loaded by the caller): one line of JSON, UTF-8, owner-only
// (secret_files.h: 0600 from its creation, Build/Flash closed to group and
// others first, a link as the file, Flash or Build refused),
// logging "Deployment configuration generated from active device profile: "
// + path in green. Controls are not consulted: what is written is what was
// last saved. False, with one red log line and nothing written, for: no active
// id, an id the store does not hold, a profile without a configuration, a
// configuration that is not a JSON object, or a failed write.
bool WriteBootConfigFromActiveProfile(const QString& projectFolder, const QString& activeId,
                                      const TESP32DeviceStore& store);
// The same in the project a run holds (project_folders.h): Build and Flash
// are reached through its descriptor.
bool WriteBootConfigFromActiveProfile(const GuardedFolder& project, const QString& activeId,
                                      const TESP32DeviceStore& store);
