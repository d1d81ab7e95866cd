/*
 * Tests for LoadProgram on .zxr files built byte by byte with the fixture. Each file holds a
 * header, the code marker and a body of text records, and each record has a tag line, raw code
 * bytes, a CN constant section and an LN line section. Each test writes a file into the per-test
 * folder, loads it with stdout captured, and checks either the returned function and its chunk or
 * the error code and the exact last line printed. Cases cover the header checks and their order,
 * the record and constant grammar, linking owners by name, the bytecode verifier's bounds, and
 * sparse files that declare more than they hold.
 */
#include <sys/resource.h>

#include <filesystem>

#include "loader_fixture.h"
#include "support/hostile_files.h"
#include "vm/error_codes.h"
#include "vm/opcodes.h"

namespace {

// Returns the last line with its newline. Example: for "a\nb\n", end drops to 3, rfind finds 1,
// and substr(2, 2) gives "b\n".
std::string LastLine(const std::string& output) {
  size_t end = output.size();
  if (end > 0 && output[end - 1] == '\n') end--;
  const size_t start = output.rfind('\n', end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// A top-level record named <main> with no owner (<NULL>), and zero for the fifth field, which the
// upvalue case shows is the upvalue count. By default it has no constants and one line entry.
std::string MainRecord(const std::string& code, const std::string& constants = "CN 0\n",
                       const std::string& lines = "LN 1\n1 3\n\n") {
  return "MN <main> 0 1 <NULL> 0 0 " + std::to_string(code.size()) + "\n" + code + "\n" + constants + lines;
}

// One malformed file: a label for failure output, its bytes, and the last line the loader must
// print.
struct BrokenFile {
  const char* what;
  std::string bytes;
  const char* message;
};

}  // namespace

TEST_F(ProgramFileTest, LoadsAMinimalProgramAndReportsItsHeader) {
  const std::string body = MainRecord(ReturnNil());
  const std::string path = PathOf("ok.zxr");
  WriteBytes(path, MakeProgram(body, 1));
  std::string output;
  Value result = Load(path, &output);
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, result)) << output;
  ObjFunction* main = AsFunction(result);
  EXPECT_STREQ(main->name->chars, "<main>");
  // The chunk holds exactly the three code bytes given.
  EXPECT_EQ(main->chunk.count, 3);
  EXPECT_EQ(main->enclosing, nullptr);
  EXPECT_EQ(main->chunk.lineCount, 1);
  EXPECT_EQ(main->chunk.lines[0].line, 1);

  uint8_t digest[32];
  // The digest covers the body only, and is formatted with the same helper the loader prints with.
  Sha256Digest(body.data(), body.size(), digest);
  char digestText[80];
  FormatProgramDigest(digest, digestText);
  // rfind at position 0 checks that the output starts with these lines.
  EXPECT_EQ(output.rfind("Loading program: " + path + "\nValid ZORV program, version 0.9.6\nCompilation date: ", 0), 0u)
      << output;
  EXPECT_NE(output.find("\nFunctions: 1, program size: " + std::to_string(body.size()) + " bytes\nProgram SHA-256: " +
                        digestText + "\nChecksum verified successfully\n"),
            std::string::npos)
      << output;
}

TEST_F(ProgramFileTest, ADigestMismatchWarnsAndStillLoads) {
  ZxrHeader header = DefaultHeader();
  // Both flags turn on their own report lines. The digest is not computed, yet the program still
  // loads after the warning.
  header.flags = kProgramFlagDebug | kProgramFlagCompressed;
  WriteBytes(PathOf("p.zxr"), MakeProgram(MainRecord(ReturnNil()), 1, header, false));
  std::string output;
  EXPECT_TRUE(IsObjKind(OBJ_FUNCTION, Load(PathOf("p.zxr"), &output)));
  EXPECT_NE(output.find("Debug mode enabled\nCompressed bytecode format\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Warning: Checksum does not match; the program will still be loaded.\n"), std::string::npos);
}

