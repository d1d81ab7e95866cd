// Small song documents for the compiler tests and the bytes they start with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"

using Bytes = std::vector<uint8_t>;

inline const char* const kToneInstrument = R"({"id":0,"type":"tone"})";

// A song: `settings` are root members, `rows` the elements of "rows".
inline std::string Song(const std::string& rows, const std::string& settings = R"("loop":false)",
                        const std::string& instruments = kToneInstrument) {
  return R"({"version":1,"format":"tracker",)" + settings + R"(,"instruments":[)" + instruments + R"(],"rows":[)" +
         rows + "]}";
}

// `count` copies of `item` joined by commas.
inline std::string Repeat(const std::string& item, size_t count) {
  std::string out;
  out.reserve((item.size() + 1) * count);
  for (size_t i = 0; i < count; i++) {
    if (i > 0) out += ',';
    out += item;
  }
  return out;
}

// The 26-byte record of a default tone (kind 0) or noise (kind 1) instrument.
inline Bytes DefaultRecord(uint8_t id, uint8_t kind) {
  Bytes record(26, 0);
  record[0] = id;
  record[1] = kind;
  record[3] = 192;
  record[4] = 50;
  return record;
}

// Header (72 ms, volume 185) and instrument section, then `stream`.
inline Bytes Resource(const Bytes& stream, bool loop = false, uint16_t loopOffset = 0,
                      std::vector<Bytes> records = {DefaultRecord(0, 0)}) {
  Bytes bytes{static_cast<uint8_t>(loop ? 0x11 : 0x10), 72, 185};
  if (loop) {
    bytes.push_back(loopOffset & 0xFF);
    bytes.push_back(loopOffset >> 8);
  }
  bytes.push_back(static_cast<uint8_t>(records.size()));
  for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  return bytes;
}

// The byte-exact cases (compiler_bytes_test.cpp), also played by the VM's reader.
struct ByteCase {
  const char* name;
  std::string song;
  Bytes bytes;
};
const std::vector<ByteCase>& ByteCases();
