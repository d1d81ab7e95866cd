// The program file loader: reads a .zxr (vm/program_format.h) into function
// objects, checks every function (vm/program_verifier.h) and returns the
// top-level function. Reports and errors go to standard output.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vm/object.h"
#include "vm/program_format.h"

// The top-level function (the last record) as an object Value, or an error
// code Value: ERR_FILE_NOT_FOUND when the file cannot be opened,
// ERR_INVALID_FORMAT for every other failure (one "Error: ..." line printed).
// Runs with collection off; what it creates lives until FreeVM.
Value LoadProgram(const char* path);

// Reads and reports the header, finds the code marker and checks the digest
// (a mismatch only warns). Leaves the stream at the body start.
bool ReadProgramHeader(FILE* stream, ZxrHeader* header, long* bodyStart);
// True only when the body's SHA-256 matches the header.
bool VerifyProgramChecksum(FILE* stream, const ZxrHeader& header, long bodyStart);

// A token: at most 127 non-whitespace bytes after skipped whitespace; the one
// whitespace byte that ends it is consumed. False at end of file before a token,
// or for a longer token (buffer then empty).
bool ReadToken(FILE* stream, char buffer[kProgramMaxTokenLength + 1]);
// A token wholly made of digits of the base, no sign, not above maximum.
bool ReadUnsigned(FILE* stream, int base, uint64_t maximum, uint64_t* value);
// Current position and total size; -1 when the stream cannot tell.
long StreamTell(FILE* stream);
long StreamSize(FILE* stream);
