/*
 * Tests the debug-info generator, which records byte-offset-to-line mappings and local variables
 * for each function of a program and writes them as a JSON document. The tests check its console
 * and error output, and they check the written file by reading it back with python3's json module.
 * Each test makes a generator on a path inside a fresh temporary folder, registers sources and
 * picks a current file. It then opens functions with beginFunction, adds mappings and locals, and
 * finishes with close() or closeInBackground(). Standard output is captured before generating
 * because the generator prints progress lines. The last test compiles a real two-file program and
 * checks the resulting .zxd against its .zxr with a Python script.
 */
#include "compiler/debug_info/debug_generator.h"

#include <gtest/gtest.h>
#include <json-parser/json.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the size compared with the generator's reported size counts every byte
// as written.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent is a function-local static, so every test shares one temporary folder for the whole
// run. Each subfolder is removed and recreated, so leftovers from an earlier run never count in
// the directory tallies the tests make.
fs::path TempFolder(const char* name) {
  static const TestTempFolder parent("zorv_json");
  fs::path folder = parent.path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Runs python3's json module over the file and returns what the script prints.
std::string Python(const fs::path& file, const std::string& script) {
  // The script runs after `d` is bound to the parsed document, and stderr is merged so a Python
  // traceback shows up in the compared text. The script sits inside single quotes, which is why
  // the scripts here use only escaped double quotes.
  std::string command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); " + script + "' " +
                        file.string() + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  pclose(pipe);
  return output;
}

// A generator of the file at path whose current source is p.zrv; its console output is captured.
std::unique_ptr<DebugGenerator> GeneratorOfOneSource(const fs::path& path) {
  // addSource("p.zrv") returns 0 on a new generator, so file 0 becomes current. Capture starts
  // only after construction, and each caller must later call GetCapturedStdout, even when it
  // ignores the result, to end the capture.
  auto generator = std::make_unique<DebugGenerator>(path.string());
  generator->setCurrentFile(generator->addSource("p.zrv"));
  testing::internal::CaptureStdout();
  return generator;
}

// Indices follow registration order, and registering a path again returns its first index without
// counting it again. Only names ending in ".zrv" are taken: "dir.zrv/readme" and "main.zrvx" give
// -1, so the count stays 2.
TEST(DebugGenerator, SourcesAreRegisteredOnceAndOnlyZrv) {
  DebugGenerator generator((TempFolder("sources") / "p.zxd").string());
  EXPECT_EQ(generator.addSource("main.zrv"), 0);
  EXPECT_EQ(generator.addSource("lib/util.zrv"), 1);
  EXPECT_EQ(generator.addSource("lib/util.zrv"), 1);
  EXPECT_EQ(generator.addSource("notes.txt"), -1);
  EXPECT_EQ(generator.addSource("dir.zrv/readme"), -1);
  EXPECT_EQ(generator.addSource("main.zrvx"), -1);
  EXPECT_EQ(generator.sourceCount(), 2);
}

