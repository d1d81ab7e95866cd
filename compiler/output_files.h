// The program file and its debug file as a compile writes them: each built
// under a temporary name in its folder, never written through a link, and
// the two put in place together or not at all.
//
// A link as either file is replaced by the new file; what it names stays
// untouched. Below the project root, every folder between the root and the
// files is guarded as well: a link there is refused, naming it. A missing
// folder is not created: the open fails, as for any file that cannot be made.
#pragma once

#include <string>

#include "platform/staged_file.h"

// Opens the temporary file of an output file (StagedFile::openNoLinks);
// false with the reason in *reason.
bool OpenOutputFile(StagedFile& file, int guardedFolders, std::string* reason);

// Renames two completely written files of one folder into place, the debug
// file first (none: the program file alone). When the program file's rename
// fails, the debug file's previous content (or its absence) is put back, so
// the pair is replaced together or not at all. The files before are kept
// under temporary names until both are in place, and those names are gone
// when this returns. False with the reason in *reason (the caller discards
// what was not committed).
bool CommitOutputPair(StagedFile& program, StagedFile* debug, int guardedFolders, std::string* reason);
