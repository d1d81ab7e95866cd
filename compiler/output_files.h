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
//
// Compiles into one folder put their pairs in place one at a time (a lock
// on the folder, which ends with the process that holds it), so the folder
// always ends with the program and the debug file of one compile. A
// previous file that another writer took away meanwhile is nothing to keep,
// and a previous file is never put back over a name another writer took
// (it stays under its temporary name, named in the reason).
// Once its pair is in place, a compile removes what compiles that no longer
// run left of the two names (their temporary files and kept previous
// files: a compile killed while it moved its files).
bool CommitOutputPair(StagedFile& program, StagedFile* debug, int guardedFolders, std::string* reason);

// A test seam: set in the environment to a number N, it makes
// CommitOutputPair stop its own process (SIGSTOP) right before its Nth
// change to the folder, for a test to kill it there or let it go on:
// 1 keeping the previous debug file (before the folder's lock is taken),
// 2 keeping the previous program file, 3 and 4 renaming the new debug and
// program files into place, 5 and 6 removing the kept previous files.
inline constexpr char kStopBeforeOutputStepVariable[] = "ZORV_TEST_STOP_BEFORE_OUTPUT_STEP";