TEST(DebugGenerator, WritesDocumentThatPythonReads) {
  fs::path folder = TempFolder("document");
  fs::path path = folder / "prog.zxd";
  {
    // Existing contents must be replaced, not appended to; the prefix check below fails if "old
    // contents" survives.
    std::ofstream(path) << "old contents";
  }
  DebugGenerator generator(path.string());
  generator.addSource("prog.zrv");
  generator.addSource("lib/util.zrv");
  testing::internal::CaptureStdout();
  // Nested function: 5 code bytes on lines 3, 3, 3, 4, 4 in the second file.
  generator.addLocal(1, 1, "x", 2);
  generator.setCurrentFile(1);
  generator.beginFunction(1, "helper");
  const int lines[] = {3, 3, 3, 4, 4};
  // All five mappings carry fileIndex 1, the file selected just before the function began.
  for (int offset = 0; offset < 5; offset++) generator.addMapping(offset, lines[offset]);
  generator.closeLocal(1, 1, "x", 4);
  generator.completeFunction();
  EXPECT_FALSE(generator.isActive());
  // Top level: switches file at offset 2; its local never ends.
  generator.addLocal(1, 1, "t\"q", 0);
  generator.setCurrentFile(0);
  generator.beginFunction(2, "<main>");
  generator.addMapping(0, 1);
  generator.addMapping(1, 1);
  // Switching files mid-function changes only the mappings that follow, so <main> gets fileIndex
  // 0, 0, then 1.
  generator.setCurrentFile(1);
  generator.addMapping(2, 9);
  // close() also completes the still-open <main>, which reports 3 mappings. Its local was never
  // closed and keeps endOffset 0.
  ASSERT_TRUE(generator.close());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("DebugGenerator: Iniciando función helper (ID: 1)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DebugGenerator: Función helper añadida con 5 mapeos y 1 variables locales\n"),
            std::string::npos);
  EXPECT_NE(out.find("DebugGenerator: Función <main> añadida con 3 mapeos y 1 variables locales\n"),
            std::string::npos);
  EXPECT_NE(out.find("                Funciones: 2 archivos, 2 funciones\n"), std::string::npos);

  std::string text = ReadFile(path);
  // rfind with position 0 only matches at the start, so this is a prefix test. The timestamp value
  // after it is left unchecked.
  EXPECT_EQ(text.rfind(R"({ "header": { "format": "ZXRDEBUG", "language": "ZORV", "version": 1, "timestamp": )", 0),
            0u)
      << text;
  EXPECT_NE(text.find(R"("sources": [ "prog.zrv", "lib/util.zrv" ])"), std::string::npos);
  // The size the generator reports is one more than the bytes found in the file.
  EXPECT_NE(out.find("Tamaño: " + std::to_string(text.size() + 1) + " bytes\n"), std::string::npos);

  EXPECT_EQ(Python(path, "print([f[\"id\"] for f in d[\"functions\"]], d[\"sources\"])"),
            "[1, 2] ['prog.zrv', 'lib/util.zrv']\n");
  EXPECT_EQ(Python(path, "f=d[\"functions\"][0]; print(f[\"name\"], [(m[\"offset\"], m[\"line\"], m[\"fileIndex\"]) "
                         "for m in f[\"mappings\"]], f[\"locals\"])"),
            "helper [(0, 3, 1), (1, 3, 1), (2, 3, 1), (3, 4, 1), (4, 4, 1)] "
            "[{'index': 1, 'scopeDepth': 1, 'name': 'x', 'startOffset': 2, 'endOffset': 4}]\n");
  EXPECT_EQ(Python(path, "f=d[\"functions\"][1]; print(f[\"name\"], [m[\"fileIndex\"] for m in f[\"mappings\"]], "
                         "f[\"locals\"][0][\"name\"], f[\"locals\"][0][\"endOffset\"])"),
            "<main> [0, 0, 1] t\"q 0\n");
  // Only the file itself is left in the folder: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