// The header's checks, the checksum step and only then the function count.
TEST_F(ProgramFileTest, TheChecksumStepComesBeforeTheFunctionCount) {
  // Each tail contains the line printed just before the function-count error. The empty body gets
  // the size-0 warning in place of a checksum result. The one-byte body passes the checksum but
  // cannot hold two functions. The third case shows that a mismatch warning does not stop the
  // count check.
  const struct {
    const char* what;
    std::string bytes;
    const char* tail;
  } cases[] = {
      {"empty body", MakeProgram("", 1),
       "Warning: Program size is 0; there is no content to verify.\nError: Invalid function count in ZXR header: 1.\n"},
      {"more functions than body bytes", MakeProgram("\n", 2),
       "Checksum verified successfully\nError: Invalid function count in ZXR header: 2.\n"},
      {"no functions, changed body", MakeProgram(MainRecord(ReturnNil()), 0, DefaultHeader(), false),
       "Warning: Checksum does not match; the program will still be loaded.\n"
       "Error: Invalid function count in ZXR header: 0.\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(PathOf("count.zxr"), c.bytes);
    std::string output;
    Value result = Load(PathOf("count.zxr"), &output);
    ASSERT_TRUE(IsErrorCode(result)) << c.what;
    EXPECT_EQ(AsErrorCode(result), (uint32_t)ERR_INVALID_FORMAT) << c.what;
    const std::string tail = c.tail;
    ASSERT_GE(output.size(), tail.size()) << c.what;
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail) << c.what << "\n" << output;
    // In every case the digest line is printed before the count is refused.
    EXPECT_NE(output.find("\nProgram SHA-256: "), std::string::npos) << c.what;
  }
}

TEST_F(ProgramFileTest, AMissingFileIsFileNotFound) {
  std::string output;
  Value result = Load(PathOf("absent.zxr"), &output);
  ASSERT_TRUE(IsErrorCode(result));
  EXPECT_EQ(AsErrorCode(result), (uint32_t)ERR_FILE_NOT_FOUND);
  EXPECT_EQ(LastLine(output), "Error: File " + PathOf("absent.zxr") + " could not be opened.\n");
}

// A FIFO or a folder named as the program is refused at once, not waited on.
TEST_F(ProgramFileTest, WhatIsNotARegularFileIsNotLoaded) {
  // With no writer, opening a FIFO can block, so FinishesWithin bounds each load by kHangSeconds.
  MakeFifo(PathOf("fifo.zxr"));
  std::filesystem::create_directories(PathOf("folder.zxr"));
  for (const char* name : {"fifo.zxr", "folder.zxr"}) {
    std::string output;
    Value result = NIL_VAL;
    ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { result = Load(PathOf(name), &output); })) << name;
    ASSERT_TRUE(IsErrorCode(result)) << name;
    EXPECT_EQ(AsErrorCode(result), (uint32_t)ERR_FILE_NOT_FOUND) << name;
    EXPECT_EQ(LastLine(output), "Error: File " + PathOf(name) + " could not be opened.\n");
  }
  std::filesystem::remove(PathOf("fifo.zxr"));
  std::filesystem::remove(PathOf("folder.zxr"));
}

TEST_F(ProgramFileTest, TheMarkerMaySitAfterALargerHeaderOrAGap) {
  ZxrHeader header = DefaultHeader();
  // A header declaring 100 bytes: the marker is searched for after the padding.
  header.headerSize = 100;
  WriteBytes(PathOf("a.zxr"), MakeProgram(MainRecord(ReturnNil()), 1, header));
  // The marker's last byte is the 1,024th byte searched.
  WriteBytes(PathOf("b.zxr"), MakeProgram(MainRecord(ReturnNil()), 1, DefaultHeader(), true, std::string(1017, 'Z')));
  std::string output;
  EXPECT_TRUE(IsObjKind(OBJ_FUNCTION, Load(PathOf("a.zxr"), &output))) << output;
  EXPECT_TRUE(IsObjKind(OBJ_FUNCTION, Load(PathOf("b.zxr"), &output))) << output;
}

