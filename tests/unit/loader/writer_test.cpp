/*
 * Tests ProgramWriter, which serializes ObjFunctions into a .zxr program file. The file is a
 * 76-byte header (version, sizes, function count, a SHA-256 digest of the body), then the 7-byte
 * "ZXRCODE" marker, then one text record per function with its code, constants and line table.
 * Tests compare output with golden bytes, check the digest with sha256sum, load files back through
 * Load, and damage them to probe the loader. Functions are written in record order and then
 * close() reports success. Errors go to the supplied error function or, without one, to
 * CompileErrorList.
 */
#include "compiler/front/errors.h"
#include "compiler/program_writer.h"
#include "loader_fixture.h"
#include "vm/debug_hooks.h"
#include "vm/opcodes.h"
#include "vm/quicken.h"

namespace {

// Every code byte gets the same line number, which fills the function's line table.
ObjFunction* MakeFunction(const char* name, std::initializer_list<int> code, int line = 1) {
  ObjFunction* function = NewFunction();
  if (name) function->name = CopyCString(name);
  for (int byte : code) WriteChunk(&function->chunk, (uint8_t)byte, line);
  return function;
}

// sha256sum's verdict on a file, computed outside this process.
std::string Sha256SumOf(const std::string& path) { return RunProcess({"sha256sum", path}).out.substr(0, 64); }

// Stores each error as "kind:message", so one prefix check matches both parts.
struct CollectedErrors {
  std::vector<std::string> texts;
  // The lambda captures this, so the CollectedErrors must outlive any writer given the sink.
  ProgramWriterErrorFn sink() {
    return [this](const std::string& kind, const std::string& message) { texts.push_back(kind + ":" + message); };
  }
};

}  // namespace

class ProgramWriterTest : public ProgramFileTest {};

TEST_F(ProgramWriterTest, WritesTheRecordsByteForByte) {
  ObjFunction* inner = MakeFunction("inner", {OP_NIL, OP_RETURN, OP_HALT}, 2);
  inner->arity = 2;
  inner->upvalueCount = 1;
  inner->kind = 1;
  ObjFunction* main = MakeFunction(nullptr, {OP_CONSTANT8, 0, OP_PRINT}, 1);
  WriteChunk(&main->chunk, OP_NIL, 3);
  WriteChunk(&main->chunk, OP_RETURN, 3);
  WriteChunk(&main->chunk, OP_HALT, 3);
  AddConstant(&main->chunk, IntValue(-7));
  AddConstant(&main->chunk, DoubleValue(0.5));
  // Expected as 9.9999999999999995e-21: enough digits for the double to read back exactly.
  AddConstant(&main->chunk, DoubleValue(1e-20));
  // The string holds a space and a newline. Its record gives the length, "S 5", and then the raw
  // bytes, newline included.
  AddConstant(&main->chunk, ObjValue(CopyString("a b\nc", 5)));
  AddConstant(&main->chunk, ObjValue(inner));

  const std::string path = PathOf("golden.zxr");
  CollectedErrors errors;
  {
    ProgramWriter writer(path, errors.sink());
    // writeFunction returns the count of functions written so far: 1, then 2.
    EXPECT_EQ(writer.writeFunction(inner, RecordTag::Method, "<main>"), 1u);
    EXPECT_EQ(writer.writeFunction(main, RecordTag::Main, "<NULL>"), 2u);
    EXPECT_TRUE(writer.close());
  }
  EXPECT_TRUE(errors.texts.empty());
  const std::string file = ReadBytes(path);
  using namespace std::string_literals;
  const std::string body =
      "MT inner 1 1 <main> 2 1 3\n\x08\x06\x00\nCN 0\nLN 1\n2 3\n\n"
      "MN <main> 0 2 <NULL> 0 0 6\n\x5d\x00\x46\x08\x06\x00\n"
      "CN 5\nI -7\nF 0.5\nF 9.9999999999999995e-21\nO S 5 a b\nc\nO F inner 1\n"
      "LN 2\n1 3\n3 3\n\n"s;
  // 83 = the 76-byte header plus the 7-byte marker; the text body starts right after.
  ASSERT_GT(file.size(), 83u);
  EXPECT_EQ(file.substr(76, 7), "ZXRCODE");
  EXPECT_EQ(file.substr(83), body);

  const ZxrHeader header = DecodeZxrHeader((const uint8_t*)file.data());
  EXPECT_EQ(std::string(file.data(), 4), "XRZV");
  EXPECT_EQ(header.majorVersion, 0);
  EXPECT_EQ(header.minorVersion, 9);
  EXPECT_EQ(header.patchVersion, 6);
  EXPECT_EQ(header.flags, 0);
  EXPECT_EQ(header.headerSize, 76);
  // bodySize counts only the bytes after the marker.
  EXPECT_EQ(header.bodySize, file.size() - 76 - 7);
  EXPECT_EQ(header.functionCount, 2u);
  // Bytes 56 to 75 of the header are zero for this file.
  EXPECT_EQ(file.substr(56, 20), std::string(20, '\0'));
}