// Functions reach the file while the compile goes on; a source registered
// after that still appears in the document's "sources".
TEST(DebugGenerator, SourceAddedAfterFunctionsWereWritten) {
  fs::path folder = TempFolder("late");
  fs::path path = folder / "p.zxd";
  auto made = GeneratorOfOneSource(path);
  DebugGenerator& generator = *made;
  generator.beginFunction(1, "big");
  const int kMappings = 40000;  // more text than is kept back before writing
  for (int offset = 0; offset < kMappings; offset++) generator.addMapping(offset, 1 + offset / 100);
  generator.completeFunction();
  // This source is registered only after "big" has been completed and written out. The document's
  // "sources" must still list it second, with index 1.
  generator.setCurrentFile(generator.addSource("late.zrv"));
  generator.beginFunction(2, "<main>");
  generator.addMapping(0, 7);
  ASSERT_TRUE(generator.close());
  std::string out = testing::internal::GetCapturedStdout();
  std::string text = ReadFile(path);
  EXPECT_NE(out.find("Tamaño: " + std::to_string(text.size() + 1) + " bytes\n"), std::string::npos);
  EXPECT_EQ(Python(path, "print(d[\"sources\"], [(f[\"name\"], len(f[\"mappings\"])) for f in d[\"functions\"]], "
                         "d[\"functions\"][0][\"mappings\"][-1], d[\"functions\"][1][\"mappings\"])"),
            "['p.zrv', 'late.zrv'] [('big', 40000), ('<main>', 1)] "
            "{'offset': 39999, 'line': 400, 'fileIndex': 0} [{'offset': 0, 'line': 7, 'fileIndex': 1}]\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

// Offsets written as they come: runs that count up across a digit more, and jumps.
TEST(DebugGenerator, OffsetsKeepTheirValues) {
  fs::path folder = TempFolder("offsets");
  fs::path path = folder / "p.zxd";
  auto made = GeneratorOfOneSource(path);
  DebugGenerator& generator = *made;
  // The values cross digit counts upward (9→10, 99→100, 999→1000, 99999→100000) and also jump
  // backward (100→7, 100000→0). Each one must come back exactly as given.
  const int offsets[] = {0, 1, 9, 10, 11, 99, 100, 7, 8, 999, 1000, 1001, 99999, 100000, 0, 123456789};
  generator.beginFunction(1, "f");
  for (int offset : offsets) generator.addMapping(offset, 1);
  // Beginning g without completing f still keeps f as the first function with all 16 offsets.
  generator.beginFunction(2, "g");
  // 12000 consecutive offsets on one line make a single long run; the check compares them with
  // range(12000).
  for (int offset = 0; offset < 12000; offset++) generator.addMapping(offset, 2);
  ASSERT_TRUE(generator.close());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Python(path, "print([m[\"offset\"] for m in d[\"functions\"][0][\"mappings\"]], "
                         "[m[\"offset\"] for m in d[\"functions\"][1][\"mappings\"]] == list(range(12000)))"),
            "[0, 1, 9, 10, 11, 99, 100, 7, 8, 999, 1000, 1001, 99999, 100000, 0, 123456789] True\n");
  fs::remove_all(folder);
}

// Far more records than are queued at once reach the file whole and in order: each mapping of a
// function is on a line of its own (a run each), and each function has locals of its own. The
// cases: many middling functions; small ones, then one larger than all that is queued at once.
TEST(DebugGenerator, ManyFunctionsReachTheFileInOrder) {
  struct Case {
    const char* name;
    std::vector<int> mappings;  // of each function
  };
  // "middling" has 200 functions with 401 to 600 mappings each. "onebig" has 100 functions of 100
  // mappings, then a 101st with 120000.
  std::vector<Case> cases = {{"middling", {}}, {"onebig", std::vector<int>(100, 100)}};
  for (int id = 1; id <= 200; id++) cases[0].mappings.push_back(400 + id);
  cases[1].mappings.push_back(120000);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fs::path folder = TempFolder(test.name);
    fs::path path = folder / "p.zxd";
    auto made = GeneratorOfOneSource(path);
    DebugGenerator& generator = *made;
    std::string counts;  // as a Python list
    for (int id = 1; id <= (int)test.mappings.size(); id++) {
      const std::string local = "v" + std::to_string(id);
      // Both locals are queued before the function begins. v<id> is closed at the mapping count,
      // while w is never closed and keeps endOffset 0. The expected order in "locals" is v<id>
      // first, then w.
      generator.addLocal(1, 1, local, 0);
      generator.addLocal(2, 1, "w", 1);
      generator.beginFunction(id, "f" + std::to_string(id));
      const int mappings = test.mappings[id - 1];
      for (int offset = 0; offset < mappings; offset++) generator.addMapping(offset, id + offset);
      generator.closeLocal(1, 1, local, mappings);
      generator.completeFunction();
      // Builds the Python list literal of per-function mapping counts, such as "401,402,…", that
      // the check indexes as n.
      counts += (id > 1 ? "," : "") + std::to_string(mappings);
    }
    ASSERT_TRUE(generator.close());
    std::string out = testing::internal::GetCapturedStdout();
    const std::string last = std::to_string(test.mappings.size());
    EXPECT_NE(out.find("DebugGenerator: Función f" + last + " añadida con " + std::to_string(test.mappings.back()) +
                       " mapeos y 2 variables locales\n"),
              std::string::npos);
    std::string text = ReadFile(path);
    EXPECT_NE(out.find("Tamaño: " + std::to_string(text.size() + 1) + " bytes\n"), std::string::npos);
    // For every function, the check compares its id, name, each (offset, line, fileIndex) triple,
    // and both locals' names and end offsets. It prints the function count and one truth value.
    EXPECT_EQ(Python(path, "fs=d[\"functions\"]; n=[" + counts + "]; print(len(fs), all("
                           "f[\"id\"] == i + 1 and f[\"name\"] == \"f%d\" % (i + 1) and "
                           "[(m[\"offset\"], m[\"line\"], m[\"fileIndex\"]) for m in f[\"mappings\"]] == "
                           "[(o, i + 1 + o, 0) for o in range(n[i])] and "
                           "[(l[\"name\"], l[\"endOffset\"]) for l in f[\"locals\"]] == "
                           "[(\"v%d\" % (i + 1), n[i]), (\"w\", 0)] for i, f in enumerate(fs)))"),
              last + " True\n");
    fs::remove_all(folder);
  }
}

