/*
 * Checks each global native the VM registers by calling it through the BuiltinsTest fixture and
 * comparing the shown result, or the shown error with its code, against expected text. Most groups
 * are tables of CallCase rows passed to ExpectGlobals. The rest call Global directly where a
 * result depends on VM fields, the clock or standard input. The readLine tests write a temporary
 * file, reopen stdin on it and read it back line by line, so the order of calls within each loop
 * matters.
 */
#include <unistd.h>

#include <ctime>
#include <regex>

#include "tests/unit/builtins/builtins_fixture.h"

namespace {

using GlobalsTest = BuiltinsTest;

// Every listed name must map to a native that is not a property, and the table must hold no other
// live entry, so adding or dropping a global changes the count checked at the end.
TEST_F(GlobalsTest, RegistersTheTwentyFourBuiltins) {
  const char* names[] = {"readLine", "clock", "pause", "chr", "randomize", "random", "abs", "round",
                         "sqrt", "len", "memUse", "memFree", "ink", "paper", "cls", "int",
                         "float", "vmerror", "platform", "vlenght", "encode64", "decode64", "rgb", "time"};
  for (const char* name : names) {
    Value native;
    ASSERT_TRUE(TableGet(&vm.globals, ObjValue(CopyCString(name)), &native)) << name;
    EXPECT_TRUE(IsObjKind(OBJ_NATIVE, native)) << name;
    EXPECT_EQ(AsNative(native)->isProperty, 0) << name;
  }
  EXPECT_EQ(TableLiveCount(&vm.globals), 24);
}

TEST_F(GlobalsTest, ConversionsAndArithmetic) {
  const double nan = std::nan("");
  // chr keeps only the low 8 bits of its code and gives an empty string for zero: 321 - 256 = 65
  // is 'A', and 256 wraps to 0. round moves halves away from zero and returns integers unchanged.
  // int wraps to 32 bits, since 4294967301 is 2^32 + 5. rgb clamps each part to 0..255 and
  // truncates: 300, -5 and 12.9 become 255, 0 and 12, giving 255 × 65536 + 12 = 16711692, and 1 ×
  // 65536 + 2 × 256 + 3 = 66051.
  const CallCase cases[] = {
      {"chr", {65}, "\"A\""},
      {"chr", {0}, "\"\""},
      {"chr", {256}, "\"\""},
      {"chr", {321}, "\"A\""},
      {"chr", {}, "ERR_INVALID_ARG_NUMBER: Function 'chr' expects 1 argument, but got 0."},
      {"chr", {"A"}, "ERR_TYPE_MISMATCH: Argument for 'chr' must be an integer."},
      {"abs", {-2147483647 - 1}, "-2147483648"},
      {"abs", {-5}, "5"},
      {"abs", {-1.5}, "1.5"},
      {"abs", {-0.0}, "0.0"},
      {"abs", {true}, "ERR_TYPE_MISMATCH: Argument for 'abs' must be a number."},
      {"round", {2.5}, "3.0"},
      {"round", {-2.5}, "-3.0"},
      {"round", {2.4}, "2.0"},
      {"round", {7}, "7"},
      {"round", {1, 2}, "ERR_INVALID_ARG_NUMBER: Function 'round' expects 1 argument, but got 2."},
      {"sqrt", {16}, "4.0"},
      {"sqrt", {-1.0}, "nan"},
      {"sqrt", {"4"}, "ERR_TYPE_MISMATCH: Argument for 'sqrt' must be a number."},
      {"int", {-3.7}, "-3"},
      {"int", {3.99}, "3"},
      {"int", {true}, "1"},
      {"int", {false}, "0"},
      {"int", {4294967301.0}, "5"},  // low 32 bits of the 64-bit truncation
      {"int", {1e20}, "0"},          // outside 64 bits: the 64-bit minimum, low bits 0
      {"int", {nan}, "0"},
      {"int", {"3"}, "ERR_TYPE_MISMATCH: Cannot convert the given type to an integer."},
      {"float", {false}, "0.0"},
      {"float", {true}, "1.0"},
      {"float", {3}, "3.0"},
      {"float", {Arg::Nil()}, "ERR_TYPE_MISMATCH: Cannot convert the given type to a Float."},
      {"vlenght", {3, 4.0}, "5.0"},
      {"vlenght", {true, 0}, "1.0"},
      {"vlenght", {"3", 4}, "ERR_TYPE_MISMATCH: Arguments for 'vlenght' must be numbers."},
      {"vlenght", {3}, "ERR_INVALID_ARG_NUMBER: Function 'vlenght' expects 2 arguments, but got 1."},
      {"rgb", {300, -5, 12.9}, "16711692"},
      {"rgb", {1e10, nan, -1e10}, "16711680"},  // saturates instead of wrapping
      {"rgb", {1, 2, 3}, "66051"},
      {"rgb", {1, 2, "3"}, "ERR_TYPE_MISMATCH: All arguments for 'rgb' must be numbers."},
      {"rgb", {1, 2}, "ERR_INVALID_ARG_NUMBER: Function 'rgb' expects 3 arguments, but got 2."},
  };
  ExpectGlobals(cases);
}

TEST_F(GlobalsTest, SystemQueriesAndConsole) {
  // vmerror accepts any argument count, ink and paper accept any integer, and pause rejects a
  // negative count and a float with different errors.
  const CallCase cases[] = {
      {"platform", {}, "4"},
      {"platform", {1}, "ERR_INVALID_ARG_NUMBER: Function 'platform' expects 0 arguments, but got 1."},
      {"memFree", {}, "0"},
      {"memFree", {1}, "ERR_INVALID_ARG_NUMBER: Function 'memFree' expects no arguments, but got 1."},
      {"memUse", {1}, "ERR_INVALID_ARG_NUMBER: Function 'memUse' expects no arguments, but got 1."},
      {"vmerror", {}, "0"},
      {"vmerror", {1, 2}, "0"},
      {"ink", {12345}, "nil"},
      {"ink", {1.5}, "ERR_TYPE_MISMATCH: Argument for 'ink' must be an integer."},
      {"paper", {-1}, "nil"},
      {"paper", {}, "ERR_INVALID_ARG_NUMBER: Function 'paper' expects 1 argument, but got 0."},
      {"cls", {}, "nil"},
      {"cls", {1}, "ERR_INVALID_ARG_NUMBER: Function 'cls' expects no arguments, but got 1."},
      {"clock", {1}, "ERR_INVALID_ARG_NUMBER: Function 'clock' expects 0 arguments, but got 1."},
      {"pause", {0}, "nil"},
      {"pause", {-1}, "ERR_INVALID_VALUE: Argument for 'pause' must not be negative."},
      {"pause", {1.0}, "ERR_TYPE_MISMATCH: Argument for 'pause' must be an integer."},
      {"readLine", {1}, "ERR_INVALID_ARG_NUMBER: Function 'readLine' expects no arguments, but got 1."},
  };
  ExpectGlobals(cases);

  // Reading vmerror hands back the stored code and clears it, so a second call right after shows
  // 0.
  vm.vmErrorCode = -3;
  EXPECT_EQ(Show(Global("vmerror", {})), "-3");
  EXPECT_EQ(Show(Global("vmerror", {})), "0");

  // The clock value depends on the time, so it is only checked to be a non-negative integer.
  Value clock = Global("clock", {});
  ASSERT_TRUE(IsInt(clock));
  EXPECT_GE(AsInt(clock), 0);
  Value used = Global("memUse", {});
  ASSERT_TRUE(IsInt(used));
  // memUse must equal the sum of the VM's two byte counters, compared as unsigned 32 bits so a
  // total above the signed range still matches.
  EXPECT_EQ((uint32_t)AsInt(used), vm.bytesAllocated + vm.nativeBytes);
}

TEST_F(GlobalsTest, LenOfStringsListsAndMaps) {
  // Three keys set and one deleted leaves two live entries, so len must count live entries rather
  // than slots or inserts.
  ObjMap* map = NewMap();
  Hold(ObjValue(map));
  TableSet(&map->entries, Str("a"), IntValue(1));
  TableSet(&map->entries, Str("b"), IntValue(2));
  TableSet(&map->entries, Str("c"), IntValue(3));
  TableDelete(&map->entries, Str("b"));
  const CallCase cases[] = {
      {"len", {"abc"}, "3"},
      {"len", {""}, "0"},
      {"len", {Arg::Of(List({1, 2}))}, "2"},
      {"len", {Arg::Of(ObjValue(map))}, "2"},
      {"len", {5}, "ERR_TYPE_MISMATCH: Argument for 'len' must be a string, list, or map."},
      {"len", {}, "ERR_INVALID_ARG_NUMBER: Function 'len' expects 1 argument, but got 0."},
  };
  ExpectGlobals(cases);
}

TEST_F(GlobalsTest, Base64) {
  // Errors name the functions 'encode' and 'decode' rather than the global names, and the two high
  // bytes in the fifth row check that bytes above 127 are encoded unsigned.
  const CallCase cases[] = {
      {"encode64", {"hi"}, "\"aGk=\""},
      {"encode64", {"abc"}, "\"YWJj\""},
      {"encode64", {"a"}, "\"YQ==\""},
      {"encode64", {""}, "\"\""},
      {"encode64", {"\xff\xfe"}, "\"//4=\""},
      {"encode64", {}, "ERR_INVALID_ARG_NUMBER: Function 'encode' expects 1 argument, but got 0."},
      {"encode64", {1}, "ERR_TYPE_MISMATCH: Argument for 'encode' must be a string."},
      {"decode64", {"aGk="}, "\"hi\""},
      {"decode64", {"YWJj"}, "\"abc\""},
      {"decode64", {""}, "\"\""},
      {"decode64", {"YWJjZA"}, "\"abc\""},      // a trailing group of fewer than four is ignored
      {"decode64", {"YQ==YQ=="}, "\"aa\""},     // decoding goes on after padding
      {"decode64", {"Y*=="}, "\"`\""},          // outside the alphabet counts as 0
      {"decode64", {"AAAA"}, "\"\\0\\0\\0\""},  // zero bytes are kept
      {"decode64", {"a", "b"}, "ERR_INVALID_ARG_NUMBER: Function 'decode' expects 1 argument, but got 2."},
      {"decode64", {true}, "ERR_TYPE_MISMATCH: Argument for 'decode' must be a string."},
  };
  ExpectGlobals(cases);
  // Round trip of every byte value.
  std::string all;
  // All 256 byte values go through Bytes with an explicit length, so the round trip covers
  // embedded zero bytes and high bytes alike.
  for (int i = 0; i < 256; i++) all += (char)i;
  Value encoded = Global("encode64", {Arg::Of(Bytes(all.data(), 256))});
  Value decoded = Global("decode64", {Arg::Of(encoded)});
  ASSERT_TRUE(IsString(decoded));
  // The result is compared using its stored length, so a zero byte inside it does not cut the
  // comparison short.
  EXPECT_EQ(std::string(AsString(decoded)->chars, AsString(decoded)->length), all);
}

TEST_F(GlobalsTest, TimeFormats) {
  // The local year is read before time runs, so a year rollover between the two reads can make
  // time show the next year; both years are accepted.
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  Value year = Global("time", {"%Y"});
  ASSERT_TRUE(IsString(year));
  int shownYear = std::atoi(AsCString(year));
  EXPECT_TRUE(shownYear == local.tm_year + 1900 || shownYear == local.tm_year + 1901);

  Value plain = Global("time", {});
  ASSERT_TRUE(IsString(plain));
  // With no argument the text must match a fixed 24-character form: weekday, month, space-padded
  // day, hh:mm:ss and a four-digit year.
  EXPECT_TRUE(std::regex_match(AsCString(plain), std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] "
                                                            "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
      << AsCString(plain);

  // '%%' yields a single percent sign, and twenty '%Y' expand to 80 bytes, one more than the 79
  // allowed.
  const CallCase cases[] = {
      {"time", {""}, "\"\""},
      {"time", {"100%%"}, "\"100%\""},
      {"time", {"%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y"}, "ERR_INVALID_VALUE: The text of 'time' must fit in 79 bytes."},
      {"time", {5}, "ERR_TYPE_MISMATCH: Argument for 'time' must be a string."},
      {"time", {"a", "b"}, "ERR_INVALID_ARG_NUMBER: Function 'time' expects 0 or 1 arguments, but got 2."},
  };
  ExpectGlobals(cases);
}

TEST_F(GlobalsTest, ReadLineSplitsStandardInputAtLineFeeds) {
  // mkstemp replaces the six X's with a unique suffix and opens the file, which is written and
  // then reopened as stdin.
  char path[] = "/tmp/zorv-readline-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The input mixes a CRLF ending, a long line, an empty line and a last line with no line feed.
  const char input[] = "first\r\nsecond line that is longer than eight bytes\n\nlast";
  ASSERT_EQ(write(fd, input, sizeof input - 1), (ssize_t)(sizeof input - 1));
  close(fd);
  ASSERT_NE(std::freopen(path, "r", stdin), nullptr);
  // The carriage return is dropped, the empty line reads as an empty string, the unterminated last
  // line still comes back, and each read past the end gives an empty string.
  const char* expected[] = {"\"first\"", "\"second line that is longer than eight bytes\"", "\"\"", "\"last\"", "\"\"", "\"\""};
  for (const char* line : expected) EXPECT_EQ(Show(Global("readLine", {})), line);
  // The file is removed only after all reads, while stdin still has it open.
  unlink(path);
}

// A line longer than a string may be is a catchable error; the next call reads
// on after the part that fitted.
TEST_F(GlobalsTest, ReadLineStopsAtTheStringLimit) {
  char path[] = "/tmp/zorv-readline-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char input[] = "0123456789\nok\n";
  ASSERT_EQ(write(fd, input, sizeof input - 1), (ssize_t)(sizeof input - 1));
  close(fd);
  ASSERT_NE(std::freopen(path, "r", stdin), nullptr);
  // With the limit at 8 bytes, the 10-byte line fails after taking 8 bytes, so the next call
  // returns the remaining "89" and the one after reads "ok".
  ScopedStringLengthLimit limit(8);
  const char* expected[] = {"ERR_OUT_OF_MEMORY: String too long: the limit is 8 bytes.", "\"89\"", "\"ok\""};
  for (const char* line : expected) EXPECT_EQ(Show(Global("readLine", {})), line);
  unlink(path);
}

}  // namespace
