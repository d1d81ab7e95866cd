// The one way JSON text from a file or a peer is read: within a size, a
// nesting depth, a memory and a time limit, in time linear in its length,
// with a failure as text instead of an exception.
//
// nlohmann's own parse is not used for outside input: with ordered_json each
// member is looked up among the ones before it (quadratic in the members of
// an object), and nothing bounds the nesting, so copying or freeing a deeply
// nested value exhausts the stack.
//
// The time limit is the reading thread's processor time, so that how busy the
// machine is never decides whether a text is read. It covers the whole read,
// freeing included: a value refused half-built is freed before the read
// returns, and freeing takes no longer than building did, so the parse gives
// up once half the time has passed.
// The memory limit keeps a text of tiny values (64 MiB of "{}," is 22
// million objects, well over a gigabyte and seconds to free) from being built.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct JsonLimits {
  uint64_t maxBytes = uint64_t(64) << 20;     // longer text is refused before parsing
  int maxDepth = 256;                         // arrays and objects nested deeper are refused
  uint64_t maxMemory = uint64_t(384) << 20;   // what the value takes in memory, counted as it is built
  std::chrono::milliseconds maxTime{10000};   // processor time of the whole read, freeing a refused value included
};

// Parses the whole text into value. False, with value null and a message in
// error: the parser's own message for a syntax error (a token it quotes is
// cut to its first few dozen bytes and "…"), or the limit reached: "JSON
// nested deeper than 256 levels", "JSON text larger than N bytes", "JSON
// would take more than 384 MiB of memory", "JSON could not be read within
// N ms". Objects keep their members' order; a repeated member name keeps its
// first place and takes its last value. Never throws.
bool ReadJson(std::string_view text, nlohmann::ordered_json& value, std::string& error,
              const JsonLimits& limits = {});
bool ReadJson(std::string_view text, nlohmann::json& value, std::string& error, const JsonLimits& limits = {});

// Reads a regular file of at most limits.maxBytes (platform/bounded_file.h),
// then its JSON; the time limit counts from the start of the file's read.
// The error names the file.
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& value, std::string& error,
                  const JsonLimits& limits = {});
