/*
 * Checks how TCodeDocuments opens, edits, saves, reloads and closes code and text files, and how
 * it asks about unsaved changes. The fixture builds a temporary folder, a ScriptedPrompter
 * installed through ScopedPrompter, and a Recorder observer added to the documents. Tests write
 * files with Write, open them by node id, then check document state, file bytes, observer events
 * and the prompts raised. The last two tests run shared changed-on-disk and new-link tables
 * through CodeChangedOnDiskRow.
 */
#include "ide/language/editor_core/code_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "ide/shell/core/prompter.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/file_bytes.h"

namespace {

using Kind = ScriptedPrompter::Kind;

// Records what the observers hear, e.g. "edited 1", "saved 2".
class Recorder : public TCodeDocumentObserver {
 public:
  void DocumentEdited(TCodeDocument& document) override { Note("edited", document); }
  void DocumentSaved(TCodeDocument& document) override { Note("saved", document); }
  void DocumentReloaded(TCodeDocument& document) override { Note("reloaded", document); }
  void DocumentRenamed(TCodeDocument& document) override { Note("renamed", document); }
  // The text is captured here so a test can show it was still readable when observers heard of the
  // close.
  void DocumentClosing(TCodeDocument& document) override {
    Note("closing", document);
    textAtClose = document.Text();
  }

  // Events in the order the observers were called, one "what id" string each.
  QStringList events;
  std::string textAtClose;

 private:
  // Builds the entry from the event word and the node id, so an edit of document 1 becomes "edited
  // 1".
  void Note(const char* what, const TCodeDocument& document) {
    events << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(document.NodeId());
  }
};

// A view holding the text, as the editor widget does.
class FakeView : public TCodeDocumentText {
 public:
  std::string Utf8Text() const override { return text; }
  // Holds whatever the document loads, so a test can read it back or overwrite it to act like
  // typing.
  void LoadUtf8Text(const std::string& value) override {
    text = value;
    ++loads;
  }
  std::string text;
  int loads = 0;
};

class CodeDocumentsTest : public ::testing::Test {
 protected:
  // prompter is declared before prompterScope, so it exists when the scope installs it. recorder
  // is declared before documents, so it is destroyed after them and outlives its registration.
  CodeDocumentsTest() : prompterScope(&prompter) { documents.AddObserver(&recorder); }

  // A failed write is recorded as a test failure, but the path is still returned so the test can
  // go on.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  QByteArray Read(const QString& path) { return ReadBytes(path); }
  // Keeps only plain messages, so tests can compare error texts without the questions the prompter
  // was asked.
  QStringList Messages() const {
    QStringList texts;
    for (const auto& prompt : prompter.prompts()) {
      if (prompt.kind == Kind::Message) texts << prompt.text;
    }
    return texts;
  }

  QTemporaryDir dir;
  ScriptedPrompter prompter;
  ScopedPrompter prompterScope;
  Recorder recorder;
  TCodeDocuments documents;
};

TEST_F(CodeDocumentsTest, OpenReadsTheFileOnceAndANewFileStartsEmpty) {
  const QString path = Write(QStringLiteral("main.zrv"), "var a = 1\n");
  // The third argument is true for code (.zrv) and false for plain text (see the edit test); the
  // fourth is false for a file that is new.
  TCodeDocument* document = documents.Open(1, path, true, true);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Text(), "var a = 1\n");
  // 10 bytes: "var a = 1" is nine characters plus the newline.
  EXPECT_EQ(document->FileSize(), 10);
  EXPECT_TRUE(document->DiskTime().isValid());
  EXPECT_FALSE(document->Modified());
  EXPECT_TRUE(document->NeedsReparse()) << "a loaded source has not been parsed yet";
  EXPECT_FALSE(document->ChangedOnDisk());
  // Opening the same node id again returns the document already open instead of reading the file a
  // second time.
  EXPECT_EQ(documents.Open(1, path, true, true), document) << "the open document, not a second one";
  EXPECT_EQ(documents.Documents().size(), 1u);

