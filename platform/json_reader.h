// The one way JSON text from a file or a peer is read: within a size, a
// nesting depth and a time limit, in time linear in its length, with a
// failure as text instead of an exception.
//
// nlohmann's own parse is not used for outside input: with ordered_json each
// member is looked up among the ones before it (quadratic in the members of
// an object), and nothing bounds the nesting, so copying or freeing a deeply
// nested value exhausts the stack.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct JsonLimits {
  uint64_t maxBytes = uint64_t(64) << 20;     // longer text is refused before parsing
  int maxDepth = 256;                         // arrays and objects nested deeper are refused
  std::chrono::milliseconds maxTime{10000};   // the parse gives up after this long
};

// Parses the whole text into value. False, with value null and a message in
// error (the parser's own message for a syntax error, or the limit reached:
// "JSON nested deeper than 256 levels", "JSON text larger than N bytes",
// "JSON took longer than N ms to read"). Objects keep their members' order; a
// repeated member name keeps its first place and takes its last value.
// Never throws.
bool ReadJson(std::string_view text, nlohmann::ordered_json& value, std::string& error,
              const JsonLimits& limits = {});
bool ReadJson(std::string_view text, nlohmann::json& value, std::string& error, const JsonLimits& limits = {});

// Reads a regular file of at most limits.maxBytes (platform/bounded_file.h),
// then its JSON. The error names the file.
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& value, std::string& error,
                  const JsonLimits& limits = {});
