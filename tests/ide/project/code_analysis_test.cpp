// The project model as the language services see it: which nodes are source
// files, parsing them from disk, the parsed set and the project's type names.
#include <gtest/gtest.h>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"
#include <sys/stat.h>

#include "ide/support/log_recorder.h"
#include "ide/support/temp_project.h"

namespace {

struct AnalysedProject {
  TempProject project;
  TProjectManager& model = *project.model;
  TErrorManager errors;
  TProjectNode* main = nullptr;
  TProjectNode* player = nullptr;
  TProjectNode* other = nullptr;
  TProjectNode* notes = nullptr;
  TProjectNode* gone = nullptr;

  AnalysedProject() {
    model.SetDiagnostics(&errors);
    project.write("Code/main.zrv", "import \"player\"\nvar p = Player()\n");
    project.write("Code/player.zrv", "class Player\n  def init() this.hp = 3 end\nend\n");
    project.write("Code/Lib/other.zrv", "class Player end\nstruct Point x, y end\nenum Colour Red, Green end\n");
    project.write("Code/notes.txt", "class NotCode end\n");
    project.write("Code/gone.zrv", "class Gone end\n");
    main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
    player = model.AddCodeNode(project.path("Code/player.zrv"), 0);
    TProjectNode* lib = model.AddFolderNode("Lib", 0);
    other = model.AddCodeNode(project.path("Code/Lib/other.zrv"), lib->Id);
    notes = model.AddCodeNode(project.path("Code/notes.txt"), 0);
    gone = model.AddCodeNode(project.path("Code/gone.zrv"), 0);
    QFile::remove(project.path("Code/gone.zrv"));
  }
};

TEST(CodeAnalysis, SourceFilesAreTheCodeNodesWithTheSourceExtension) {
  AnalysedProject p;
  std::vector<TCodeFile*> files = p.model.CodeFiles();
  std::vector<int32_t> ids;
  for (TCodeFile* file : files) ids.push_back(file->Id());
  EXPECT_EQ(ids, (std::vector<int32_t>{p.main->Id, p.player->Id, p.other->Id, p.gone->Id}));  // tree order
  EXPECT_EQ(files[2]->FilePathRelative(), "Code\\Lib\\other.zrv");
  EXPECT_EQ(files[2]->FileName(), "other.zrv");
  EXPECT_EQ(files[2]->FullPath(), Text(p.project.path("Code/Lib/other.zrv")));
  EXPECT_EQ(p.model.ProjectFolder(), Text(p.project.dir()));
}

TEST(CodeAnalysis, ParseAllAndInfer) {
  AnalysedProject p;
  p.gone->CodeUnit.AST = std::make_unique<TSymbolNode>("old", ntRoot);  // an old tree of a file that went away
  p.model.ParseAllAndInfer();
  for (TProjectNode* node : {p.main, p.player, p.other}) {
    EXPECT_TRUE(node->CodeUnit.AST != nullptr) << Text(node->Name);
    EXPECT_FALSE(node->CodeUnit.IsASTDirty);
  }
  EXPECT_EQ(p.main->CodeUnit.Imports, std::vector<std::string>{"player.zrv"});
  EXPECT_EQ(p.gone->CodeUnit.AST, nullptr);
  EXPECT_TRUE(p.gone->CodeUnit.IsASTDirty);
  EXPECT_EQ(p.notes->CodeUnit.AST, nullptr);  // not a source file
  // Player is declared twice and listed once.
  EXPECT_EQ(p.model.TypeAnalyzer().ClassNames, (std::unordered_set<std::string>{"Player"}));
  EXPECT_EQ(p.model.TypeAnalyzer().StructNames, (std::unordered_set<std::string>{"Point"}));
}

TEST(CodeAnalysis, RebuildTypeInferenceUsesTheTreesAsTheyStand) {
  AnalysedProject p;
  p.model.ParseAllAndInfer();
  const TSymbolNode* mainTree = p.main->CodeUnit.AST.get();
  p.project.write("Code/main.zrv", "class Changed end\n");  // not parsed again
  p.other->CodeUnit.AST.reset();
  p.other->CodeUnit.IsASTDirty = true;
  p.model.RebuildTypeInference();
  EXPECT_EQ(p.main->CodeUnit.AST.get(), mainTree);
  EXPECT_EQ(p.model.TypeAnalyzer().ClassNames, (std::unordered_set<std::string>{"Player"}));
  EXPECT_TRUE(p.model.TypeAnalyzer().StructNames.empty());
}

TEST(CodeAnalysis, CollectCodeASTsLeavesOneOutAndParsesTheRest) {
  AnalysedProject p;
  std::vector<TCodeFile*> parsed = p.model.CollectCodeASTs(p.player->Id);
  std::vector<TProjectNode*> expected = {p.main, p.other};
  EXPECT_EQ(p.model.ParsedCodeNodes, expected);
  EXPECT_EQ(parsed.size(), 2u);
  EXPECT_EQ(p.player->CodeUnit.AST, nullptr);  // left out, not parsed
  EXPECT_TRUE(p.main->CodeUnit.AST != nullptr);

  // A tree that is current is taken as it is; a dirty one is parsed again.
  TSymbolNode* before = p.main->CodeUnit.AST.get();
  p.other->CodeUnit.IsASTDirty = true;
  TSymbolNode* otherBefore = p.other->CodeUnit.AST.get();
  p.model.CollectCodeASTs(-1);
  EXPECT_EQ(p.main->CodeUnit.AST.get(), before);
  EXPECT_NE(p.other->CodeUnit.AST.get(), otherBefore);
  EXPECT_FALSE(p.other->CodeUnit.IsASTDirty);
  EXPECT_EQ(p.model.ParsedCodeNodes.size(), 3u);  // main, player, other; never the missing file
}

TEST(CodeAnalysis, ParseNodeTreeFromAFolderAndOpenEditorText) {
  AnalysedProject p;
  p.model.OpenEditorText = [&](TProjectNode& node, std::string& text) {
    if (&node != p.main) return false;
    text = "class FromTheEditor end\n";
    return true;
  };
  p.model.ParseNodeTree(p.model.FindFolderByName("Code"));
  EXPECT_TRUE(p.other->CodeUnit.AST != nullptr);
  EXPECT_EQ(p.notes->CodeUnit.AST, nullptr);
  // The whole-project pass reads an open tab's text, not the file.
  p.model.ParseAllAndInfer();
  EXPECT_TRUE(p.model.TypeAnalyzer().ClassNames.count("FromTheEditor"));
  p.model.RefreshProjectSymbols(p.notes);  // not a source file: nothing
  p.model.RefreshProjectSymbols(p.main);
  EXPECT_TRUE(p.model.TypeAnalyzer().ClassNames.count("Player"));
}

// Code files that are no regular files, or too large: a FIFO (which would
// block a plain open until a writer came), a link to an endless device, a
// folder and a file over the limit are not read; the too large one is
// reported once, and the rest of the project is analysed.
TEST(CodeAnalysis, OnlyRegularFilesWithinTheLimitAreRead) {
  AnalysedProject p;
  // Added as plain files, then replaced, as a project from elsewhere would hold them.
  const QString fifo = p.project.write("Code/fifo.zrv");
  TProjectNode* pipe = p.model.AddCodeNode(fifo, 0);
  ASSERT_TRUE(QFile::remove(fifo));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString endless = p.project.write("Code/zero.zrv");
  TProjectNode* zero = p.model.AddCodeNode(endless, 0);
  ASSERT_TRUE(QFile::remove(endless));
  ASSERT_TRUE(QFile::link("/dev/zero", endless));
  p.project.write("Code/large.zrv");
  ASSERT_TRUE(QFile(p.project.path("Code/large.zrv")).resize(kMaxCodeFileBytes + 1));
  TProjectNode* large = p.model.AddCodeNode(p.project.path("Code/large.zrv"), 0);
  // A file exactly at the limit, cheap to analyse: one statement, then a comment to the end.
  QByteArray atLimit("var a = 1\n//");
  atLimit.append(QByteArray(kMaxCodeFileBytes - atLimit.size(), ' '));
  p.project.write("Code/limit.zrv", atLimit);
  TProjectNode* limit = p.model.AddCodeNode(p.project.path("Code/limit.zrv"), 0);

  LogRecorder log;
  p.model.ParseAllAndInfer();
  p.model.ParseNodeTree(p.project.folder("Code"));
  for (TProjectNode* node : {pipe, zero, large}) EXPECT_EQ(node->CodeUnit.AST, nullptr) << Text(node->Name);
  EXPECT_NE(limit->CodeUnit.AST, nullptr);
  EXPECT_NE(p.main->CodeUnit.AST, nullptr);
  int reports = 0;
  for (const auto& piece : log.pieces) reports += piece.text.startsWith("Code file too large to analyse (over 16 MB): ");
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(log.contains("Code file too large to analyse (over 16 MB): " + p.project.path("Code/large.zrv")));
}

// A project copied without its files: each missing file is logged once, the
// first ten by name and the rest counted, and not again by later analyses
// until it was read once more.
TEST(CodeAnalysis, MissingFilesAreLoggedOnceAndCounted) {
  AnalysedProject p;
  for (int i = 0; i < 24; i++) {
    const QString name = QStringLiteral("Code/m%1.zrv").arg(i, 2, 10, QLatin1Char('0'));
    p.project.write(name, "var a = 1\n");
    p.model.AddCodeNode(p.project.path(name), 0);
    QFile::remove(p.project.path(name));
  }
  auto cannotRead = [](const LogRecorder& log) {
    QStringList lines;
    for (const auto& piece : log.pieces) {
      if (piece.text.startsWith("Cannot read ")) lines.append(piece.text);
    }
    return lines;
  };
  {
    LogRecorder log;
    p.model.ParseAllAndInfer();
    const QStringList lines = cannotRead(log);
    ASSERT_EQ(lines.size(), 11);  // gone.zrv, m00..m08, then the count of m09..m23
    EXPECT_EQ(lines[0], "Cannot read " + p.project.path("Code/gone.zrv"));
    EXPECT_EQ(lines[9], "Cannot read " + p.project.path("Code/m08.zrv"));
    EXPECT_EQ(lines[10], "Cannot read 15 more code files");
  }
  {
    LogRecorder log;
    p.model.CollectCodeASTs(p.main->Id);
    p.model.CollectCodeASTs(p.main->Id);
    EXPECT_TRUE(cannotRead(log).isEmpty());
  }
  p.project.write("Code/gone.zrv", "class Gone end\n");
  p.model.CollectCodeASTs(p.main->Id);
  p.gone->CodeUnit.IsASTDirty = true;
  QFile::remove(p.project.path("Code/gone.zrv"));
  {
    LogRecorder log;
    p.model.CollectCodeASTs(p.main->Id);
    EXPECT_EQ(cannotRead(log), QStringList{"Cannot read " + p.project.path("Code/gone.zrv")});
  }
  {
    LogRecorder log;
    p.model.ParseAllAndInfer();  // opened again: reported again
    EXPECT_EQ(cannotRead(log).size(), 11);
  }
}

}  // namespace