  TCodeDocument* fresh = documents.Open(2, dir.filePath(QStringLiteral("new.zrv")), true, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Text(), "");
  EXPECT_EQ(fresh->FileSize(), 0);
  // With the fourth argument true, a path with no file still opens empty and raises no message.
  TCodeDocument* missing = documents.Open(3, dir.filePath(QStringLiteral("gone.zrv")), true, true);
  ASSERT_NE(missing, nullptr) << "a file not yet written opens empty";
  EXPECT_EQ(missing->Text(), "");
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(CodeDocumentsTest, FilesThatCannotBeShownAreRefusedWithAMessageAndNothingOpens) {
  const QString large = dir.filePath(QStringLiteral("huge.zrv"));
  const QString limit = dir.filePath(QStringLiteral("limit.zrv"));
  const QString fifo = dir.filePath(QStringLiteral("pipe.zrv"));
  // truncate pads the empty file with zeros to one byte past MaxFileBytes(), so no large buffer is
  // needed.
  ASSERT_EQ(truncate(QFile::encodeName(Write(QStringLiteral("huge.zrv"), "")).constData(),
                     TCodeDocuments::MaxFileBytes() + 1), 0);
  ASSERT_EQ(truncate(QFile::encodeName(Write(QStringLiteral("limit.zrv"), "")).constData(),
                     TCodeDocuments::MaxFileBytes()), 0);
  // A named pipe: a plain read would block until a writer came, so opening it must be refused
  // without reading.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  EXPECT_EQ(documents.Open(1, large, true, true), nullptr);
  EXPECT_EQ(documents.Open(2, fifo, true, true), nullptr) << "refused at once, not waiting for a writer";
  EXPECT_TRUE(documents.Documents().empty());
  // One message per refused file, in the order they were opened.
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Code file too large to open (over 16 MB): ") + large,
                                     QStringLiteral("Error reading ") + fifo + QStringLiteral(": not a regular file")}));
  EXPECT_EQ(QFileInfo(large).size(), TCodeDocuments::MaxFileBytes() + 1) << "the file is left as it was";

  // The limit is inclusive, so exactly MaxFileBytes() is accepted.
  TCodeDocument* atLimit = documents.Open(3, limit, true, true);
  ASSERT_NE(atLimit, nullptr) << "a file of exactly the limit opens";
  EXPECT_EQ(atLimit->FileSize(), TCodeDocuments::MaxFileBytes());
}

TEST_F(CodeDocumentsTest, EditsMarkTheDocumentBumpTheRevisionAndAreTold) {
  TCodeDocument* code = documents.Open(1, Write(QStringLiteral("main.zrv"), "a\n"), true, true);
  TCodeDocument* text = documents.Open(2, Write(QStringLiteral("notes.txt"), "b\n"), false, true);
  // Cleared first so the true checked later can only come from the edit.
  code->SetNeedsReparse(false);
  const uint64_t before = code->Revision();

  code->SetText("a = 2\n");
  text->SetText("c\n");
  // One SetText raises the revision by exactly one.
  EXPECT_EQ(code->Revision(), before + 1);
  EXPECT_TRUE(code->Modified());
  EXPECT_TRUE(code->NeedsReparse());
  EXPECT_TRUE(text->Modified());
  EXPECT_FALSE(text->NeedsReparse()) << "plain text is never parsed";
  EXPECT_TRUE(documents.HasUnsavedChanges());
  EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("edited 1"), QStringLiteral("edited 2")}));
}

TEST_F(CodeDocumentsTest, AShownDocumentReadsItsViewAndGetsItsTextBack) {
  TCodeDocument* document = documents.Open(1, Write(QStringLiteral("main.zrv"), "a\n"), true, true);
  FakeView view;
  // ShowIn loads the document's text into the view and does not mark it modified.
  document->ShowIn(&view);
  EXPECT_EQ(view.text, "a\n");
  EXPECT_FALSE(document->Modified()) << "showing is not an edit";

  view.text = "typed\n";
  // After ShowIn the view holds the text, so an edit typed there reaches the document only when
  // NoteEdited is called.
  document->NoteEdited();
  EXPECT_EQ(document->Text(), "typed\n");
  EXPECT_TRUE(document->Modified());

  // Detaching keeps the last text read from the view, so later changes to the view do not reach
  // the document.
  document->ShowIn(nullptr);
  view.text = "changed after the tab went";
  EXPECT_EQ(document->Text(), "typed\n");
}

