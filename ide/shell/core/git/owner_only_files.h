// The files a project keeps owner-only because they hold passwords or API
// keys (Wi-Fi, MQTT): the device profiles, the board configuration, the
// boot.cfg made for the flash (and the one ZorvVM writes beside a program)
// and the file-system image built from the data folder. Git never stages one
// on its own (Stage All, the first commit); staging one by name stays the
// user's choice. The ESP32 tools and ZorvVM write them, and the shell core may
// not include those, so the list is kept here: it changes with them.
#pragma once

#include <QString>

// path: relative to the project folder with '/' between folders, as git
// prints it (quoted or not).
bool IsOwnerOnlyProjectFile(const QString& path);
