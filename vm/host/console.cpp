/*
 * Prints the VM's startup text: the logo framed by rules with a version line, the terminal title
 * escape, and the usage line on standard error.
 */
#include "vm/host/console.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kCredit = " - Zorv scripting runtime";
constexpr const char* kRule = "___________________________________________________________________";

constexpr const char* kLogo[9] = {
    "#######  #####  ######  ##   ##   ##   ## ##   ##",
    "     ## ##   ## ##   ## ##   ##   ##   ## ### ###",
    "    ##  ##   ## ##   ## ##   ##   ##   ## #######",
    "   ##   ##   ## ##   ## ##   ##   ##   ## ## # ##",
    "  ##    ##   ## ######   ## ##     ## ##  ##   ##",
    " ##     ##   ## ## ##    ## ##     ## ##  ##   ##",
    "##      ##   ## ##  ##   ## ##     ## ##  ##   ##",
    "##      ##   ## ##   ##   ###       ###   ##   ##",
    "#######  #####  ##   ##    #         #    ##   ##",
};

}  // namespace

void PrintBanner() {
  std::printf("%s\n", kRule);
  // Each of the nine logo rows gets the same fixed indent, so the rows stay aligned with one
  // another.
  for (const char* line : kLogo) std::printf("              %s\n", line);
  std::printf("%s\n", kRule);
  std::printf(" Version %s%s\n", kVMVersion, kCredit);
  std::printf("%s\n\n", kRule);
}

void SetVMConsoleTitle() {
  if (!isatty(STDOUT_FILENO)) return;
  // ESC ] 0 ; text BEL is the xterm-style sequence that sets both the window title and the icon
  // name.
  std::printf("\033]0;ZORV Console VM v%s%s\007", kVMVersion, kCredit);
  // Flushed at once, since the sequence carries no newline to push it out of a buffered stream.
  std::fflush(stdout);
}

void PrintUsage() { std::fputs("Use: ZorvVM [--debug][--debug-pipe=PIPE_NAME] <program_name>\n", stderr); }
