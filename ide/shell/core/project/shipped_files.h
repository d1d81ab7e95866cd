// Files shipped beside the IDE that the user may change live in the
// configuration folder: they are copied there at start without replacing
// anything the user already has.
#pragma once

#include <QString>

// Copies the tree of from into to; existing files are kept, missing folders
// made. Returns the number of files copied.
int CopyTreeWithoutOverwrite(const QString& from, const QString& to);

// DriversI2C beside the executable -> <config>/DriversI2C, and
// Resources/HWProfiles -> <config>/HWProfiles, when they exist.
void CopyShippedLibraries(const QString& executableFolder, const QString& configFolder);