TEST_F(CodeDocumentsTest, ASnapshotIsReadOnAnotherThreadAndAnEditMakesItStale) {
  TCodeDocument* document = documents.Open(1, Write(QStringLiteral("main.zrv"), "x = 1\n"), true, true);
  FakeView view;
  document->ShowIn(&view);
  // The snapshot is its own std::string, so the worker counts the newlines of "x = 1\n" (one)
  // while the view changes.
  const std::string snapshot = document->Text();
  const uint64_t revision = document->Revision();
  size_t lines = 0;
  std::thread worker([&snapshot, &lines] { lines = static_cast<size_t>(std::count(snapshot.begin(), snapshot.end(), '\n')); });
  view.text = "x = 1\ny = 2\n";
  document->NoteEdited();
  worker.join();
  EXPECT_EQ(lines, 1u) << "the worker saw the text of its snapshot";
  // A worker result is judged stale by comparing the revision it started from with the current
  // one.
  EXPECT_NE(document->Revision(), revision) << "its result is stale now";
}

TEST_F(CodeDocumentsTest, SaveWritesStagedAndAFailedSaveKeepsTheEditsAndTheOldFile) {
  const QString path = Write(QStringLiteral("main.zrv"), "old\n");
  TCodeDocument* document = documents.Open(1, path, true, true);
  document->SetText("new text\n");
  ASSERT_TRUE(documents.Save(*document));
  EXPECT_EQ(Read(path), QByteArray("new text\n"));
  EXPECT_FALSE(document->Modified());
  // 9 bytes: "new text" is eight characters plus the newline.
  EXPECT_EQ(document->FileSize(), 9);
  EXPECT_FALSE(document->ChangedOnDisk());

  // A folder stands where the file should go: the write fails.
  const QString blocked = dir.filePath(QStringLiteral("blocked.zrv"));
  // mkpath leaves a non-empty folder at blocked, so writing a file at that path fails.
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
  // Rename only points the document at the new path; nothing is moved on disk here.
  documents.Rename(*document, blocked);
  document->SetText("unsaved\n");
  EXPECT_FALSE(documents.Save(*document));
  EXPECT_TRUE(document->Modified());
  EXPECT_EQ(document->Text(), "unsaved\n");
  EXPECT_TRUE(QFileInfo(blocked).isDir());
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Error);
  EXPECT_TRUE(prompter.prompts()[0].text.startsWith(QStringLiteral("Error saving ") + blocked + QStringLiteral(": ")));
  // A failed save sends no "saved" event, so the last entry is the edit.
  EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("edited 1"), QStringLiteral("saved 1"),
                                          QStringLiteral("renamed 1"), QStringLiteral("edited 1")}));
}

TEST_F(CodeDocumentsTest, SaveAllWritesOnlyModifiedDocumentsAndReportsAFailure) {
  const QString a = Write(QStringLiteral("a.zrv"), "a\n");
  const QString b = Write(QStringLiteral("b.zrv"), "b\n");
  documents.Open(1, a, true, true)->SetText("a2\n");
  documents.Open(2, b, true, true);
  // With b's file gone, a write of b would make it reappear, so its absence proves unmodified
  // documents are skipped.
  QFile::remove(b);  // an unmodified document is not written again
  ASSERT_TRUE(documents.SaveAll());
  EXPECT_EQ(Read(a), QByteArray("a2\n"));
  EXPECT_FALSE(QFile::exists(b));

  const QString blocked = dir.filePath(QStringLiteral("dir.zrv"));
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
  documents.Rename(*documents.Find(2), blocked);
  documents.Find(2)->SetText("b2\n");
  documents.Find(1)->SetText("a3\n");
  // Document 2's path is a folder, so its save fails and SaveAll returns false, but document 1 is
  // still written.
  EXPECT_FALSE(documents.SaveAll());
  EXPECT_EQ(Read(a), QByteArray("a3\n")) << "the other documents are still written";
}

