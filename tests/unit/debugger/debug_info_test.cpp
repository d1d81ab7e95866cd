// The debug-file loader: what it accepts, refuses and indexes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/hostile_files.h"
#include "temp_folder.h"
#include "vm/debugger/debug_info.h"

namespace {

// Tests run in parallel processes: each writes files of its own.
std::string WriteDebugFile(const std::string& name, const std::string& text) {
  // Static, so the folder is made on the first call and shared by every test in this process; the
  // current test's name prefixes each file, so two tests of one process never write the same path.
  static const TestTempFolder folder("zorv_debug_info");
  const std::string path = folder.str() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Builds a debug-file text with a fixed header whose format field can be changed; sources and
// functions are pasted in as raw JSON text, so callers can pass parts that are malformed or of the
// wrong type.
std::string Document(const std::string& sources, const std::string& functions,
                     const std::string& format = "ZXRDEBUG") {
  return "{\"header\":{\"format\":\"" + format + "\",\"language\":\"ZORV\",\"version\":1,\"timestamp\":5},"
         "\"sources\":" + sources + ",\"functions\":" + functions + "}";
}

// Writes the text to a file and runs the loader with stdout and stderr captured and thrown away,
// so only success or failure comes back; tests that check messages capture stderr themselves.
bool Load(const std::string& text, DebugInfo* info) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool loaded = DebugLoader(WriteDebugFile("debug_info_test.zxd", text), info);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return loaded;
}

}  // namespace

TEST(DebugInfo, RefusesFilesWithoutTheirParts) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Each case breaks or leaves out one part. The loader must return false, print the matching
  // message on stderr and leave info.loaded false. The lower-case format shows the format check is
  // case-sensitive.
  const Case cases[] = {
      {"empty file", "", "Error: No se pudo leer el archivo JSON"},
      {"not JSON", "{\"header\":", "Error: JSON inválido o mal formado"},
      {"root not an object", "[1,2]", "Error: JSON inválido o mal formado"},
      {"no header", "{\"sources\":[],\"functions\":[]}", "Error: No se encontró la cabecera en el JSON"},
      {"format in lower case", Document("[]", "[]", "zxrdebug"), "Error: Formato de archivo inválido: zxrdebug"},
      {"sources not an array", Document("{}", "[]"), "Error: No se encontró la lista de archivos fuente"},
      {"functions missing", "{\"header\":{\"format\":\"ZXRDEBUG\"},\"sources\":[]}",
       "Error: No se encontró la lista de funciones"},
  };
  for (const Case& c : cases) {
    DebugInfo info;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Stdout is captured only to keep the run quiet; only stderr is searched for the message.
    EXPECT_FALSE(DebugLoader(WriteDebugFile("refused.zxd", c.text), &info)) << c.what;
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.what;
    EXPECT_FALSE(info.loaded) << c.what;
  }
  DebugInfo info;
  testing::internal::CaptureStderr();
  // A name that does not exist; the pid keeps parallel processes from sharing it. Only the "could
  // not open" message is expected.
  EXPECT_FALSE(DebugLoader(::testing::TempDir() + "no_such_file_" + std::to_string(getpid()) + ".zxd", &info));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: No se pudo abrir el archivo: "), std::string::npos);
}

TEST(DebugInfo, ADebugFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = ::testing::TempDir() + "debug_fifo_" + std::to_string(getpid()) + ".zxd";
  MakeFifo(fifo);
  DebugInfo info;
  bool loaded = true;
  testing::internal::CaptureStderr();
  // The loader runs inside FinishesWithin with kHangSeconds, and finished must be true, so a
  // loader that waited on the FIFO for a writer fails the test rather than passing silently.
  const bool finished = FinishesWithin(kHangSeconds, [&] { loaded = DebugLoader(fifo, &info); });
  const std::string printed = testing::internal::GetCapturedStderr();
  // The FIFO is removed before the assertions, so a failed ASSERT does not leave it behind.
  std::remove(fifo.c_str());
  ASSERT_TRUE(finished);
  EXPECT_FALSE(loaded);
  EXPECT_NE(printed.find("Error: No se pudo abrir el archivo: " + fifo), std::string::npos) << printed;
  EXPECT_NE(printed.find("Debug file is not a regular file: " + fifo), std::string::npos) << printed;
}

