// Golden files: many cases in one text file, each an input and the output the
// code under test must give for it.
//
//   ### name of the case
//   input lines
//   ---
//   expected output lines
//
// With ZORV_UPDATE_GOLDEN=1 in the environment the test writes what the code
// gives back into the file instead of comparing (then review the diff).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct GoldenCase {
  std::string name;
  std::string input;
  std::string expected;
};

// Path under the source tree, e.g. "tests/language/parser/golden/statements.txt".
std::string GoldenPath(const std::string& relative);
std::vector<GoldenCase> ReadGoldenFile(const std::string& path);
void WriteGoldenFile(const std::string& path, const std::vector<GoldenCase>& cases);

// Runs every case of the file through `run` and compares (or updates).
void CheckGoldenFile(const std::string& relative, const std::function<std::string(const GoldenCase&)>& run);

// A whole file holding the expected output (e.g. a fixture project's
// expected_analyze.txt); compared, or rewritten under ZORV_UPDATE_GOLDEN=1.
void CheckGoldenText(const std::string& relative, const std::string& actual);
