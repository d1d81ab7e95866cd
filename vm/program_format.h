// The program file (.zxr): a 76-byte little-endian header, the code marker, and
// a body of text records (one per function). Shared by the writer and the loader.
//
//   offset size field
//        0    4 magic "XRZV" (u32 0x565A5258)
//        4    1 major version (0; the loader refuses any other)
//        5    1 minor version
//        6    1 patch version
//        7    1 flags: bit 0 debug, bit 1 compressed bytecode (reported only)
//        8    4 time: low 32 bits of the seconds since 1970
//       12    2 header size (at least 76; the marker search starts there)
//       14    2 reserved
//       16    4 body size: bytes from the end of the marker to the end of the file
//       20    4 function count
//       24   32 SHA-256 of the body
//       56   20 reserved
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kProgramMagic = 0x565A5258;
constexpr uint8_t kProgramMajorVersion = 0;
constexpr uint8_t kProgramMinorVersion = 9;
constexpr uint8_t kProgramPatchVersion = 6;
constexpr int kProgramHeaderSize = 76;
constexpr char kProgramCodeMarker[] = "ZXRCODE";
constexpr int kProgramCodeMarkerLength = 7;
// The marker must start within this many bytes after the header.
constexpr int kProgramMarkerSearchLimit = 1024;
// Tokens (names included) are at most this many bytes.
constexpr int kProgramMaxTokenLength = 127;
constexpr uint32_t kProgramMaxFunctionCount = 357913941;
// Size of the body's SHA-256 in the header.
constexpr int kProgramDigestSize = 32;
// A function's parameters, captured variables and locals; a slot operand is
// one byte, so locals and upvalues fit 256 and the arity 255 (slot 0 is the callee).
constexpr int kProgramMaxArity = 255;
constexpr int kProgramMaxUpvalues = 256;
constexpr int kProgramMaxLocals = 256;

constexpr uint8_t kProgramFlagDebug = 1;
constexpr uint8_t kProgramFlagCompressed = 2;

struct ZxrHeader {
  uint32_t magic;
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint8_t patchVersion;
  uint8_t flags;
  uint32_t time;
  uint16_t headerSize;
  uint16_t reserved;
  uint32_t bodySize;
  uint32_t functionCount;
  uint8_t digest[kProgramDigestSize];
};

// Explicit byte offsets: the layout never depends on the compiler's packing.
inline void EncodeZxrHeader(const ZxrHeader& header, uint8_t out[kProgramHeaderSize]) {
  auto put16 = [&](int at, uint16_t v) {
    out[at] = (uint8_t)v;
    out[at + 1] = (uint8_t)(v >> 8);
  };
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
  };
  std::memset(out, 0, kProgramHeaderSize);
  put32(0, header.magic);
  out[4] = header.majorVersion;
  out[5] = header.minorVersion;
  out[6] = header.patchVersion;
  out[7] = header.flags;
  put32(8, header.time);
  put16(12, header.headerSize);
  put16(14, header.reserved);
  put32(16, header.bodySize);
  put32(20, header.functionCount);
  std::memcpy(out + 24, header.digest, kProgramDigestSize);
}

inline ZxrHeader DecodeZxrHeader(const uint8_t in[kProgramHeaderSize]) {
  auto get16 = [&](int at) { return (uint16_t)(in[at] | (in[at + 1] << 8)); };
  auto get32 = [&](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | in[at + i];
    return v;
  };
  ZxrHeader header;
  header.magic = get32(0);
  header.majorVersion = in[4];
  header.minorVersion = in[5];
  header.patchVersion = in[6];
  header.flags = in[7];
  header.time = get32(8);
  header.headerSize = get16(12);
  header.reserved = get16(14);
  header.bodySize = get32(16);
  header.functionCount = get32(20);
  std::memcpy(header.digest, in + 24, kProgramDigestSize);
  return header;
}

// The digest as the consoles print it: "%02x" per byte, a space after every
// fourth byte except the last. out holds at least 72 bytes.
inline void FormatProgramDigest(const uint8_t digest[kProgramDigestSize], char* out) {
  static const char kHex[] = "0123456789abcdef";
  char* p = out;
  for (int i = 0; i < kProgramDigestSize; i++) {
    *p++ = kHex[digest[i] >> 4];
    *p++ = kHex[digest[i] & 15];
    if (i % 4 == 3 && i != kProgramDigestSize - 1) *p++ = ' ';
  }
  *p = 0;
}
