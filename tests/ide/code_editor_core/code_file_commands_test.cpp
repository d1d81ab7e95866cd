// What the code editor's New File and Open File decide: a chosen file whose
// name a project node has shows that node (wherever the file lies), a file
// already in the Code folder opens as it is, one elsewhere is copied in
// (the folder made) unless the Code folder has that name, and a new file is
// made empty in the Code folder.
#include <gtest/gtest.h>

#include <QDir>

#include "ide/language/editor_core/code_file_commands.h"
#include "ide/support/temp_project.h"

namespace {

// Each test gets a fresh temporary project in which Code/main.zrv is written to disk and added as
// a code node under the Code folder's node; mainId keeps that node's id so the ShowNode case can
// check that the right node is picked.
class CodeFileCommandsTest : public ::testing::Test {
 protected:
  CodeFileCommandsTest() {
    // write returns the full path of the file it wrote, and that path becomes the node's file
    // path.
    const QString main = project.write(QStringLiteral("Code/main.zrv"), "var a = 1\n");
    mainId = project.model->AddCodeNode(main, project.folder("Code")->Id)->Id;
  }

  TempProject project;
  // Stays -1 only if the constructor fails before AddCodeNode returns.
  int32_t mainId = -1;
};

TEST_F(CodeFileCommandsTest, OpenFileShowsOpensCopiesOrRefuses) {
  // The folder is made up front, so the last case is refused only because the file itself is
  // missing.
  const QString elsewhere = project.root() + QStringLiteral("/elsewhere/");
  QDir().mkpath(elsewhere);
  struct Case {
    QString chosen;
    TOpenFileChoice::Kind kind;
    QString pathOrMessage;  // the path for OpenFile and CopyIn, the message for Refuse
  };
  // Every write runs while the array is built, before any choice is made, so Code/loose.zrv
  // already exists when the fourth case asks about a file of the same name. main.zrv outside the
  // project matches the node's file name and gives ShowNode. loose.zrv inside Code has no node, so
  // it opens in place. new.zrv outside has no clash, so it is copied to Code/new.zrv.
  const Case cases[] = {
      {project.write(QStringLiteral("../elsewhere/main.zrv")), TOpenFileChoice::ShowNode, {}},
      {project.write(QStringLiteral("Code/loose.zrv")), TOpenFileChoice::OpenFile,
       project.path(QStringLiteral("Code/loose.zrv"))},
      {project.write(QStringLiteral("../elsewhere/new.zrv")), TOpenFileChoice::CopyIn,
       project.path(QStringLiteral("Code/new.zrv"))},
      {project.write(QStringLiteral("../elsewhere/loose.zrv")), TOpenFileChoice::Refuse,
       QStringLiteral("A file named \"loose.zrv\" already exists in the project's Code folder.")},
      {elsewhere + QStringLiteral("gone.zrv"), TOpenFileChoice::Refuse,
       QStringLiteral("File not found: ") + elsewhere + QStringLiteral("gone.zrv")},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the chosen path, so it can be told which case broke.
    SCOPED_TRACE(c.chosen.toStdString());
    const TOpenFileChoice choice = ChooseOpenFile(*project.model, c.chosen);
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == TOpenFileChoice::ShowNode) {
      EXPECT_EQ(choice.nodeId, mainId);
    }
    if (c.kind == TOpenFileChoice::Refuse) {
      EXPECT_EQ(choice.message, c.pathOrMessage);
    }
    if (c.kind == TOpenFileChoice::OpenFile || c.kind == TOpenFileChoice::CopyIn) {
      // Both paths are normalised so that "..", doubled separators or a trailing slash do not make
      // equal places compare unequal.
      EXPECT_EQ(QDir::cleanPath(choice.path), QDir::cleanPath(c.pathOrMessage));
    }
  }
}

TEST_F(CodeFileCommandsTest, TheCopyMakesTheCodeFolderAndNeverReplacesAFile) {
  const QString chosen = project.write(QStringLiteral("../elsewhere/new.zrv"), "println(1)\n");
  // The Code folder is removed so the copy has to create it. An empty returned string means
  // success.
  ASSERT_TRUE(QDir(project.path(QStringLiteral("Code"))).removeRecursively());
  const QString target = project.path(QStringLiteral("Code/new.zrv"));
  EXPECT_EQ(CopyIntoCodeFolder(project.dir(), chosen, target), QString());
  EXPECT_EQ(project.read(QStringLiteral("Code/new.zrv")), QByteArray("println(1)\n"));
  project.write(QStringLiteral("Code/new.zrv"), "kept\n");
  // A second copy onto an existing file is refused with a message, and the earlier contents "kept"
  // survive untouched.
  EXPECT_EQ(CopyIntoCodeFolder(project.dir(), chosen, target), QStringLiteral("Failed to copy the file to the project."));
  EXPECT_EQ(project.read(QStringLiteral("Code/new.zrv")), QByteArray("kept\n"));
}

TEST_F(CodeFileCommandsTest, NewFileNamesAreCheckedAndTheFileIsMadeEmpty) {
  struct Case {
    const char* typed;
    QString name;     // after the check
    QString message;  // empty: accepted
  };
  // " tool " is trimmed and given the .zrv ending. "main" becomes main.zrv, which clashes with the
  // fixture's node. "   " is empty once trimmed. The name column is compared only for accepted
  // cases, so the names in the "   " and "a/b" rows are never checked.
  const Case cases[] = {
      {" tool ", QStringLiteral("tool.zrv"), {}},
      {"tool.zrv", QStringLiteral("tool.zrv"), {}},
      {"main", QStringLiteral("main.zrv"), QStringLiteral("The file already exists at the selected project level.")},
      {"   ", {}, QStringLiteral("Invalid file name.")},
      {"a/b", QStringLiteral("a/b"), QStringLiteral("Invalid file name.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QString name = QString::fromUtf8(c.typed);
    // name is passed by reference and rewritten to the checked form.
    EXPECT_EQ(CheckNewCodeFileName(project.model.get(), name), c.message);
    if (c.message.isEmpty()) {
      EXPECT_EQ(name, c.name);
    }
  }

  QString path;
  // path is an out parameter that receives where the empty file was created.
  EXPECT_EQ(CreateEmptyCodeFile(project.model.get(), QStringLiteral("tool.zrv"), path), QString());
  EXPECT_EQ(path, project.path(QStringLiteral("Code/tool.zrv")));
  EXPECT_EQ(project.read(QStringLiteral("Code/tool.zrv")), QByteArray());
  EXPECT_EQ(CreateEmptyCodeFile(project.model.get(), QStringLiteral("tool.zrv"), path),
            QStringLiteral("The file \"tool.zrv\" already exists."));
  // A null model cannot supply a Code node, so creation stops with that message.
  EXPECT_EQ(CreateEmptyCodeFile(nullptr, QStringLiteral("x.zrv"), path),
            QStringLiteral("The \"Code\" node was not found."));
}

}  // namespace
