/*
 * Runs one compile from source files to written program and debug files: CompileDriver
 * preprocesses, parseSources parses each entry through parseFile into one merged program, and
 * compileAndWrite hands that program to a CompileSession that generates code and writes both
 * files. Errors gather in CompileErrorList and are reported at the step that fails. sendRunEvents
 * forwards the outcome to the IDE before the list is cleared. freeMergedProgram comes last and
 * restarts compileContext.nextNodeId, the counter that the node ranges opened in parseFile are
 * keyed to.
 */
#include "compiler/driver/compile_driver.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "compiler/codegen/compile_session.h"
#include "compiler/compile_context.h"
#include "compiler/driver/node_file_ranges.h"
#include "compiler/exit_release.h"
#include "compiler/driver/pipe_reporter.h"
#include "compiler/front/ast.h"
#include "compiler/front/errors.h"
#include "compiler/front/parser.h"


namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ASTProgram* parseFile(const std::string& name, const std::string& text, TokenRecord tokens) {
  Parser parser;
  parser.setup(name);
  // Tokens recorded earlier, when any are passed, are replayed in place of lexing the text; the
  // first nextToken loads the token the loop tests.
  if (tokens.empty()) parser.setSource(text);
  else parser.replay(std::move(tokens));
  parser.nextToken();
  // Any range still open is closed at the current id first, so the ids of nodes made from here
  // until the close after the loop fall to this file.
  closeNodeRange(compileContext.nextNodeId);
  openNodeRange(compileContext.nextNodeId, name);
  std::printf("    - [%s]\n", name.c_str());
  ASTProgram* fileProgram = new ASTProgram();
  while (parser.currentKind() != tkEndOfText) {
    if (ASTNode* statement = parser.parseStatement()) fileProgram->statements.push_back(statement);
    parser.nextToken();
  }
  closeNodeRange(compileContext.nextNodeId);
  return fileProgram;
}

namespace {

void sendRunEvents(bool success, const std::string& inputPath, const std::string& outputPath,
                   int64_t durationMs) {
  if (success) {
    IdeReporter::sendMessage("success", inputPath, 0, 0, "Successful compilation");
  } else {
    for (size_t i = 0; i < CompileErrorList::listedCount(); ++i) {
      const CompileError& error = CompileErrorList::record(i);
      IdeReporter::sendMessage("error", error.kind, error.line, error.column, error.message);
    }
  }
  std::string programFile = success ? programFilePath(inputPath, outputPath) : std::string();
  std::string debugFile = success ? debugFilePath(inputPath, outputPath) : std::string();
  IdeReporter::sendComplete(success, static_cast<int32_t>(CompileErrorList::count()), durationMs,
                            programFile, debugFile);
}

}  // namespace

int CompileDriver(const std::string& inputPath, const std::string& outputPath, const std::string& root) {
  compileContext.currentSourceText.clear();
  Preprocessor preprocessor;
  ASTProgram* merged = nullptr;
  bool success = false;
  Clock::time_point start;
  // The clock starts after preprocessing, so the duration sent covers parsing and generation only.
  if (!preprocessor.run(inputPath, root)) {
    CompileErrorList::report();
    start = Clock::now();
  } else {
    start = Clock::now();
    beginParse(merged);
    if (parseSources(preprocessor.sources(), merged, root)) {
      IdeReporter::sendProgress(100, "Generating bytecode...");
      success = compileAndWrite(merged, inputPath, outputPath, root) == 0;
    }
  }
  int64_t durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  sendRunEvents(success, inputPath, outputPath, durationMs);
  CompileErrorList::clear();
  freeMergedProgram(merged);
  preprocessor.reset();
  return success ? 0 : 1;
}

void beginParse(ASTProgram*& holder) {
  holder = new ASTProgram();
  std::printf("\n[2] Lexical and Syntactic Analysis:\n    - Processing files...\n");
}