// The file completed in the background holds what was there when it was asked for; close()
// reports it once.
TEST(DebugGenerator, ClosedInTheBackgroundKeepsWhatCameBefore) {
  fs::path folder = TempFolder("background");
  fs::path path = folder / "p.zxd";
  auto made = GeneratorOfOneSource(path);
  DebugGenerator& generator = *made;
  generator.beginFunction(1, "f");
  generator.addMappings(0, 3, 2);
  // Only what exists at this call reaches the file: g, added afterwards, is absent, and the
  // document holds just f with 3 mappings.
  generator.closeInBackground();  // completes f
  generator.beginFunction(2, "g");
  generator.addMapping(0, 5);
  generator.completeFunction();
  EXPECT_TRUE(generator.close());
  // The background close was already reported by the first close(), so a second close() returns
  // false.
  EXPECT_FALSE(generator.close());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Tamaño: " + std::to_string(ReadFile(path).size() + 1) + " bytes\n"), std::string::npos);
  EXPECT_EQ(Python(path, "print([(f[\"name\"], len(f[\"mappings\"])) for f in d[\"functions\"]])"), "[('f', 3)]\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

TEST(DebugGenerator, BadFileIndexFallsBackToZeroOnce) {
  fs::path folder = TempFolder("badindex");
  DebugGenerator generator((folder / "p.zxd").string());
  generator.addSource("p.zrv");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // With no active function, the mapping is dropped and the first error line is printed.
  generator.addMapping(0, 1);  // no function yet: dropped
  generator.beginFunction(1, "<main>");
  generator.addMapping(0, 1);
  generator.addMapping(1, 1);
  std::string errors = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors,
            "Error: Intentando añadir mapeo sin función activa\n"
            "Error: Índice de archivo inválido: -1\n");
  ASSERT_EQ(generator.mappings().size(), 2u);
  EXPECT_EQ(generator.mappings()[1].fileIndex, 0);
  fs::remove_all(folder);
}

// A run of mappings is what its mappings one by one would be, the bad file index mended once.
TEST(DebugGenerator, RunsOfMappingsAsSingleOnes) {
  fs::path folder = TempFolder("runs");
  DebugGenerator generator((folder / "p.zxd").string());
  generator.addSource("p.zrv");
  generator.addSource("q.zrv");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  generator.beginFunction(1, "<main>");
  // The whole two-mapping run uses file index -1, which is reported once for the run; both
  // mappings get file 0.
  generator.addMappings(0, 2, 5);  // no file selected yet
  generator.setCurrentFile(1);
  generator.addMappings(2, 3, 6);
  // A count of 0 adds no mapping.
  generator.addMappings(5, 0, 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Índice de archivo inválido: -1\n");
  testing::internal::GetCapturedStdout();
  // Each tuple is (offset, line, fileIndex); offsets 2 to 4 follow the switch to file 1.
  const std::vector<std::tuple<int, int, int>> expected = {{0, 5, 0}, {1, 5, 0}, {2, 6, 1}, {3, 6, 1}, {4, 6, 1}};
  std::vector<std::tuple<int, int, int>> made;
  for (const DebugMapping& mapping : generator.mappings())
    made.emplace_back(mapping.offset, mapping.line, mapping.fileIndex);
  EXPECT_EQ(made, expected);
  fs::remove_all(folder);
}

// A write that fails while the compile goes on (here: past the largest file size allowed) fails
// the close, and neither the temporary file nor a partial file is left.
TEST(DebugGenerator, FailedWriteOnTheWayReportsAndKeepsOldFile) {
  fs::path folder = TempFolder("failedwrite");
  fs::path path = folder / "p.zxd";
  std::ofstream(path) << "old contents";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored, so exceeding the file-size limit makes the write fail with an error
  // instead of ending the test process.
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, to 64 KiB; the saved limits are restored after the generator is
  // destroyed.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool closed = true;
  {
    auto made = GeneratorOfOneSource(path);
    DebugGenerator& generator = *made;
    for (int function = 1; function <= 4; function++) {
      generator.beginFunction(function, "f");
      // Four functions of 20000 mappings produce well over 64 KiB of text, so writing fails while
      // functions are still being added, before close().
      for (int offset = 0; offset < 20000; offset++) generator.addMapping(offset, 1 + offset / 10);
      generator.completeFunction();
    }
    testing::internal::CaptureStderr();
    // The failure is reported only here, once, with the same message that an open failure
    // produces.
    closed = generator.close();
  }
  // Restored before the assertions, so later tests run without the lowered limit or the ignored
  // signal.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_FALSE(closed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: No se pudo abrir el archivo para escritura: " + path.string() + "\n");
  testing::internal::GetCapturedStdout();
  // The old file is untouched and no temporary or partial file remains.
  EXPECT_EQ(ReadFile(path), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

TEST(DebugGenerator, UnwritableFolderReportsAndKeepsNothing) {
  // The parent folder does not exist, so nothing can be created there. close() fails with the
  // message and nothing is written.
  DebugGenerator generator("/nonexistent-zorv-folder/p.zxd");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(generator.close());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: No se pudo abrir el archivo para escritura: /nonexistent-zorv-folder/p.zxd\n");
}

}  // namespace

namespace {

// The compiler's .zxd of a two-file program, checked by python3 against the .zxr.
TEST(DebugFile, CompilerWritesOneMappingPerCodeByte) {
  // The build folder and the source folder come from the environment. Either one missing fails the
  // test; a missing compiler binary skips it instead.
  const char* binaries = getenv("ZORV_BIN_DIR");
  const char* sources = getenv("ZORV_SOURCE_DIR");
  ASSERT_NE(binaries, nullptr);
  ASSERT_NE(sources, nullptr);
  fs::path compiler = fs::path(binaries) / "ZorvCompiler";
  if (!fs::exists(compiler)) GTEST_SKIP() << "ZorvCompiler is not built";
  fs::path folder = TempFolder("compiled");
  fs::create_directories(folder / "lib");
  // The imported file holds a function with a parameter n and a local r. The main file calls it
  // inside a loop that declares i and step.
  std::ofstream(folder / "lib" / "util.zrv") << "func twice(n)\n  var r = n * 2\n  return r\nend\n";
  std::ofstream(folder / "main.zrv") << "import \"lib/util.zrv\"\n"
                                        "var total = 0\n"
                                        "for (var i = 0; i < 3; i = i + 1)\n"
                                        "  var step = twice(i)\n"
                                        "  total = total + step\n"
                                        "end\n"
                                        "println(total)\n";
  // The compiler runs inside the folder so the relative import path resolves. Its output is kept
  // in compile.txt and shown if it fails.
  std::string command = "cd " + folder.string() + " && " + compiler.string() + " -i main.zrv > compile.txt 2>&1";
  ASSERT_EQ(system(command.c_str()), 0) << ReadFile(folder / "compile.txt");
  // The script reads main.zrv.zxd and main.zrv.zxr from beside main.zrv and checks one against the
  // other.
  std::string check = "python3 " + (fs::path(sources) / "tests/unit/json/check_zxd.py").string() + " " +
                      (folder / "main.zrv.zxd").string() + " " + (folder / "main.zrv.zxr").string();
  std::string output;
  FILE* pipe = popen(check.c_str(), "r");
  char chunk[512];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  // Both a zero exit status from the script and its exact summary line are required.
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_EQ(output,
            R"({"sources": ["lib/util.zrv", "main.zrv"], "functions": [["twice", [0], ["n", "r"]], )"
            R"(["<main>", [0, 1], ["i", "step"]]]})"
            "\n");
  fs::remove_all(folder);
}

}  // namespace
