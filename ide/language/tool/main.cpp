// zorv-lang: the IDE's language services on the command line, for tests and
// for looking at what the editor sees.
//   zorv-lang lex [--comments] [--numbers] FILE    tokens and lexer diagnostics
//   zorv-lang tree FILE                             the parse tree and its diagnostics
//   zorv-lang analyze DIR                           inferred types of the .zrv files below DIR
//   zorv-lang check DIR [FILE]                      diagnostics of the project in DIR after a
//                                                   semantic check with FILE active
//   zorv-lang query DIR QUERY...                    answers queries (definition, hover,
//                                                   complete, hint; see dump.h), one per argument
//   zorv-lang format FILE                           the file as the editor's formatter writes it
//   zorv-lang highlight FILE                        tokens and fold levels of the syntax colouring
//   zorv-lang time DIR [FILE]                       how long the services take on a project
//                                                   (FILE: the edited file, default Code/main.zrv)
//   zorv-lang --help | COMMAND ... --help           the usage, or the command's part of it (-h too)
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "ide/language/core/analysis/background_analysis.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/features/code_navigator.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/analysis/doc_comments.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/text_lines.h"
#include "ide/language/core/features/dump.h"
#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/editing/highlighter.h"
#include "platform/huge_page_heap.h"

namespace {

using Words = std::vector<std::string>;

const char* const kUsageHeader = "usage: zorv-lang COMMAND [OPTIONS] PATH\n";

// Every command's lines of the usage (kCommands, at the end).
void PrintUsage(FILE* out);

// The file's text; false after saying why it could not be read.
bool ReadFile(const std::string& path, std::string& text) {
  std::string problem;
  if (TMemoryProject::ReadSourceFile(path, text, problem)) return true;
  std::fprintf(stderr, "zorv-lang: %s\n", problem.c_str());
  return false;
}

// The project in `folder`; false after saying what could not be read.
bool LoadProject(TMemoryProject& project, const std::string& folder) {
  if (project.LoadFolder()) return true;
  if (project.Problems().empty()) {
    std::fprintf(stderr, "zorv-lang: cannot read the folder %s\n", folder.c_str());
    return false;
  }
  size_t start = 0;
  const std::string& problems = project.Problems();
  for (size_t end; (end = problems.find('\n', start)) != std::string::npos; start = end + 1) {
    std::fprintf(stderr, "zorv-lang: %s\n", problems.substr(start, end - start).c_str());
  }
  return false;
}

// An option a command does not take, named before the usage.
void UnknownOption(const std::string& option) {
  std::fprintf(stderr, "zorv-lang: unknown option %s\n", option.c_str());
  PrintUsage(stderr);
}

// True (after the usage) when an option was given to a command that takes none.
bool RefuseOptions(const Words& options) {
  if (options.empty()) return false;
  UnknownOption(options[0]);
  return true;
}

// The words that are options ("--..."), for the commands whose words after
// the folder are no paths.
Words OptionsAmong(const Words& words) {
  Words options;
  std::copy_if(words.begin(), words.end(), std::back_inserter(options),
               [](const std::string& word) { return word.rfind("--", 0) == 0; });
  return options;
}

int Lex(const std::vector<std::string>& options, const std::string& path) {
  std::string source;
  if (!ReadFile(path, source)) return 2;
  bool keepComments = false;
  bool keepNumbers = false;
  for (const std::string& option : options) {
    if (option == "--comments") {
      keepComments = true;
    } else if (option == "--numbers") {
      keepNumbers = true;
    } else {
      UnknownOption(option);
      return 1;
    }
  }
  TErrorManager errors;
  TLexer lexer(&errors, 1, path, source, keepNumbers);
  lexer.KeepComments = keepComments;
  std::string out;
  for (;;) {
    const TToken& token = lexer.NextToken();
    out += FormatToken(token);
    out += '\n';
    if (token.Kind == ttEOF) break;
  }
  out += FormatDiagnostics(errors.GetAllDiagnostics());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Tree(const std::vector<std::string>& options, const std::string& path) {
  if (RefuseOptions(options)) return 1;
  std::string source;
  if (!ReadFile(path, source)) return 2;
  TErrorManager errors;
  TParser parser(&errors, 1, source, path);
  TNodePtr root = parser.ParseProgram();
  std::string out = DumpTree(*root);
  for (size_t i = 0; i < parser.Imports().size(); ++i)
    out += "import " + parser.Imports()[i] + " " + FormatToken(parser.ImportTokens()[i]) + "\n";
  out += FormatDiagnostics(errors.GetAllDiagnostics());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Analyze(const std::vector<std::string>& options, const std::string& folder) {
  if (RefuseOptions(options)) return 1;
  TMemoryProject project(folder);
  if (!LoadProject(project, folder)) return 2;
  const std::string out = DumpAnalysis(project);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// The median of `runs` timings of `work`, in milliseconds of wall time; with
// `cpu`, also the median of the CPU time the thread spent (on a loaded machine
// the wall time waits for the processor too).
double MedianMilliseconds(int runs, const std::function<void()>& work, double* cpu = nullptr) {
  auto threadCpu = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  std::vector<double> times;
  std::vector<double> cpuTimes;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpu();
    work();
    cpuTimes.push_back(threadCpu() - cpuStart);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  if (cpu) *cpu = cpuTimes[cpuTimes.size() / 2];
  return times[times.size() / 2];
}

// check DIR [FILE]
int Check(const Words& words) {
  if (RefuseOptions(OptionsAmong(words))) return 1;
  const std::string& folder = words[0];
  TMemoryProject project(folder);
  if (!LoadProject(project, folder)) return 2;
  const std::string out = DumpCheck(project, words.size() > 1 ? words[1] : "Code/main.zrv");
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// time DIR [FILE]
int Time(const Words& words) {
  if (RefuseOptions(OptionsAmong(words))) return 1;
  const std::string& folder = words[0];
  const std::string edited = words.size() > 1 ? words[1] : "Code/main.zrv";
  TMemoryProject project(folder);
  if (!LoadProject(project, folder)) return 2;
  TMemoryCodeFile* file = project.File(edited);
  if (!file) {
    std::fprintf(stderr, "zorv-lang: no file %s in %s\n", edited.c_str(), folder.c_str());
    return 2;
  }
  const std::string& text = file->Text();
  const int runs = 9;
  size_t lines = std::count(text.begin(), text.end(), '\n');
  std::printf("project: %zu files; edited file %s: %zu lines\n", project.CodeFiles().size(), edited.c_str(), lines);
  // The reference: reading the file's tokens once, the least any analysis does.
  const double lex = MedianMilliseconds(runs, [&] {
    TLexer lexer(nullptr, file->Id(), file->FullPath(), text, false);
    while (lexer.NextToken().Kind != ttEOF) {
    }
  });
  const double parse = MedianMilliseconds(runs, [&] {
    TParser parser(nullptr, file->Id(), text, file->FullPath());
    TNodePtr root = parser.ParseProgram();
    AttachDocComments(text, root.get());
  });
  const double open = MedianMilliseconds(3, [&] { project.AnalyzeAll(); });
  // What the editor does after an edit of the file: parse it (with its doc
  // comments), re-infer its types into the project's table, then check it.
  const double reinfer = MedianMilliseconds(runs, [&] {
    project.Errors().RemoveFileErrors(file->Id(), file->FullPath(), kAllStages);
    project.Errors().RemoveFileWarnings(file->FullPath(), kAllStages);
    ParseCodeFile(*file, text, project.Diagnostics());
    project.RefreshProjectSymbols(*file);
  });
  const double check = MedianMilliseconds(runs, [&] { project.RunSemanticCheck(*file); });
  double analysisCpu = 0;
  const double analysis = MedianMilliseconds(
      runs,
      [&] {
        project.Errors().RemoveFileErrors(file->Id(), file->FullPath(), kAllStages);
        project.Errors().RemoveFileWarnings(file->FullPath(), kAllStages);
        ParseCodeFile(*file, text, project.Diagnostics());
        project.RefreshProjectSymbols(*file);
        project.RunSemanticCheck(*file);
      },
      &analysisCpu);
  // The same analysis as the editor runs it: the editor's thread takes the
  // snapshot and installs the result; the rest runs on a worker (here the
  // same thread, untimed). The replaced tree and table are freed untimed too.
  std::vector<double> editorThread;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    TAnalysisSnapshot snapshot = project.SnapshotForAnalysis(*file, text);
    const double taken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    TAnalysisResult result = AnalyseSnapshot(std::move(snapshot));
    const auto installStart = std::chrono::steady_clock::now();
    const bool installed = project.InstallAnalysis(*file, result);
    editorThread.push_back(
        taken + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - installStart).count());
    if (!installed) std::fprintf(stderr, "zorv-lang: the background analysis was not installed\n");
  }
  std::sort(editorThread.begin(), editorThread.end());
  const double editorPart = editorThread[editorThread.size() / 2];
  // Completion and go to definition near the end of the file, where the
  // generated code calls a method and a function of another file.
  const TStringLines editor(text);
  int32_t memberLine = 0;
  int32_t callLine = 0;
  for (int32_t y = 1; y <= editor.Count(); ++y) {
    const std::string line = editor.Line(y);
    if (line.find("e.update(") != std::string::npos) memberLine = y;
    if (line.find("= helper") != std::string::npos) callLine = y;
  }
  double member = 0;
  double general = 0;
  double definition = 0;
  size_t found = 0;
  if (memberLine > 0 && callLine > 0) {
    const std::string memberText = editor.Line(memberLine);
    const int32_t afterDot = static_cast<int32_t>(memberText.find("e.") + 3);
    auto complete = [&](int32_t x, int32_t y, const std::string& lineText) {
      TCodeCompletionManager manager(&project, file->Id());
      manager.RefreshSources(file);
      manager.FillList(lineText, x, y);
      found = manager.VisibleItems("").size();
    };
    member = MedianMilliseconds(runs, [&] { complete(afterDot, memberLine, memberText); });
    general = MedianMilliseconds(runs, [&] { complete(5, memberLine, memberText); });
    const int32_t helperColumn = static_cast<int32_t>(editor.Line(callLine).find("helper") + 2);
    definition = MedianMilliseconds(runs, [&] {
      TCodeNavigator navigator(&project);
      TCodeFile* declaringFile = nullptr;
      navigator.FindDefinition(editor, {helperColumn, callLine}, file, declaringFile);
    });
  }
  std::printf("lex (reference)          %8.2f ms\n", lex);
  std::printf("parse + doc comments     %8.2f ms  (%.1f x lex)\n", parse, parse / lex);
  std::printf("open: parse and analyse all files  %8.2f ms\n", open);
  std::printf("parse and re-infer       %8.2f ms  (%.1f x lex)\n", reinfer, reinfer / lex);
  std::printf("semantic check           %8.2f ms  (%.1f x lex)\n", check, check / lex);
  const double thousands = lines ? static_cast<double>(lines) / 1000.0 : 1.0;
  std::printf("analysis after an edit   %8.2f ms  (%.1f x lex; %.2f ms per 1,000 lines; goal 100 ms)\n", analysis,
              analysis / lex, analysis / thousands);
  std::printf("  of which CPU time      %8.2f ms  (%.2f ms per 1,000 lines)\n", analysisCpu,
              analysisCpu / thousands);
  std::printf("  on the editor's thread %8.2f ms  (snapshot and install; the rest on a worker; %.3f ms per 1,000 lines)\n",
              editorPart, editorPart / thousands);
  std::printf("completion after a dot   %8.2f ms  (%.1f x lex; goal 50 ms)\n", member, member / lex);
  std::printf("completion, general list %8.2f ms  (%.1f x lex; goal 50 ms; %zu items)\n", general, general / lex,
              found);
  std::printf("go to definition         %8.2f ms  (%.1f x lex; goal 16 ms)\n", definition, definition / lex);
  return 0;
}

}  // namespace

int Format(const std::vector<std::string>& options, const std::string& path) {
  if (RefuseOptions(options)) return 1;
  std::string source;
  if (!ReadFile(path, source)) return 2;
  TZORVBeautifierAST formatter;
  const TFormatEditorResult result = formatter.FormatEditor(source, TEditorSelection(), 1, 1, 1);
  if (!result.Ok) {
    std::fprintf(stderr, "zorv-lang: %s has syntax errors; not formatted\n", path.c_str());
    return 3;
  }
  const std::string& out = result.Changed ? result.Text : source;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Highlight(const std::vector<std::string>& options, const std::string& path) {
  if (RefuseOptions(options)) return 1;
  std::string source;
  if (!ReadFile(path, source)) return 2;
  const std::string out = DescribeHighlight(source);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

namespace {

// query DIR QUERY...
int Query(const Words& words) {
  if (RefuseOptions(OptionsAmong(words))) return 1;
  if (words.size() < 2) {
    PrintUsage(stderr);
    return 1;
  }
  TMemoryProject project(words[0]);
  if (!LoadProject(project, words[0])) return 2;
  project.AnalyzeAll();
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string out = DumpQuery(project, words[i]);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}

// The commands whose options come before the last word, the path.
template <int (*Run)(const Words& options, const std::string& path)>
int WithPath(const Words& words) {
  return Run(Words(words.begin(), words.end() - 1), words.back());
}

struct LangCommand {
  const char* name;
  const char* usage;               // the command's lines of the usage
  int (*run)(const Words& words);  // the words after the name; at least one
};

// In the order of the usage.
constexpr LangCommand kCommands[] = {
    {"lex", "  lex [--comments] [--numbers] FILE   tokens and lexer diagnostics\n", WithPath<Lex>},
    {"tree", "  tree FILE                           parse tree and diagnostics\n", WithPath<Tree>},
    {"analyze", "  analyze DIR                         inferred types of the project in DIR\n", WithPath<Analyze>},
    {"check", "  check DIR [FILE]                    diagnostics of the project in DIR, FILE active\n", Check},
    {"query", "  query DIR QUERY...                  e.g. \"definition Code/main.zrv 12 5\"\n", Query},
    {"time", "  time DIR [FILE]                     timings of the services on the project in DIR\n", Time},
    {"format", "  format FILE                         the file formatted (exit 3 when it has syntax errors)\n",
     WithPath<Format>},
    {"highlight", "  highlight FILE                      syntax colouring tokens and fold levels per line\n",
     WithPath<Highlight>},
};

void PrintUsage(FILE* out) {
  std::fputs(kUsageHeader, out);
  for (const LangCommand& command : kCommands) std::fputs(command.usage, out);
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

// zorv-lang --help prints the whole usage; --help or -h anywhere after a
// command prints the command's part of it.
int main(int argc, char** argv) {
  // A large file's parse tree is hundreds of thousands of small nodes.
  ReserveHugePageHeap(size_t(256) << 20);
  Words words(argv + 1, argv + argc);
  if (words.empty()) {
    PrintUsage(stderr);
    return 1;
  }
  const std::string name = words[0];
  words.erase(words.begin());
  if (IsHelp(name) || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&name](const LangCommand& entry) { return name == entry.name; });
  if (command == std::end(kCommands)) {
    std::fprintf(stderr, "zorv-lang: unknown command %s\n", name.c_str());
    PrintUsage(stderr);
    return 1;
  }
  if (std::any_of(words.begin(), words.end(), IsHelp)) {
    std::fputs(kUsageHeader, stdout);
    std::fputs(command->usage, stdout);
    return 0;
  }
  if (words.empty()) {
    PrintUsage(stderr);
    return 1;
  }
  return command->run(words);
}
