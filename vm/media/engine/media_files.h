// How the media engines open the files they read: plain fopen until the media
// runtime installs the storage-unit opener, which keeps every link beneath the
// unit's folder (OpenUnitFile).
#pragma once

#include <cstdio>

using MediaFileOpener = FILE* (*)(const char* hostPath);
void SetMediaFileOpener(MediaFileOpener opener);

// The file opened for reading, binary; null with errno set.
FILE* OpenMediaFile(const char* hostPath);

// Why an open failed, for messages ("it leads out of its storage unit" for
// EXDEV, a folder, not a regular file, too large), or null for any other error.
const char* MediaFileProblem(int error);