// The inner record comes first because function constants may refer only to records already read.
// The string constant of length 20 spans a newline and spaces, so it is read by its length rather
// than to the end of the line.
TEST_F(ProgramFileTest, ReadsEveryConstantFormExactly) {
  const std::string inner = Record("FN inner", "1 1 <main> 2 0", ReturnNil());
  const std::string text("two\nlines and spaces", 20);
  const std::string main =
      MainRecord(ReturnNil(),
                 "CN 7\nI -2147483648\nF 9.9999999999999995e-21\nF 4.9406564584124654e-324\nO S 20 " + text +
                     "\nF 0.5\nO F inner 1\nI 7\n",
                 "LN 2\n3 2\n4 1\n\n\n\n");
  WriteBytes(PathOf("c.zxr"), MakeProgram(inner + main, 2));
  std::string output;
  Value result = Load(PathOf("c.zxr"), &output);
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, result)) << output;
  const Chunk& chunk = AsFunction(result)->chunk;
  ASSERT_EQ(chunk.constantCount, 7);
  EXPECT_EQ(AsInt(chunk.constants[0]), INT32_MIN);
  EXPECT_EQ(AsDouble(chunk.constants[1]), 1e-20);
  EXPECT_EQ(AsDouble(chunk.constants[2]), 4.9406564584124654e-324);
  EXPECT_EQ(std::string(AsCString(chunk.constants[3]), AsString(chunk.constants[3])->length), text);
  EXPECT_EQ(AsDouble(chunk.constants[4]), 0.5);
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, chunk.constants[5]));
  ObjFunction* innerFunction = AsFunction(chunk.constants[5]);
  EXPECT_STREQ(innerFunction->name->chars, "inner");
  EXPECT_EQ(innerFunction->arity, 2);
  EXPECT_EQ(innerFunction->kind, 1);
  // The inner record names <main> as its owner before main's record is read, yet it is linked to
  // the main function returned.
  EXPECT_EQ(innerFunction->enclosing, AsFunction(result));
  EXPECT_EQ(chunk.lineCount, 2);
  EXPECT_EQ(ChunkLineAt(&chunk, 2), 4);
}

TEST_F(ProgramFileTest, OwnersAreLinkedByNameWithoutCycles) {
  // Records: f (first), g written inside "f", an inner "f" written inside "f"
  // (links to the first f), a pair that would enclose each other, then main.
  const std::string body = Record("FN f", "0 1 <main> 0 0", ReturnNil()) + Record("FN g", "0 2 f 0 0", ReturnNil()) +
                           Record("FN a", "0 3 b 0 0", ReturnNil()) + Record("FN b", "0 4 a 0 0", ReturnNil()) +
                           Record("FN self", "0 5 self 0 0", ReturnNil()) +
                           Record("MN <main>", "0 6 <NULL> 0 0", ReturnNil(),
                                  "CN 5\nO F f 1\nO F g 2\nO F a 3\nO F b 4\nO F self 5\n");
  WriteBytes(PathOf("o.zxr"), MakeProgram(body, 6));
  std::string output;
  Value result = Load(PathOf("o.zxr"), &output);
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, result)) << output;
  ObjFunction* main = AsFunction(result);
  auto fn = [&](int i) { return AsFunction(main->chunk.constants[i]); };
  EXPECT_EQ(fn(0)->enclosing, main);
  EXPECT_EQ(fn(1)->enclosing, fn(0));
  EXPECT_EQ(fn(2)->enclosing, fn(3));  // a -> b kept (forward), b -> a dropped (closes the cycle)
  // b's owner a is dropped because a already has b as its owner.
  EXPECT_EQ(fn(3)->enclosing, nullptr);
  // A record owning itself is left without an owner.
  EXPECT_EQ(fn(4)->enclosing, nullptr);
}