bool parseSources(std::vector<SourceEntry>& sources, ASTProgram*& holder, const std::string& root) {
  const size_t count = sources.size();
  for (size_t i = 1; i <= count; ++i) {
    SourceEntry& entry = sources[i - 1];
    // The files share 95 of the progress: the second of four gives 2 / 4 * 95 = 47.5, sent as 47,
    // and 100 is sent before generation.
    float share = static_cast<float>(i) / static_cast<float>(count) * 95.0f;
    IdeReporter::sendProgress(static_cast<int32_t>(share), "Processing: " + entry.name);
    // A module entry with no text is skipped; for any other entry, empty text from a file that is
    // empty or could not be read fails the parse.
    if (entry.isModule && entry.text.empty()) continue;
    compileContext.currentSourceText = entry.isModule ? entry.text : readSourceFile(root, entry.name);
    if (compileContext.currentSourceText.empty()) {
      CompileErrorList::report();
      return false;
    }
    ASTProgram* fileProgram = parseFile(entry.name, compileContext.currentSourceText, std::move(entry.tokens));
    entry.tokens.clear();
    holder->statements.insert(holder->statements.end(), fileProgram->statements.begin(),
                              fileProgram->statements.end());
    // Emptied before the delete so the per-file program no longer refers to the statements that
    // holder now keeps.
    fileProgram->statements.clear();
    delete fileProgram;
  }
  std::string().swap(compileContext.currentSourceText);  // its memory serves the code generation
  // Fails on errors listed by any file, even though parsing went on past them, and on a program
  // with no statements.
  if (CompileErrorList::count() != 0 || holder->statements.empty()) {
    CompileErrorList::report();
    return false;
  }
  std::printf("    - Generated nodes: %u\n    - Analysis completed successfully.\n\n", compileContext.nextNodeId);
  return true;
}

int compileAndWrite(ASTProgram* program, const std::string& inputPath, const std::string& outputPath,
                    const std::string& root) {
  Clock::time_point start = Clock::now();
  // The session opens the program file and the debug file; writeFiles() puts them in place.
  auto session = std::make_unique<CompileSession>(inputPath, programFilePath(inputPath, outputPath), root);
  session->registerMainSource(std::string());
  session->compileProgram(program);
  Clock::time_point end = Clock::now();
  // Only the session's work is timed; with errors after generation writeFiles is not reached.
  if (CompileErrorList::count() != 0) {
    CompileErrorList::report();
    return 1;
  }
  long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
  std::printf("    - Compilation time : %s\n", formatCompilationTime(nanoseconds).c_str());
  // A program or debug file that cannot be written fails the run, before it is called finished.
  if (!session->writeFiles()) {
    CompileErrorList::report();
    return 1;
  }
  if (!outputPath.empty()) std::printf("\n>> Compilation finished: %s\n\n", inputPath.c_str());
  return 0;
}

void freeMergedProgram(ASTProgram*& holder) {
  if (holder == nullptr) return;
  // Ids restart even when the tree itself is kept until exit, so the next run numbers its nodes
  // from 0.
  compileContext.nextNodeId = 0;
  if (treesLeftToExit()) keepUntilExit(holder);
  else delete holder;
  holder = nullptr;
}

std::string readSourceFile(const std::string& root, const std::string& name) {
  std::string path = root + "/" + name;
  std::string text;
  const FileReadStatus status = readTextFile(path, &text);
  // An unreadable file is reported here and turned into empty text, which parseSources counts as a
  // failure.
  if (status.kind != FileReadStatus::Ok) {
    std::fprintf(stderr, "%s\n", sourceReadError(status, path, "Error opening file: ").c_str());
    return std::string();
  }
  return text;
}

std::string programFilePath(const std::string& inputPath, const std::string& outputPath) {
  return outputPath.empty() ? inputPath + ".zxr" : outputPath;
}

std::string debugFilePath(const std::string& inputPath, const std::string& outputPath) {
  // Without an output path ".zrv" is appended so that the extension removal below drops only that
  // suffix: "main" gives "main.zxd", while an output of "out/prog.zxr" gives "out/prog.zxd".
  std::string base = outputPath.empty() ? inputPath + ".zrv" : outputPath;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  return base + ".zxd";
}

std::string formatCompilationTime(long long nanoseconds) {
  // For 61,500,000,000 ns this is 61,500,000 microseconds, 61 s, 1 min and 500 ms, giving "1m,
  // 1.500s"; the seconds shown are what is left after whole minutes.
  long long micro = nanoseconds / 1000;
  long long seconds = micro / 1000000;
  long long minutes = seconds / 60;
  long long milli = (micro - 1000000 * seconds) / 1000;
  return std::to_string(minutes) + "m, " + std::to_string(seconds - 60 * minutes) + "." +
         std::to_string(milli) + "s";
}