TEST_F(ProgramWriterTest, TheHeaderDigestIsTheSha256OfTheBody) {
  const std::string path = PathOf("digest.zxr");
  ProgramWriter writer(path);
  writer.writeFunction(MakeFunction(nullptr, {OP_NIL, OP_RETURN, OP_HALT}), RecordTag::Main, "<NULL>");
  ASSERT_TRUE(writer.close());
  const std::string file = ReadBytes(path);
  // The body alone, from offset 83, is hashed by sha256sum outside the process.
  WriteBytes(PathOf("body.bin"), file.substr(83));
  char digest[65];
  const ZxrHeader header = DecodeZxrHeader((const uint8_t*)file.data());
  // A size of 3 writes two hex digits and a terminator, which the next pass overwrites; the 65th
  // byte holds the last terminator.
  for (int i = 0; i < 32; i++) std::snprintf(digest + 2 * i, 3, "%02x", header.digest[i]);
  EXPECT_EQ(Sha256SumOf(PathOf("body.bin")), std::string(digest));
}

TEST_F(ProgramWriterTest, WhatTheWriterWritesTheLoaderReadsBack) {
  ObjFunction* literal = MakeFunction("fn@3", {OP_GET_UPVALUE, 0, OP_RETURN, OP_HALT}, 3);
  literal->upvalueCount = 1;
  ObjFunction* outer = MakeFunction("outer", {OP_NIL, OP_CLOSURE, 0, 0, 1, 1, OP_RETURN, OP_HALT}, 2);
  AddConstant(&outer->chunk, ObjValue(literal));
  ObjFunction* main = MakeFunction(nullptr, {OP_CONSTANT8, 0, OP_CONSTANT8, 1, OP_CONSTANT8, 2, OP_RETURN, OP_HALT});
  // 1e-20 and 1/3 have no short exact decimal form, so exact equality after loading shows that the
  // text form keeps every bit.
  const double tiny = 1e-20, third = 1.0 / 3.0;
  AddConstant(&main->chunk, DoubleValue(tiny));
  AddConstant(&main->chunk, DoubleValue(third));
  AddConstant(&main->chunk, ObjValue(CopyString("line\nend", 8)));
  AddConstant(&main->chunk, ObjValue(outer));
  const std::string path = PathOf("round.zxr");
  {
    ProgramWriter writer(path);
    // The third argument names the enclosing function. The loaded enclosing pointers must follow
    // these names, as checked below.
    writer.writeFunction(literal, RecordTag::Function, "outer");
    writer.writeFunction(outer, RecordTag::Function, "<main>");
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  std::string output;
  Value loaded = Load(path, &output);
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, loaded)) << output;
  EXPECT_NE(output.find("Checksum verified successfully"), std::string::npos);
  const Chunk& chunk = AsFunction(loaded)->chunk;
  EXPECT_EQ(AsDouble(chunk.constants[0]), tiny);
  EXPECT_EQ(AsDouble(chunk.constants[1]), third);
  EXPECT_EQ(AsString(chunk.constants[2]), CopyString("line\nend", 8));  // interned: the same object
  ObjFunction* loadedOuter = AsFunction(chunk.constants[3]);
  EXPECT_EQ(loadedOuter->enclosing, AsFunction(loaded));
  ObjFunction* loadedLiteral = AsFunction(loadedOuter->chunk.constants[0]);
  EXPECT_EQ(loadedLiteral->enclosing, loadedOuter);
  EXPECT_EQ(loadedLiteral->upvalueCount, 1);
  // outer's first eight code bytes, closure operands included, must load back unchanged.
  EXPECT_EQ(std::string((char*)loadedOuter->chunk.code, 8), std::string((char*)outer->chunk.code, 8));
}