TEST_F(ProgramFileTest, EveryBrokenFileGetsItsOwnMessage) {
  // Builds an otherwise sound file whose header has been changed by change.
  auto withHeader = [](void (*change)(ZxrHeader&), const std::string& body = MainRecord(ReturnNil())) {
    ZxrHeader header = DefaultHeader();
    change(header);
    return MakeProgram(body, 1, header);
  };
  const std::string good = MainRecord(ReturnNil());
  const std::string longName(128, 'n');
  std::string bigBody = MakeProgram(good, 1);
  bigBody[16] = (char)0xFF;  // body size beyond the file
  // A gap one byte longer than the one that loads in the marker test puts the marker's end past
  // the search limit.
  std::string noMarker = MakeProgram(good, 1, DefaultHeader(), true, std::string(1018, 'Z'));
  // Each file breaks one rule, and the expected last line pins which check refused it. Related
  // cases differ in one field: a 128-byte name, kind 3, arity -1, or a size with a leading x. A
  // function constant may name only an earlier record, so both a later record and main naming
  // itself are unknown.
  const BrokenFile cases[] = {
      {"short header", std::string(40, 'X'), "Error: Could not read the complete ZXR header.\n"},
      {"wrong magic", withHeader([](ZxrHeader& h) { h.magic = 0x12345678; }),
       "Error: File is not a valid ZORV program (incorrect magic number).\n"},
      {"major version", withHeader([](ZxrHeader& h) { h.majorVersion = 1, h.minorVersion = 2; }),
       "Error: Program version 1.2 requires a newer VM than 0.9.\n"},
      {"header size", withHeader([](ZxrHeader& h) { h.headerSize = 60; }), "Error: Invalid ZXR header size: 60.\n"},
      {"marker beyond 1,024 bytes", noMarker, "Error: Marker ZXRCODE was not found after the ZXR header.\n"},
      {"body size beyond the file", bigBody, "Error: ZXR program size exceeds the available file data.\n"},
      {"no functions", MakeProgram(good, 0), "Error: Invalid function count in ZXR header: 0.\n"},
      {"more functions than body bytes", MakeProgram("\n", 2), "Error: Invalid function count in ZXR header: 2.\n"},
      {"missing record", MakeProgram(good, 2), "Error: Expected function 2 of 2 in ZXR program.\n"},
      {"unknown tag", MakeProgram("XX <main> 0 1 <NULL> 0 0 3\n" + ReturnNil() + "\nCN 0\nLN 0\n\n", 1),
       "Error: Expected function 1 of 1 in ZXR program.\n"},
      {"128-byte name", MakeProgram(Record("FN " + longName, "0 1 <main> 0 0", ReturnNil()) + good, 2),
       "Error: Invalid ZXR function header.\n"},
      {"kind above 2", MakeProgram("MN <main> 3 1 <NULL> 0 0 3\n" + ReturnNil() + "\nCN 0\nLN 0\n\n", 1),
       "Error: Invalid ZXR function header.\n"},
      {"negative arity", MakeProgram("MN <main> 0 1 <NULL> -1 0 3\n" + ReturnNil() + "\nCN 0\nLN 0\n\n", 1),
       "Error: Invalid ZXR function header.\n"},
      {"bytecode size", MakeProgram("MN <main> 0 1 <NULL> 0 0 x3\n" + ReturnNil() + "\nCN 0\nLN 0\n\n", 1),
       "Error: Invalid ZXR bytecode size.\n"},
      {"truncated file", MakeProgram("MN <main> 0 1 <NULL> 0 0 300\n" + ReturnNil(), 1), "Error: Truncated ZXR bytecode.\n"},
      {"no CN", MakeProgram(MainRecord(ReturnNil(), "XN 0\n"), 1), "Error: Expected CN section in ZXR function.\n"},
      {"constant count", MakeProgram(MainRecord(ReturnNil(), "CN -1\n"), 1), "Error: Invalid ZXR constant count.\n"},
      {"missing constant type", MakeProgram(MainRecord(ReturnNil(), "CN 1\n", ""), 1),
       "Error: Missing ZXR constant type.\n"},
      {"unknown constant type", MakeProgram(MainRecord(ReturnNil(), "CN 1\nX 5\n"), 1),
       "Error: Unsupported constant type in ZXR program.\n"},
      {"integer beyond 32 bits", MakeProgram(MainRecord(ReturnNil(), "CN 1\nI 2147483648\n"), 1),
       "Error: Invalid integer constant in ZXR program.\n"},
      {"integer with junk", MakeProgram(MainRecord(ReturnNil(), "CN 1\nI 12a\n"), 1),
       "Error: Invalid integer constant in ZXR program.\n"},
      {"double overflow", MakeProgram(MainRecord(ReturnNil(), "CN 1\nF 1e999\n"), 1),
       "Error: Invalid floating-point constant in ZXR program.\n"},
      {"double underflow to zero", MakeProgram(MainRecord(ReturnNil(), "CN 1\nF 1e-999\n"), 1),
       "Error: Invalid floating-point constant in ZXR program.\n"},
      {"object subtype", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO X\n"), 1),
       "Error: Unsupported object constant in ZXR program.\n"},
      {"string length", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO S -4 abcd\n"), 1),
       "Error: Invalid string length in ZXR program.\n"},
      {"string above the string limit", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO S 268435457 abcd\n"), 1),
       "Error: Invalid string length in ZXR program.\n"},
      {"truncated string", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO S 900 abcd\n"), 1),
       "Error: Truncated string constant in ZXR program.\n"},
      {"function reference", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO F f x\n"), 1),
       "Error: Invalid function reference in ZXR program.\n"},
      {"forward function reference",
       MakeProgram(Record("FN early", "0 1 <main> 0 0", ReturnNil(), "CN 1\nO F late 2\n") +
                       Record("FN late", "0 2 <main> 0 0", ReturnNil()) + MainRecord(ReturnNil()),
                   3),
       "Error: Function constant late references an unknown function.\n"},
      {"self reference", MakeProgram(MainRecord(ReturnNil(), "CN 1\nO F <main> 1\n"), 1),
       "Error: Function constant <main> references an unknown function.\n"},
      {"no LN", MakeProgram(MainRecord(ReturnNil(), "CN 0\n", "XX 0\n"), 1),
       "Error: Expected LN section in ZXR function.\n"},
      {"line count", MakeProgram(MainRecord(ReturnNil(), "CN 0\n", "LN 65536\n"), 1), "Error: Invalid ZXR line count.\n"},
      {"line entry", MakeProgram(MainRecord(ReturnNil(), "CN 0\n", "LN 1\n5 -1\n"), 1),
       "Error: Invalid line entry in ZXR program.\n"},
      {"top-level function with upvalues",
       MakeProgram("MN <main> 0 1 <NULL> 0 1 3\n" + ReturnNil() + "\nCN 0\nLN 0\n\n", 1),
       "Error: Invalid bytecode in ZXR function <main> at offset -1: the top-level function has 1 upvalues.\n"},
      {"trailing garbage", MakeProgram(good + "\n\n x", 1),
       "Error: Unexpected data after the declared ZXR functions.\n"},
  };
  for (const BrokenFile& broken : cases) {
    const std::string path = PathOf("broken.zxr");
    // broken.zxr is overwritten for each case, with no file left over from the previous one.
    WriteBytes(path, broken.bytes);
    std::string output;
    Value result = Load(path, &output);
    ASSERT_TRUE(IsErrorCode(result)) << broken.what;
    EXPECT_EQ(AsErrorCode(result), (uint32_t)ERR_INVALID_FORMAT) << broken.what;
    EXPECT_EQ(LastLine(output), broken.message) << broken.what << "\n" << output;
  }
}