TEST_F(CodeDocumentsTest, ReloadReadsTheDiskAgainAndDropsTheEdits) {
  const QString path = Write(QStringLiteral("main.zrv"), "one\n");
  TCodeDocument* document = documents.Open(1, path, true, true);
  FakeView view;
  document->ShowIn(&view);
  document->SetText("edited\n");
  // Overwriting the file behind the open document is what makes ChangedOnDisk true.
  Write(QStringLiteral("main.zrv"), "written elsewhere\n");
  EXPECT_TRUE(document->ChangedOnDisk());
  const uint64_t revision = document->Revision();

  ASSERT_TRUE(documents.Reload(*document));
  EXPECT_EQ(view.text, "written elsewhere\n");
  EXPECT_FALSE(document->Modified());
  EXPECT_TRUE(document->NeedsReparse());
  EXPECT_GT(document->Revision(), revision);
  // 18 bytes: "written elsewhere" is seventeen characters plus the newline.
  EXPECT_EQ(document->FileSize(), 18);
  EXPECT_FALSE(document->ChangedOnDisk());
  EXPECT_EQ(recorder.events.last(), QStringLiteral("reloaded 1"));

  document->SetText("kept\n");
  QFile::remove(path);
  EXPECT_TRUE(document->ChangedOnDisk());
  // With the file removed the reload fails, leaves the edit in place and raises one message.
  EXPECT_FALSE(documents.Reload(*document));
  EXPECT_EQ(document->Text(), "kept\n") << "a failed reload loses nothing";
  EXPECT_TRUE(document->Modified());
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(CodeDocumentsTest, CloseTellsObserversWhileTheTextIsStillThere) {
  TCodeDocument* document = documents.Open(4, Write(QStringLiteral("main.zrv"), "text\n"), true, true);
  FakeView view;
  document->ShowIn(&view);
  documents.Close(4);
  // Closing an id that is not open raises nothing and leaves no event.
  documents.Close(99);
  EXPECT_EQ(recorder.textAtClose, "text\n");
  EXPECT_EQ(documents.Find(4), nullptr);
  EXPECT_TRUE(documents.Documents().empty());
}

// Each modified document is asked about in turn; the first Cancel or failed
// save stops the round and leaves later documents unasked.
TEST_F(CodeDocumentsTest, QueryCloseAllAsksEachModifiedDocumentInTurn) {
  // FailingYes answers Yes but replaces document 1's file with a folder, so its save fails.
  enum Answer { Yes, No, Cancel, FailingYes };
  struct Case {
    const char* name;
    std::vector<Answer> answers;  // for documents 1 and 3 (2 is unmodified)
    bool result;
    QStringList asked;            // node ids shown before a question
    QByteArray first, third;      // the files afterwards
  };
  // Only documents 1 and 3 are modified, so each case scripts at most two answers and asked never
  // holds "2".
  const std::vector<Case> cases = {
      {"both saved", {Yes, Yes}, true, {"1", "3"}, "one!\n", "three!\n"},
      {"both discarded", {No, No}, true, {"1", "3"}, "one\n", "three\n"},
      {"cancel stops", {Cancel}, false, {"1"}, "one\n", "three\n"},
      {"save then cancel", {Yes, Cancel}, false, {"1", "3"}, "one!\n", "three\n"},
      {"a failed save stops", {FailingYes}, false, {"1"}, "<missing>", "three\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case gets its own documents, prompter and folder, so answers and files from one case
    // cannot leak into the next.
    TCodeDocuments round;
    ScriptedPrompter answers;
    ScopedPrompter scope(&answers);
    QTemporaryDir folder;
    auto write = [&folder](const char* name, const QByteArray& bytes) {
      QFile file(folder.filePath(QLatin1String(name)));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
      return file.fileName();
    };
    const QString first = write("one.zrv", "one\n");
    round.Open(1, first, true, true)->SetText("one!\n");
    round.Open(2, write("two.zrv", "two\n"), true, true);
    round.Open(3, write("three.zrv", "three\n"), true, true)->SetText("three!\n");
    QStringList asked;
    // The hook runs before each question, so asked lists the node ids in the order they were asked
    // about.
    round.beforeQuestion = [&asked](TCodeDocument& document) { asked << QString::number(document.NodeId()); };
    // Answers are queued in order; the prompter hands them out one per question.
    for (Answer answer : test.answers) {
      if (answer == Cancel) answers.answerCancel();
      if (answer == No) answers.answerNo();
      if (answer == Yes || answer == FailingYes) answers.answerYes();
    }
    if (test.answers.front() == FailingYes) {
      QFile::remove(first);
      ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("/x")));  // a folder where the file goes
    }

    EXPECT_EQ(round.QueryCloseAll(), test.result);
    EXPECT_EQ(asked, test.asked);
    // Every queued answer was used, and no question went without an answer.
    EXPECT_EQ(answers.pendingAnswers(), 0u);
    EXPECT_EQ(answers.unansweredCount(), 0);
    QFile one(first);
    // A file that cannot be opened (the folder in the failing case) reads as "<missing>".
    EXPECT_EQ(one.open(QIODevice::ReadOnly) ? one.readAll() : QByteArray("<missing>"), test.first);
    QFile three(folder.filePath(QStringLiteral("three.zrv")));
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    EXPECT_EQ(three.readAll(), test.third);
    // The question names the file by its base name, not its full path.
    EXPECT_EQ(answers.prompts().front().text,
              QStringLiteral("The file \"one.zrv\" has unsaved changes. Do you want to save them?"));
  }
}