TEST_F(ProgramWriterTest, FailuresAreCompilerErrorsAndLeaveNoFile) {
  // An output folder that does not exist.
  CollectedErrors errors;
  const std::string missing = PathOf("no/such/folder/p.zxr");
  {
    // Capture starts before the constructor because the failed open prints at construction.
    testing::internal::CaptureStdout();
    ProgramWriter writer(missing, errors.sink());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Error: El archivo no se puede abrir\n");
    // The failed open shows at once through ok(), and close still returns false.
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.close());
  }
  ASSERT_EQ(errors.texts.size(), 1u);
  // rfind(prefix, 0) == 0 is a starts-with test; the message may continue after the path.
  EXPECT_EQ(errors.texts[0].rfind("Compiler: Cannot open the output file " + missing, 0), 0u) << errors.texts[0];

  // Without an error function the compile error list gets the error.
  CompileErrorList::clear();
  {
    testing::internal::CaptureStdout();
    ProgramWriter writer(missing);
    // The printed output is discarded; only the error list matters here.
    testing::internal::GetCapturedStdout();
  }
  ASSERT_EQ(CompileErrorList::count(), 1u);
  EXPECT_EQ(CompileErrorList::record(0).kind, "Compiler");
  CompileErrorList::clear();

  // A name the format cannot carry: refused, and the old file stays as it was.
  const std::string path = PathOf("keep.zxr");
  WriteBytes(path, "old contents");
  errors.texts.clear();
  {
    ProgramWriter writer(path, errors.sink());
    // 128 bytes is one over the limit, so the write returns 0.
    EXPECT_EQ(writer.writeFunction(MakeFunction(std::string(128, 'n').c_str(), {OP_NIL, OP_RETURN}), RecordTag::Function,
                                   "<main>"),
              0u);
    // Once a write has failed, later writes also return 0, and only the first error is reported.
    EXPECT_EQ(writer.writeFunction(MakeFunction(nullptr, {OP_NIL, OP_RETURN}), RecordTag::Main, "<NULL>"), 0u);
    EXPECT_FALSE(writer.close());
  }
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0].rfind("Compiler: Function name longer than 127 bytes", 0), 0u) << errors.texts[0];
  // The failed writer must not have touched the existing file at the target path.
  EXPECT_EQ(ReadBytes(path), "old contents");
  // A 127-byte name is fine.
  {
    ProgramWriter writer(path);
    EXPECT_EQ(writer.writeFunction(MakeFunction(std::string(127, 'n').c_str(), {OP_NIL, OP_RETURN}),
                                   RecordTag::Function, "<main>"),
              1u);
    EXPECT_TRUE(writer.close());
  }
  // No temporary file is left beside the outputs.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    // Any name containing ".tmp-" counts as a leftover temporary file, whether the write succeeded
    // or failed.
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_F(ProgramWriterTest, TheDebugFileSitsBesideTheProgramFile) {
  // Replaces the file name's last extension with .zxd, or appends .zxd when the name has none.
  EXPECT_EQ(ProgramWriter::DebugPathFor("C:/p/Build/main.zxr"), "C:/p/Build/main.zxd");
  EXPECT_EQ(ProgramWriter::DebugPathFor("main.zrv.zxr"), "main.zrv.zxd");
  EXPECT_EQ(ProgramWriter::DebugPathFor("out/program"), "out/program.zxd");
  // A '.' in a folder name is not an extension.
  EXPECT_EQ(ProgramWriter::DebugPathFor("./build.d/program"), "./build.d/program.zxd");

  const std::string path = PathOf("main.zxr");
  {
    ProgramWriter writer(path);
    // The first registered source gets index 0.
    writer.registerMainSource("src/main.zrv");
    EXPECT_EQ(writer.mainSourceIndex(), 0);
    writer.writeFunction(MakeFunction(nullptr, {OP_NIL, OP_RETURN, OP_HALT}), RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  const std::string debug = ReadBytes(PathOf("main.zxd"));
  EXPECT_NE(debug.find("ZXRDEBUG"), std::string::npos);
  EXPECT_NE(debug.find("main.zrv"), std::string::npos);
}

TEST_F(ProgramWriterTest, TwoWritesOfOneProgramDifferOnlyInTheirTime) {
  ObjFunction* main = MakeFunction(nullptr, {OP_CONSTANT8, 0, OP_PRINT, OP_NIL, OP_RETURN, OP_HALT});
  AddConstant(&main->chunk, ObjValue(CopyCString("same")));
  std::string files[2];
  for (std::string& file : files) {
    ProgramWriter writer(PathOf("twice.zxr"));
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
    file = ReadBytes(PathOf("twice.zxr"));
  }
  ASSERT_EQ(files[0].size(), files[1].size());
  // Bytes 8 to 11 hold the write time. Zeroing them in both copies must leave identical files.
  files[0].replace(8, 4, 4, '\0');
  files[1].replace(8, 4, 4, '\0');
  EXPECT_EQ(files[0], files[1]);
}

// Every truncation and many single-byte changes of a sound file: the loader
// answers with a function or an error code, and never reads out of bounds
// (the sanitizers watch).
TEST_F(ProgramWriterTest, DamagedFilesNeverCrashTheLoader) {
  ObjFunction* inner = MakeFunction("inner", {OP_GET_UPVALUE, 0, OP_RETURN, OP_HALT});
  inner->upvalueCount = 1;
  // The closure, conditional jump and backward loop give damaged bytes operands and jump offsets
  // to corrupt.
  ObjFunction* main = MakeFunction(nullptr, {OP_NIL, OP_CLOSURE, 0, 0, 1, 1, OP_JUMP_IF_FALSE_POP, 0, 5, OP_CONSTANT8,
                                             1, OP_LOOP, 0, 8, OP_RETURN, OP_HALT});
  AddConstant(&main->chunk, ObjValue(inner));
  AddConstant(&main->chunk, ObjValue(CopyCString("text with spaces\n")));
  AddConstant(&main->chunk, DoubleValue(2.5));
  AddConstant(&main->chunk, IntValue(-3));
  {
    ProgramWriter writer(PathOf("sound.zxr"));
    writer.writeFunction(inner, RecordTag::Function, "<main>");
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  const std::string sound = ReadBytes(PathOf("sound.zxr"));
  std::string output;
  ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, Load(PathOf("sound.zxr"), &output))) << output;

  auto loadsCleanly = [&](const std::string& bytes) {
    WriteBytes(PathOf("damaged.zxr"), bytes);
    const Value result = Load(PathOf("damaged.zxr"), &output);
    // A damaged file must load as a function or fail with error code 25; any other result fails
    // the test.
    return IsObjKind(OBJ_FUNCTION, result) || (IsErrorCode(result) && AsErrorCode(result) == 25);
  };
  // Every prefix length is tried, from the empty file to one byte short.
  for (size_t length = 0; length < sound.size(); length++) {
    ASSERT_TRUE(loadsCleanly(sound.substr(0, length))) << "truncated to " << length;
  }
  // Single-byte changes start after the header. Each body byte is tried with four replacement
  // values.
  for (size_t at = kProgramHeaderSize; at < sound.size(); at++) {
    for (char replacement : {'\0', '\xff', '9', ' '}) {
      std::string damaged = sound;
      damaged[at] = replacement;
      ASSERT_TRUE(loadsCleanly(damaged)) << "byte " << at << " changed";
    }
  }
}

TEST_F(ProgramWriterTest, LoadedCodeIsQuickenedUnlessADebuggerWatchesEachInstruction) {
  const std::string path = PathOf("quick.zxr");
  {
    ProgramWriter writer(path);
    writer.writeFunction(MakeFunction(nullptr, {OP_GETLOCAL8, 0, OP_RETURN, OP_HALT}), RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  for (const bool debugging : {false, true}) {
    SCOPED_TRACE(debugging ? "debugger attached" : "no debugger");
    // debugMode is reset right after Load, before any assertion can return early, so later tests
    // never run with it set.
    vm.debugger.debugMode = debugging;
    std::string output;
    const Value loaded = Load(path, &output);
    vm.debugger.debugMode = false;
    ASSERT_TRUE(IsObjKind(OBJ_FUNCTION, loaded)) << output;
    // Without a debugger, OP_GETLOCAL8 0 followed by OP_RETURN loads as OP_RETURN_LOCAL with
    // operand 0. With debugMode set, the original opcode stays.
    EXPECT_EQ(AsFunction(loaded)->chunk.code[0], debugging ? uint8_t{OP_GETLOCAL8} : uint8_t{OP_RETURN_LOCAL});
    EXPECT_EQ(AsFunction(loaded)->chunk.code[1], 0);
  }
}