TEST_F(ProgramFileTest, TheVerifierRefusesCodeThatWouldEscapeItsBounds) {
  struct BadCode {
    std::string code;
    std::string constants;
    std::string reason;
  };
  // Builds code from a list of ints, each cut to one char, so 0xFF and opcode values fit as bytes.
  auto bytes = [](std::initializer_list<int> list) {
    std::string code;
    for (int b : list) code += (char)b;
    return code;
  };
  // An inner function with one upvalue, the target for the CLOSURE cases.
  const std::string closureTarget = Record("FN inner", "0 1 <main> 0 1", ReturnNil());
  // Jump targets are measured from the end of the three-byte jump: JUMP 0xFF 0xFF at offset 1
  // gives 1 + 3 + 65535 = 65539. JUMP 0 1 at 0 gives 4, inside CONSTANT8's operand. LOOP 0 5 at
  // offset 1 gives 1 + 3 - 5 = -1. Two-byte constant operands are high byte first, so 1, 0 names
  // constant 256.
  const BadCode cases[] = {
      {"", "CN 0\n", "-1: the function has no code"},
      {bytes({95}), "CN 0\n", "0: unknown opcode 95"},
      {bytes({25, 6}), "CN 0\n", "0: unknown opcode 25"},
      {bytes({OP_CONSTANT, 0}), "CN 1\nI 1\n", "0: CONSTANT operands run past the end of the code"},
      {bytes({OP_CONSTANT8, 1, OP_RETURN}), "CN 1\nI 1\n", "0: CONSTANT8 constant 1 out of range (1 constants)"},
      {bytes({OP_CONSTANT, 1, 0, OP_RETURN}), "CN 1\nI 1\n", "0: CONSTANT constant 256 out of range (1 constants)"},
      {bytes({OP_GETGLOBAL, 0, 0, OP_RETURN}), "CN 1\nI 1\n", "0: GETGLOBAL constant 0 is not a string"},
      {bytes({OP_INVOKE, 0, 0, 0, OP_RETURN}), "CN 1\nF 2.5\n", "0: INVOKE constant 0 is not a string"},
      {bytes({OP_NIL, OP_JUMP, 0xFF, 0xFF, OP_RETURN}), "CN 0\n", "1: JUMP target 65539 is not an instruction of the function"},
      {bytes({OP_JUMP, 0, 1, OP_CONSTANT8, 0, OP_RETURN}), "CN 1\nI 1\n",
       "0: JUMP target 4 is not an instruction of the function"},
      {bytes({OP_NIL, OP_LOOP, 0, 5, OP_RETURN}), "CN 0\n", "1: LOOP target -1 is not an instruction of the function"},
      {bytes({OP_USEMODULE, 20, OP_NIL, OP_RETURN}), "CN 0\n", "0: module index 20 out of range"},
      {bytes({OP_GET_UPVALUE, 0, OP_RETURN}), "CN 0\n", "0: upvalue 0 out of range (0 upvalues)"},
      {bytes({OP_CLOSURE, 0, 0, OP_RETURN}), "CN 1\nI 3\n", "0: CLOSURE constant 0 is not a function"},
      {bytes({OP_CLOSURE, 0, 0, 1}), "CN 1\nO F inner 1\n", "0: CLOSURE upvalue pairs run past the end of the code"},
      {bytes({OP_CLOSURE, 0, 0, 2, 0, OP_RETURN}), "CN 1\nO F inner 1\n", "0: CLOSURE upvalue 0 has is-local byte 2"},
      {bytes({OP_CLOSURE, 0, 0, 0, 0, OP_RETURN}), "CN 1\nO F inner 1\n", "0: CLOSURE upvalue 0 captures upvalue 0 of 0"},
      {bytes({OP_NIL, OP_POP}), "CN 0\n", "1: the code can run past its end"},
  };
  for (const BadCode& bad : cases) {
    // inner is record 1 and the main record under test is record 2, with the case's code and
    // constants.
    const std::string body =
        closureTarget + "MN <main> 0 2 <NULL> 0 0 " + std::to_string(bad.code.size()) + "\n" + bad.code + "\n" +
        bad.constants + "LN 0\n\n";
    WriteBytes(PathOf("v.zxr"), MakeProgram(body, 2));
    std::string output;
    Value result = Load(PathOf("v.zxr"), &output);
    ASSERT_TRUE(IsErrorCode(result)) << bad.reason;
    EXPECT_EQ(LastLine(output), "Error: Invalid bytecode in ZXR function <main> at offset " + bad.reason + ".\n") << output;
  }
  // The sound forms of the same instructions pass.
  const std::string code = bytes({OP_CLOSURE, 0, 0, 1, 3, OP_USEMODULE, 19, OP_JUMP, 0, 1, OP_NIL, OP_LOOP, 0, 4,
                                  OP_GETGLOBAL, 0, 1, OP_RETURN, OP_HALT});
  WriteBytes(PathOf("v.zxr"), MakeProgram(closureTarget + "MN <main> 0 2 <NULL> 0 0 " + std::to_string(code.size()) +
                                              "\n" + code + "\nCN 2\nO F inner 1\nO S 1 g\nLN 0\n\n",
                                          2));
  std::string output;
  EXPECT_TRUE(IsObjKind(OBJ_FUNCTION, Load(PathOf("v.zxr"), &output))) << output;
}

