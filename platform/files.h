// File operations the C library does not offer.
#pragma once

// Renames without ever replacing an existing target; false when the target
// exists or the rename fails.
bool RenameNoReplace(const char* from, const char* to);
// The same for names relative to folder descriptors (renameat2's arguments).
bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

// Writes the whole content to a temporary file in the same folder and renames
// it into place, so the target is never half-written. False on any failure
// (the old file, if any, is left as it was). The new file gets exactly `mode`.
bool WriteFileAtomically(const char* path, const void* data, unsigned long size, unsigned mode = 0644);
