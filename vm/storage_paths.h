// The board's two storage units as seen by scripts, mapped onto host folders:
// "flash:" is the program's folder, "sd:" the folder named sd beside it.
// Host paths use '/'; a '\' in a script path is read as a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum StorageUnit : int32_t {
  STORAGE_FLASH = 0,
  STORAGE_SD = 1,
};

// vm.storageUnit: the unit that paths without a "flash:" or "sd:" prefix use
// (File.setUnit changes it).

// Splits a script path into its unit and the unit-relative path, which always
// starts with a separator. False (buffer empty) when the result does not fit in size bytes.
bool SplitUnitPath(const char* scriptPath, int32_t* unit, char* buffer, size_t size);

// The host path of a unit-relative path: the unit's folder, '/', the path with
// every '\' made '/'. A program folder that is empty means the current folder.
// False (buffer empty) when the path has a ".." component, which would climb
// out of the unit, or when the result does not fit in size bytes.
// *folderLength, when given, is the length of the unit's folder in the result
// (the unit-relative part starts after it and its '/').
bool ResolveHostPath(char* buffer, size_t size, int32_t unit, const char* unitPath, size_t* folderLength = nullptr);

// A path as shown in messages: control bytes (ESC, BEL, ...) and DEL become
// \xNN, so a file name cannot drive the terminal that shows the message.
std::string ShownPath(const char* path);

// Opens a host path that ResolveHostPath made, for reading, resolved beneath
// its unit's folder as the File natives resolve theirs: a link that leads out
// of the unit fails with EXDEV, a folder with EISDIR, and a FIFO or a device
// (which could block) with EINVAL. Null with errno set on failure.
FILE* OpenUnitFile(const char* hostPath);