TEST(DebugInfo, LineTablesCoverEveryOffsetUpToTheLastMapping) {
  DebugInfo info;
  // Sources holds a number between two strings. Function f has id 3 and mappings at offsets 4 and
  // 9. Function g has no id and a file index of -1.
  ASSERT_TRUE(Load(Document("[\"main.zrv\", 7, \"lib/util.zrv\"]",
                            "[{\"id\":3,\"name\":\"f\",\"mappings\":[{\"offset\":4,\"line\":10,\"fileIndex\":0},"
                            "{\"offset\":9,\"line\":11,\"fileIndex\":1}]},"
                            "{\"name\":\"g\",\"mappings\":[{\"offset\":0,\"line\":2,\"fileIndex\":-1}]}]"),
                   &info));
  ASSERT_EQ(info.sources.size(), 2u);  // the number between the strings is skipped
  EXPECT_EQ(info.sources[1], "lib/util.zrv");
  const DebugFunction* f = info.FunctionById(3);
  ASSERT_NE(f, nullptr);
  // Ten entries, one for each offset from 0 through 9, the last mapping's offset.
  ASSERT_EQ(f->lineTable.size(), 10u);
  int32_t line;
  const char* path;
  for (uint32_t offset = 0; offset <= 8; offset++) {
    ASSERT_TRUE(info.LookupLine(3, offset, &line, &path));
    EXPECT_EQ(line, 10);
    EXPECT_STREQ(path, "main.zrv");
  }
  ASSERT_TRUE(info.LookupLine(3, 9, &line, &path));
  EXPECT_EQ(line, 11);
  EXPECT_STREQ(path, "lib/util.zrv");
  // Offset 10 lies past the table and id 99 names no function, so both lookups return false.
  EXPECT_FALSE(info.LookupLine(3, 10, &line, &path));
  EXPECT_FALSE(info.LookupLine(99, 0, &line, &path));
  // A record without "id" gets id 0; a file index of -1 names no source.
  ASSERT_TRUE(info.LookupLine(0, 0, &line, &path));
  EXPECT_STREQ(path, kUnknownSourcePath);
}

TEST(DebugInfo, LaterRecordsWinOnEqualIdsAndNamesAndReloadingChangesNothing) {
  // Ids 1 and 2 share the name init@1, and two records share id 2, so the lookups by id and by
  // name can each be checked for which record wins.
  const std::string text = Document(
      "[\"main.zrv\"]",
      "[{\"id\":1,\"name\":\"init@1\",\"mappings\":[{\"offset\":0,\"line\":3,\"fileIndex\":0}],"
      "\"locals\":[{\"index\":1,\"scopeDepth\":1,\"name\":\"x\",\"startOffset\":0,\"endOffset\":9}]},"
      "{\"id\":2,\"name\":\"init@1\",\"mappings\":[{\"offset\":0,\"line\":8,\"fileIndex\":0}]},"
      "{\"id\":2,\"name\":\"other\",\"mappings\":[{\"offset\":0,\"line\":12,\"fileIndex\":0}]}]");
  DebugInfo info;
  ASSERT_TRUE(Load(text, &info));
  // The same text is loaded twice into one DebugInfo; three functions rather than six show that
  // the second load replaces the first instead of adding to it.
  ASSERT_TRUE(Load(text, &info));
  EXPECT_EQ(info.functions.size(), 3u);
  int32_t line;
  const char* path;
  ASSERT_TRUE(info.LookupLine(1, 0, &line, &path));
  EXPECT_EQ(line, 3);  // two init@1 records keep their own lines
  ASSERT_TRUE(info.LookupLine(2, 0, &line, &path));
  EXPECT_EQ(line, 12);
  int32_t id;
  ASSERT_TRUE(info.FindFunctionId("init@1", &id));
  // The name lookup returns the last record with that name, id 2, not the first.
  EXPECT_EQ(id, 2);
  // The first record's locals survive the reload, including their end offset.
  ASSERT_EQ(info.FunctionById(1)->locals.size(), 1u);
  EXPECT_EQ(info.FunctionById(1)->locals[0].endOffset, 9);
}

