// The compiler's state outside a CompileSession, in one record: the
// compiler's counterpart of the VM state. A command-line compile starts from
// it as constructed; the console resets it after every command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/driver/node_file_ranges.h"
#include "compiler/front/errors.h"
#include "platform/local_socket.h"

struct CompileContext {
  std::vector<CompileError> errors;  // front/errors.h: the error list, in the order added
  std::size_t omittedErrors = 0;     // errors added after the list was full
  uint32_t nextNodeId = 0;           // front/ast.h: node ids in creation order
  std::vector<NodeFileRange> nodeFileRanges;  // driver/node_file_ranges.h: one per parsed file
  CurrentNodeRange currentNodeRange;
  std::string currentSourceText;  // the text being parsed; the console also reads its command lines into it
  zorv::LocalSocket ideSocket;    // driver/pipe_reporter.h: the IDE's socket, when connected
  // The project root given with -r (empty without): the folders between it
  // and the output files may not be links (output_files.h).
  std::string givenProjectRoot;
  bool treesLeftToExit = false;   // exit_release.h
};

extern CompileContext compileContext;

// Back to the start: no errors (listed or omitted), node ids from 0, no file ranges, no source
// text, the IDE socket closed.
void ResetCompileContext();
