// The commands a tool's usage text describes, for the tests of --help: the
// first word of each line that starts with two spaces and a lower-case
// letter ("  check DIR [FILE] ..."), once per line. Continuation lines (more
// spaces) and notes (a capital) are no command's.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> UsageLineCommands(const std::string& usage) {
  std::vector<std::string> commands;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] < 'a' || line[2] > 'z') continue;
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

// Whether a command's help describes that command and no other, on as many
// lines as the tool's full usage describes it.
inline bool DescribesOnly(const std::string& help, const std::string& fullUsage, const std::string& command) {
  const std::vector<std::string> lines = UsageLineCommands(help);
  size_t inFull = 0;
  for (const std::string& name : UsageLineCommands(fullUsage)) inFull += name == command ? 1 : 0;
  for (const std::string& name : lines) {
    if (name != command) return false;
  }
  return !lines.empty() && lines.size() == inFull;
}
