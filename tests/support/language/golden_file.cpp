/*
 * Reads, writes and checks golden files, whose cases are laid out as "### name", input lines,
 * "---", then expected lines. CheckGoldenFile resolves the path through GoldenPath and parses it
 * with ReadGoldenFile. When ZORV_UPDATE_GOLDEN starts with '1', it runs every case and rewrites
 * the file through WriteGoldenFile instead of comparing. CheckGoldenText applies the same
 * compare-or-rewrite choice to one whole file of expected output.
 */
#include "tests/support/language/golden_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// When ZORV_SOURCE_DIR is unset, the path is taken relative to the current folder.
std::string GoldenPath(const std::string& relative) {
  const char* root = std::getenv("ZORV_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

std::vector<GoldenCase> ReadGoldenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<GoldenCase> cases;
  std::string line;
  bool inExpected = false;
  while (std::getline(in, line)) {
    // A "### " line starts a new case whose name is the rest of the line; any later "---" in that
    // case is part of the expected text.
    if (line.rfind("### ", 0) == 0) {
      cases.push_back({line.substr(4), std::string(), std::string()});
      inExpected = false;
      continue;
    }
    if (cases.empty()) continue;  // text before the first case
    if (!inExpected && line == "---") {
      inExpected = true;
      continue;
    }
    (inExpected ? cases.back().expected : cases.back().input) += line + "\n";
  }
  return cases;
}

void WriteGoldenFile(const std::string& path, const std::vector<GoldenCase>& cases) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // No separator is written between cases, so the next "### " starts a line only if the expected
  // text ends in a newline.
  for (const GoldenCase& c : cases) out << "### " << c.name << "\n" << c.input << "---\n" << c.expected;
}

void CheckGoldenFile(const std::string& relative, const std::function<std::string(const GoldenCase&)>& run) {
  const std::string path = GoldenPath(relative);
  std::vector<GoldenCase> cases = ReadGoldenFile(path);
  // An empty result, from a missing file or one with no "### " line, stops the check.
  ASSERT_FALSE(cases.empty()) << "no cases in " << path;
  const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
  if (update && *update == '1') {
    // Update mode never compares anything; it writes every case's current output back into the
    // file.
    for (GoldenCase& c : cases) c.expected = run(c);
    WriteGoldenFile(path, cases);
    return;
  }
  for (const GoldenCase& c : cases) {
    // The trace names the file and the case in any failure.
    SCOPED_TRACE(relative + ": " + c.name);
    EXPECT_EQ(run(c), c.expected);
  }
}

void CheckGoldenText(const std::string& relative, const std::string& actual) {
  const std::string path = GoldenPath(relative);
  const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
  if (update && *update == '1') {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing file is a failure outside update mode only; update mode creates it.
  ASSERT_TRUE(in.good()) << "missing " << path;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << relative;
}
