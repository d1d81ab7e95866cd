/*
 * Checks the SHA-256 routines in two ways. First, Sha256Digest is run on fixed message and digest
 * pairs. Second, both the one-shot Sha256Digest and the incremental Sha256 Update/Final path are
 * compared with the sha256sum tool on random data of chosen lengths. Hex turns a 32-byte digest
 * into the 64 lowercase hex characters that the expected strings use.
 */
#include <random>

#include "loader_fixture.h"

namespace {

// Each byte becomes two characters, high nibble first, so byte 0xab becomes "ab" and the result is
// always 64 characters.
std::string Hex(const uint8_t digest[32]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 32; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

}  // namespace

class Sha256Test : public ProgramFileTest {};

TEST_F(Sha256Test, KnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    uint8_t digest[32];
    Sha256Digest(c.message.data(), c.message.size(), digest);
    // Only the size is streamed on failure, since one message is a million bytes long.
    EXPECT_EQ(Hex(digest), c.digest) << c.message.size() << " bytes";
  }
}

// Lengths around the block and padding edges, fed whole and in uneven pieces, against sha256sum.
TEST_F(Sha256Test, MatchesSha256sumAtEveryBlockEdge) {
  // The fixed seed gives the same data on every run, so a failure reproduces.
  std::mt19937 random(7);
  // SHA-256 appends a 0x80 byte and an 8-byte length. So 55 bytes is the longest message that fits
  // one 64-byte block, and 56 forces a second block; 119 and 120 repeat that edge one block later.
  for (size_t size : {size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(119),
                      size_t(120), size_t(128), size_t(4097), size_t(100003)}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteBytes(PathOf("data.bin"), bytes);
    // sha256sum prints the hex digest and then the file name, so the first 64 characters are the
    // digest alone.
    const std::string expected = RunProcess({"sha256sum", PathOf("data.bin")}).out.substr(0, 64);
    uint8_t whole[32];
    Sha256Digest(bytes.data(), bytes.size(), whole);
    EXPECT_EQ(Hex(whole), expected) << size << " bytes";
    Sha256 pieces;
    // Steps follow step * 3 % 97 + 1, giving 1, 4, 13, 40, 24 and so on. Pieces therefore stay
    // between 1 and 97 bytes and cross 64-byte block edges at varying points; the last piece is
    // clipped to what remains.
    for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 97 + 1)
      pieces.Update(bytes.data() + at, std::min(step, size - at));
    uint8_t pieced[32];
    pieces.Final(pieced);
    EXPECT_EQ(Hex(pieced), expected) << size << " bytes in pieces";
  }
}