TEST(DebugInfo, OversizedLineTablesAreRefusedNotAllocated) {
  DebugInfo info;
  // An offset of 4000000000 would need a table of that many entries. The file still loads, but
  // that function's table stays empty, while offset 1 in the other function gives a table of 2
  // entries.
  ASSERT_TRUE(Load(Document("[\"main.zrv\"]",
                            "[{\"id\":1,\"name\":\"huge\",\"mappings\":[{\"offset\":4000000000,\"line\":1,"
                            "\"fileIndex\":0}]},{\"id\":2,\"name\":\"ok\",\"mappings\":[{\"offset\":1,\"line\":2,"
                            "\"fileIndex\":0}]}]"),
                   &info));
  EXPECT_TRUE(info.FunctionById(1)->lineTable.empty());
  EXPECT_EQ(info.FunctionById(2)->lineTable.size(), 2u);
}

// json-parser's tree is held to 8 times the text: a debug file of tiny values
// (gigabytes of tree at the 512 MiB size limit) is refused with the reason,
// one as the compiler writes it, or written without spaces, loads.
TEST(DebugInfo, TheTreeOfADebugFileIsHeldToEightTimesItsText) {
  // Text of 200001 empty objects: short in bytes but with many tree nodes, which is what the
  // eight-times limit refuses.
  std::string tiny = "[{}";
  for (int i = 0; i < 200000; i++) tiny += ",{}";
  tiny += "]";
  std::string spaced, dense;
  for (int i = 0; i < 20000; i++) {
    const std::string offset = std::to_string(i);
    // The same 20000 mappings are written once with spaces and once without. Both must load with a
    // table of 20000 entries, for offsets 0 to 19999.
    spaced += std::string(i ? ", " : "") + "{ \"offset\": " + offset + ", \"line\": 3, \"fileIndex\": 0 }";
    dense += std::string(i ? "," : "") + "{\"offset\":" + offset + ",\"line\":3,\"fileIndex\":0}";
  }
  const auto function = [](const std::string& mappings) {
    return "[{ \"id\": 1, \"name\": \"f\", \"mappings\": [" + mappings + "], \"locals\": [] }]";
  };
  DebugInfo info;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DebugLoader(WriteDebugFile("tiny.zxd", Document(tiny, "[]")), &info));
  testing::internal::GetCapturedStdout();
  const std::string printed = testing::internal::GetCapturedStderr();
  // The general JSON error comes first, followed on the next line by the size reason.
  EXPECT_NE(printed.find("Error: JSON inválido o mal formado\nDebug file JSON would take more than "),
            std::string::npos)
      << printed;
  for (const std::string& mappings : {spaced, dense}) {
    ASSERT_TRUE(Load(Document("[\"main.zrv\"]", function(mappings)), &info)) << mappings.substr(0, 60);
    EXPECT_EQ(info.FunctionById(1)->lineTable.size(), 20000u);
  }
}

TEST(DebugInfo, DebugPathReplacesOnlyTheFileExtension) {
  // Only the extension of the last path component is replaced. A dot in a folder name is left
  // alone, the extension is added when the file has none, and both separators are honored.
  const std::pair<const char*, const char*> cases[] = {
      {"Build/Flash/main.zxr", "Build/Flash/main.zxd"},
      {"my.dir/game", "my.dir/game.zxd"},
      {"C:\\my.dir\\game", "C:\\my.dir\\game.zxd"},
      {"game", "game.zxd"},
      {"./game.zxr", "./game.zxd"},
  };
  for (const auto& [program, debug] : cases) EXPECT_EQ(DebugPathOf(program), debug) << program;
}