// The code editor's documents, shown in a view as the editor shows them.
class CodeChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  explicit CodeChangedOnDiskRow(ScriptedPrompter& prompter) : prompter_(prompter) {
    kindWord = QStringLiteral("File");
    caption = QStringLiteral("Save File");
  }
  // view_ is destroyed before documents_, so the document is detached here first to avoid holding
  // a view that no longer exists.
  ~CodeChangedOnDiskRow() override {
    if (document_ != nullptr) document_->ShowIn(nullptr);
  }
  // The document is shown in view_ and edited to "print(2)\n", the bytes FileHoldsEdits later
  // looks for on disk.
  void OpenAndEdit() override {
    const QString path = dir_.filePath(QStringLiteral("Demo.zrv"));
    ASSERT_TRUE(WriteBytes(path, "print(1)\n"));
    document_ = documents_.Open(5, path, true, true);
    ASSERT_NE(document_, nullptr);
    document_->ShowIn(&view_);
    document_->SetText("print(2)\n");
  }
  bool Save() override { return documents_.Save(*document_); }
  bool SaveAll() override { return documents_.SaveAll(); }
  bool CloseRound() override { return documents_.QueryCloseAll(); }
  // The file is moved on disk first; only then is the document told its new path.
  void Rename() override {
    const QString path = dir_.filePath(QStringLiteral("Main.zrv"));
    ASSERT_TRUE(QFile::rename(document_->FilePath(), path));
    documents_.Rename(*document_, path);
  }
  QString Path() const override { return document_->FilePath(); }
  QString Name() const override { return document_->Name(); }
  bool StillUnsaved() const override { return document_->Modified(); }
  // True only when the saved bytes are exactly the edit made in OpenAndEdit.
  bool FileHoldsEdits() const override { return ReadBytes(Path()) == "print(2)\n"; }
  ScriptedPrompter& Prompter() override { return prompter_; }

 private:
  ScriptedPrompter& prompter_;
  QTemporaryDir dir_;
  TCodeDocuments documents_;
  FakeView view_;
  TCodeDocument* document_ = nullptr;
};

TEST_F(CodeDocumentsTest, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  // The factory gives each table row a fresh document, folder and view, all sharing the fixture's
  // prompter.
  CheckChangedOnDiskTable([this] { return std::make_unique<CodeChangedOnDiskRow>(prompter); });
}

// The same row type is reused to check that a file replaced by a link is not written through it.
TEST_F(CodeDocumentsTest, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([this] { return std::make_unique<CodeChangedOnDiskRow>(prompter); });
}

}  // namespace
