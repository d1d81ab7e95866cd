// Board configuration file boot.cfg, beside the program file.
#pragma once

#include <cstdint>
#include <string>

// Texts hold at most their array size - 1 characters (longer text is cut).
struct BootConfig {
  char devId[30];
  struct {
    bool enable;
    char server[39];
    int32_t port;
    bool retain;
    int32_t qos;
    char id[30];
    char user[30];
    char password[39];  // never printed
    bool cleanSession;
    char willTopic[150];
    char willMessage[63];
    int32_t willQos;
    bool willRetain;
    bool timeSend;
    int32_t timeInterval;  // ms
    bool statusSend;
  } mqtt;
  struct {
    int32_t scale;  // 1..4
  } window;
};

// Zero-filled at start except window.scale = 1.
extern BootConfig g_bootConfig;

enum BootConfigState : int32_t {
  BOOT_CONFIG_NOT_LOADED = 0,
  BOOT_CONFIG_LOADED = 1,    // read; members it lacks took their defaults
  BOOT_CONFIG_MISSING = 2,   // no file: defaults applied
  BOOT_CONFIG_UNUSABLE = 3,  // a file that could not be read or parsed: defaults applied, file kept
};

// g_programFolder + "boot.cfg" (the current folder when there is no folder).
std::string BootConfigPath();

// True when the file was read and its root is a JSON object. Otherwise the
// defaults are in g_bootConfig and BootConfigLoadState() tells why.
bool LoadBootConfig();
BootConfigState BootConfigLoadState();
void ApplyDefaultBootConfig();
// Writes the record (CR LF line ends, password masked in the echo). Refuses,
// returning false, to replace a file that LoadBootConfig found unusable, so
// the usual `if (!LoadBootConfig()) SaveBootConfig();` writes the defaults
// only where there was no file.
bool SaveBootConfig();