// A few kilobytes on disk that declare a body of many megabytes (a sparse
// file; the checksum step reads it all) and as many functions as the header
// allows: refused from the bytes actually there, before anything is sized from
// the counts.
TEST_F(ProgramFileTest, SparseFilesWithHugeCountsAreRefusedWithoutAllocatingForThem) {
  const struct {
    uint32_t bodySize;
    uint32_t functionCount;
    const char* message;
  } cases[] = {
      {64u << 20, kProgramMaxFunctionCount, "Error: Invalid function count in ZXR header: 357913941.\n"},
      // As many functions as 16-byte records would fit: the first record is missing.
      {16u << 20, 1u << 20, "Error: Expected function 1 of 1048576 in ZXR program.\n"},
  };
  for (const auto& c : cases) {
    ZxrHeader header = DefaultHeader();
    // Set before MakeProgram, so it is kept rather than replaced by the empty body's length.
    header.bodySize = c.bodySize;
    const std::string path = PathOf("sparse.zxr");
    const std::string start = MakeProgram("", c.functionCount, header, false);
    WriteBytes(path, start);
    // Extends the file with a hole, so the declared body is exactly present yet takes almost no
    // disk space.
    ASSERT_EQ(truncate(path.c_str(), (off_t)(start.size() + c.bodySize)), 0);
    rusage before, after;
    // ru_maxrss is a peak in kilobytes on Linux, so the difference bounds how far the peak grew
    // during the load, here to under 8 MB.
    getrusage(RUSAGE_SELF, &before);
    std::string output;
    Value result = Load(path, &output);
    getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(IsErrorCode(result));
    EXPECT_EQ(LastLine(output), c.message) << output;
    // Example for the second case: 16 MiB / 16 bytes = 1,048,576 functions, which passes the count
    // check. The all-zero body then yields no first record, and nothing may be sized from the
    // count before that.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes grown while loading";
    std::filesystem::remove(path);
  }
}
