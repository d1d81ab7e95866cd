// The shared document set with a content of its own (a note that must start
// with "v1"): files it cannot read are refused or, when the editor keeps
// them, never written back without the user's yes; a failed encode, write
// or reload loses nothing; external files are separate documents.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/prompter.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/file_bytes.h"

namespace {

using Kind = ScriptedPrompter::Kind;

// A file "v1\n<text>"; a text with "unwritable" cannot be encoded, one with
// "throw" makes the encoder throw; a file starting "throw" makes the decoder throw.
class TNoteDocument : public TDocument {
 public:
  // nodeId and path go straight to the base document; a nodeId of -1 is used below for files
  // outside the project.
  TNoteDocument(int32_t nodeId, const QString& path) : TDocument(nodeId, path) {}
  // The content a document has when nothing was read into it, so a case expecting "made" shows the
  // file's bytes were not taken.
  QString Text = QStringLiteral("made");
  void Edit(const QString& text) {
    Text = text;
    // Marks the document edited, which the Recorder sees as "edited" with the new text.
    NoteEdited();
  }

 protected:
  bool Encode(QByteArray& bytes, QString& error) const override {
    // Checked before "unwritable", so a text holding both words throws instead of reporting an
    // error.
    if (Text.contains(QLatin1String("throw"))) throw std::runtime_error("encoder threw");
    if (Text.contains(QLatin1String("unwritable"))) {
      error = QStringLiteral("cannot encode");
      return false;
    }
    // For example, Text "new" encodes as "v1\nnew", the bytes the replace test reads back.
    bytes = "v1\n" + Text.toUtf8();
    return true;
  }
  bool Decode(const QByteArray& bytes, QString& error) override {
    // Checked before the header test, so a file holding "throw" makes the decoder throw instead of
    // failing with "not a note".
    if (bytes.startsWith("throw")) throw std::runtime_error("decoder threw");
    if (!bytes.startsWith("v1\n")) {
      error = QStringLiteral("not a note");
      return false;
    }
    // mid(3) drops the three header bytes "v1\n", so "v1\nhello" decodes to "hello".
    Text = QString::fromUtf8(bytes.mid(3));
    return true;
  }
};

using TNoteSet = TDocumentSet<TNoteDocument>;

TDocumentTexts NoteTexts() {
  TDocumentTexts texts;
  texts.Caption = QStringLiteral("Notes");
  // The expected warnings are "Notes: " followed by this text with {error} filled, such as "not a
  // note" or "decoder threw".
  texts.CannotRead = QStringLiteral("{error}\r\nA new note was made; save only to replace the file.");
  // Close question caption and text, its buttons, then the error caption and error format;
  // "{name}: {error}" gives errors such as "Save note: a.note: cannot encode".
  texts.Close = {QStringLiteral("Save note"), QStringLiteral("Save \"{name}\"?"), TCloseButtons::YesNoCancel,
                 QStringLiteral("Save note"), QStringLiteral("{name}: {error}")};
  return texts;
}

// Each event records the document's text at the moment of the call, so a test sees which content
// the observer saw, for example "reloaded second, and longer".
class Recorder : public TDocumentObserverOf<TNoteDocument> {
 public:
  void DocumentEdited(TNoteDocument& d) override { Note("edited", d); }
  void DocumentSaved(TNoteDocument& d) override { Note("saved", d); }
  void DocumentReloaded(TNoteDocument& d) override { Note("reloaded", d); }
  void DocumentRenamed(TNoteDocument& d) override { Note("renamed", d); }
  void DocumentClosing(TNoteDocument& d) override { Note("closing", d); }
  QStringList events;

 private:
  void Note(const char* what, const TNoteDocument& d) { events << QLatin1String(what) + QLatin1Char(' ') + d.Text; }
};

class DocumentSetTest : public ::testing::Test {
 protected:
  // EXPECT instead of ASSERT lets the helper return the path even when the write fails, while the
  // failure is still reported.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  QByteArray Read(const QString& path) { return ReadBytes(path); }
  TNoteDocument* Open(TNoteSet& set, int32_t id, const QString& path, bool load = true) {
    // The set takes the document and returns a raw pointer to the one it keeps; the first test
    // shows nullptr when a file is refused. With load false the file is not read.
    return set.Open(std::make_unique<TNoteDocument>(id, path), load);
  }
  // Collects messages of one kind as "caption: text", skipping the questions.
  QStringList Messages(MessageKind kind) const {
    QStringList texts;
    for (const auto& prompt : prompter.prompts()) {
      if (prompt.kind == Kind::Message && prompt.messageKind == kind) texts << prompt.caption + ": " + prompt.text;
    }
    return texts;
  }

  // Declared first, so the folder outlives the prompter and the scope when the fixture is
  // destroyed.
  QTemporaryDir dir;
  ScriptedPrompter prompter;
  ScopedPrompter scope{&prompter};
};

TEST_F(DocumentSetTest, FilesThatCannotBeReadAreRefusedOrKeptMarked) {
  const QString good = Write(QStringLiteral("good.note"), "v1\nhello");
  const QString foreign = Write(QStringLiteral("foreign.note"), "<svg/>");
  const QString throwing = Write(QStringLiteral("throwing.note"), "throw");
  // Forty bytes, refused as too large by the set built with 32 below; its warning does not pass
  // through the CannotRead text.
  const QString big = Write(QStringLiteral("big.note"), QByteArray(40, 'x'));
  const QString fifo = dir.filePath(QStringLiteral("pipe.note"));
  // A named pipe is there but is not a regular file, and it is reported through CannotRead as "not
  // a regular file".
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A missing file is not an error: it opens with the default content, with no warning, and is not
  // marked as failed.
  const QString missing = dir.filePath(QStringLiteral("missing.note"));
  struct Case {
    QString path;
    bool load;
    QString text;     // the content afterwards; empty: not opened when refused
    QString warning;  // empty: none
  };
  const Case cases[] = {
      {good, true, QStringLiteral("hello"), {}},
      {good, false, QStringLiteral("made"), {}},
      {missing, true, QStringLiteral("made"), {}},
      {foreign, true, QStringLiteral("made"),
       QStringLiteral("Notes: not a note\r\nA new note was made; save only to replace the file.")},
      {throwing, true, QStringLiteral("made"),
       QStringLiteral("Notes: decoder threw\r\nA new note was made; save only to replace the file.")},
      {big, true, QStringLiteral("made"), QStringLiteral("Notes: File too large to open (over 0 MB): ") + big},
      {fifo, true, QStringLiteral("made"),
       QStringLiteral("Notes: not a regular file\r\nA new note was made; save only to replace the file.")},
  };
  // When refused, a failed open returns nullptr and adds nothing to the set. When kept, the
  // document opens with the default content, is marked LoadFailed and is not modified.
  for (bool keep : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((keep ? "kept: " : "refused: ") + c.path.toStdString());
      prompter.clear();
      TNoteSet set(NoteTexts(), 32);
      set.SetKeepUnreadable(keep);
      TNoteDocument* document = Open(set, 1, c.path, c.load);
      // Only the cases that expect a warning count as failed loads.
      const bool failed = !c.warning.isEmpty();
      EXPECT_EQ(Messages(MessageKind::Warning), failed ? QStringList{c.warning} : QStringList{});
      if (failed && !keep) {
        EXPECT_EQ(document, nullptr);
        EXPECT_TRUE(set.Documents().empty());
        continue;
      }
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(document->Text, c.text);
      EXPECT_EQ(document->LoadFailed(), failed);
      EXPECT_FALSE(document->Modified());
    }
  }
}

TEST_F(DocumentSetTest, AnUnreadableFileIsReplacedOnlyWhenTheUserAgrees) {
  const QByteArray original = "<svg>the user's drawing</svg>";
  const QString path = Write(QStringLiteral("drawing.note"), original);
  TDocumentTexts texts = NoteTexts();
  // No ReplaceUnreadable question is set, so this set has no way to ask before replacing the
  // unreadable file.
  TNoteSet never(texts);
  never.SetKeepUnreadable(true);
  TNoteDocument* kept = Open(never, 1, path);
  ASSERT_NE(kept, nullptr);
  kept->Edit(QStringLiteral("new"));
  prompter.clear();
  // Save-all reports success but leaves out the kept unreadable document.
  EXPECT_TRUE(never.SaveAll()) << "save-all leaves it to an explicit save";
  // An explicit save is refused without a question, and the original bytes stay.
  EXPECT_FALSE(never.Save(*kept)) << "no question configured: never written";
  EXPECT_TRUE(prompter.prompts().empty());
  EXPECT_EQ(Read(path), original);

  texts.ReplaceUnreadable = QStringLiteral("\"{name}\" could not be read. Replace it?");
  TNoteSet asking(texts);
  asking.SetKeepUnreadable(true);
  TNoteDocument* document = Open(asking, 1, path);
  document->Edit(QStringLiteral("new"));
  prompter.clear();
  // Closing: Save, then No to replacing: the round ends, nothing written, no error box.
  prompter.answerYes();
  prompter.answerNo();
  // Close asks "Save?" first (Yes), then whether to replace the unreadable file (No). The No ends
  // the round as Cancel would.
  EXPECT_FALSE(asking.QueryCloseAll());
  EXPECT_EQ(Read(path), original);
  EXPECT_TRUE(Messages(MessageKind::Error).isEmpty());
  // Exactly the two questions were asked: the close question and the replace confirmation.
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[1].kind, Kind::Confirm);
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("Save note"));
  EXPECT_EQ(prompter.prompts()[1].text, QStringLiteral("\"drawing.note\" could not be read. Replace it?"));
  // Yes replaces the file, and the document is an ordinary one from then on.
  prompter.answerYes();
  // Yes writes the encoded note over the foreign file and clears both the failed-load mark and the
  // modified mark.
  EXPECT_TRUE(asking.Save(*document));
  EXPECT_EQ(Read(path), QByteArray("v1\nnew"));
  EXPECT_FALSE(document->LoadFailed());
  EXPECT_FALSE(document->Modified());
}

TEST_F(DocumentSetTest, AFailedSaveKeepsTheEditsAndTheOldFileAndSaysWhy) {
  const QString blocked = dir.filePath(QStringLiteral("blocked.note"));
  // A folder with something inside sits where the file would go, so writing there fails in the
  // filesystem itself.
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
  struct Case {
    const char* name;
    QString text;
    bool intoFolder;
    QString error;
  };
  const Case cases[] = {
      {"content that cannot be encoded", QStringLiteral("unwritable"), false,
       QStringLiteral("Save note: a.note: cannot encode")},
      {"an encoder that throws", QStringLiteral("throw"), false, QStringLiteral("Save note: a.note: encoder threw")},
      {"a folder where the file goes", QStringLiteral("fine"), true, QStringLiteral("Save note: blocked.note: ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    const QString path = Write(QStringLiteral("a.note"), "v1\nold");
    TNoteSet set(NoteTexts());
    Recorder recorder;
    set.AddObserver(&recorder);
    TNoteDocument* document = Open(set, 1, path);
    // The document now points at the folder path. a.note stays on disk and is checked below to be
    // unchanged.
    if (c.intoFolder) set.Rename(*document, blocked);
    document->Edit(c.text);
    EXPECT_FALSE(set.Save(*document));
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(document->Text, c.text);
    // A failed save leaves the old file byte for byte.
    EXPECT_EQ(Read(path), QByteArray("v1\nold"));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    const QStringList errors = Messages(MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    // Only the start is compared, because the folder case ends with whatever error text the system
    // gives.
    EXPECT_TRUE(errors[0].startsWith(c.error)) << errors[0].toStdString();
    // Observers are not told of a save that did not happen.
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("saved ") + c.text));
  }
}

TEST_F(DocumentSetTest, AFailedReloadLosesNothingAndAGoodOneDropsTheEdits) {
  const QString path = Write(QStringLiteral("a.note"), "v1\nfirst");
  TNoteSet set(NoteTexts());
  Recorder recorder;
  set.AddObserver(&recorder);
  TNoteDocument* document = Open(set, 1, path);
  document->Edit(QStringLiteral("edited"));
  // Bytes without the "v1\n" header, so the reload below fails to decode.
  Write(QStringLiteral("a.note"), "garbage");
  // The file's new size shows that it changed since it was read.
  EXPECT_TRUE(document->ChangedOnDisk());
  // The failed reload keeps the edited text and the modified mark, and sends no event.
  EXPECT_FALSE(set.Reload(*document));
  EXPECT_EQ(document->Text, QStringLiteral("edited"));
  EXPECT_TRUE(document->Modified());

  Write(QStringLiteral("a.note"), "v1\nsecond, and longer");
  // Taken before the good reload, to show that a reload advances the revision.
  const uint64_t revision = document->Revision();
  EXPECT_TRUE(set.Reload(*document));
  EXPECT_EQ(document->Text, QStringLiteral("second, and longer"));
  EXPECT_FALSE(document->Modified());
  EXPECT_GT(document->Revision(), revision);
  EXPECT_FALSE(document->ChangedOnDisk());
  // Only the edit and the good reload reached the observer; the failed reload sent nothing.
  EXPECT_EQ(recorder.events, (QStringList{"edited edited", "reloaded second, and longer"}));
}

TEST_F(DocumentSetTest, ExternalFilesAreSeparateDocumentsAndProjectNodesAreOpenedOnce) {
  TNoteSet set(NoteTexts());
  // Both use -1, yet they stay two documents, one per file.
  TNoteDocument* first = Open(set, -1, Write(QStringLiteral("a.note"), "v1\na"));
  TNoteDocument* second = Open(set, -1, Write(QStringLiteral("b.note"), "v1\nb"));
  TNoteDocument* node = Open(set, 7, Write(QStringLiteral("c.note"), "v1\nc"));
  EXPECT_NE(first, second);
  // A project node is looked up by its id: opening id 7 again with another path gives back the
  // document already open.
  EXPECT_EQ(Open(set, 7, dir.filePath(QStringLiteral("other.note"))), node);
  EXPECT_EQ(set.Documents().size(), 3u);
  // Closing by node id removes only that document; the two external files stay.
  set.Close(7);
  EXPECT_EQ(set.Find(7), nullptr);
  EXPECT_EQ(set.Documents().size(), 2u);
}

// The shared set as every editor's set meets a file changed on disk.
class NoteChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  // kindWord and caption are the words this set uses in its changed-on-disk question, for example
  // "File \"chosen.note\" has changed on disk...".
  explicit NoteChangedOnDiskRow(ScriptedPrompter& prompter) : prompter_(prompter) {
    kindWord = QStringLiteral("File");
    caption = QStringLiteral("Save note");
  }
  void OpenAndEdit() override {
    const QString path = dir_.filePath(QStringLiteral("a.note"));
    ASSERT_TRUE(WriteBytes(path, "v1\nread"));
    // The file holds "v1\nread" and the document is edited to "edited", so FileHoldsEdits looks
    // for exactly "v1\nedited".
    document_ = set_.Open(std::make_unique<TNoteDocument>(1, path), true);
    ASSERT_NE(document_, nullptr);
    document_->Edit(QStringLiteral("edited"));
  }
  bool Save() override { return set_.Save(*document_); }
  bool SaveAll() override { return set_.SaveAll(); }
  bool CloseRound() override { return set_.QueryCloseAll(); }
  void Rename() override {
    const QString path = dir_.filePath(QStringLiteral("renamed.note"));
    // The file is moved on disk first and the set is told afterwards, so the document's new path
    // names a file that exists.
    ASSERT_TRUE(QFile::rename(document_->FilePath(), path));
    set_.Rename(*document_, path);
  }
  QString Path() const override { return document_->FilePath(); }
  QString Name() const override { return document_->Name(); }
  bool StillUnsaved() const override { return document_->Modified(); }
  bool FileHoldsEdits() const override { return ReadBytes(Path()) == "v1\nedited"; }
  ScriptedPrompter& Prompter() override { return prompter_; }

 private:
  // Members are built in declaration order: dir_ exists before set_, and document_ is a pointer
  // into set_, which owns the document.
  ScriptedPrompter& prompter_;
  QTemporaryDir dir_;
  TNoteSet set_{NoteTexts()};
  TNoteDocument* document_ = nullptr;
};

TEST_F(DocumentSetTest, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  CheckChangedOnDiskTable([this] { return std::make_unique<NoteChangedOnDiskRow>(prompter); });
}

TEST_F(DocumentSetTest, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([this] { return std::make_unique<NoteChangedOnDiskRow>(prompter); });
}

// What counts as a change a save would write over: the file's size or time
// differ from what the document read, wrote or found when it opened, or a
// file is there where there was none. A file that is gone is written anew; a
// file chosen in a Save As dialog is written as it is.
TEST_F(DocumentSetTest, WhatASaveAsksAboutBeforeWritingOverTheFile) {
  struct Case {
    const char* what;
    // The pointer is passed by reference so a step can swap in another document, as the two
    // "opened without reading" cases do.
    std::function<void(TNoteSet&, TNoteDocument*&)> step;  // after opening a.note, before saving
    bool asks;
  };
  const Case cases[] = {
      {"nothing changed", [](TNoteSet&, TNoteDocument*&) {}, false},
      {"a line appended",
       [this](TNoteSet&, TNoteDocument*&) { Write(QStringLiteral("a.note"), "v1\nread\nmore"); },
       true},
      {"the same size, another time",
       [](TNoteSet&, TNoteDocument*& d) {
         QFile file(d->FilePath());
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // The size stays the same and the modification time moves back a minute, so the time
         // alone must count as a change.
         ASSERT_TRUE(file.setFileTime(d->DiskTime().addSecs(-60), QFileDevice::FileModificationTime));
       },
       true},
      {"the file deleted", [](TNoteSet&, TNoteDocument*& d) { QFile::remove(d->FilePath()); },
       false},
      {"reloaded after the change",
       [this](TNoteSet& set, TNoteDocument*& d) {
         Write(QStringLiteral("a.note"), "v1\nchanged outside");
         // The reload takes in the new size and time, so the save that follows does not count the
         // outside change.
         ASSERT_TRUE(set.Reload(*d));
         d->Edit(QStringLiteral("edited"));
       },
       false},
      {"saved, then nothing changed",
       [](TNoteSet& set, TNoteDocument*& d) {
         // The save takes in what it wrote, so a second save after a new edit is not asked about.
         ASSERT_TRUE(set.Save(*d));
         d->Edit(QStringLiteral("edited"));
       },
       false},
      {"renamed with the file, unchanged",
       [this](TNoteSet& set, TNoteDocument*& d) {
         ASSERT_TRUE(QFile::rename(d->FilePath(), dir.filePath(QStringLiteral("b.note"))));
         // The file moved with the document, so its size and time still match what was read.
         set.Rename(*d, dir.filePath(QStringLiteral("b.note")));
       },
       false},
      {"opened without reading, no file then, one made since",
       [this](TNoteSet& set, TNoteDocument*& d) {
         // new.note is missing when opened, so no file was found; one appearing afterwards counts
         // as a change.
         d = Open(set, 2, dir.filePath(QStringLiteral("new.note")));
         Write(QStringLiteral("new.note"), "v1\nsomeone else's");
         d->Edit(QStringLiteral("edited"));
       },
       true},
      {"opened without reading a file that is there",
       [this](TNoteSet& set, TNoteDocument*& d) {
         Write(QStringLiteral("empty.note"), QByteArray());
         // The empty file is not read, but its state when opened is kept, so saving over it asks
         // nothing.
         d = Open(set, 2, dir.filePath(QStringLiteral("empty.note")), false);
         d->Edit(QStringLiteral("edited"));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the files that earlier cases left behind, so each case starts from a.note alone.
    QFile::remove(dir.filePath(QStringLiteral("b.note")));
    QFile::remove(dir.filePath(QStringLiteral("new.note")));
    Write(QStringLiteral("a.note"), "v1\nread");
    TNoteSet set(NoteTexts());
    TNoteDocument* document = Open(set, 1, dir.filePath(QStringLiteral("a.note")));
    document->Edit(QStringLiteral("edited"));
    c.step(set, document);
    prompter.clear();
    // One No is queued. If the save asks, the No declines it: Save returns false, the answer is
    // used and the edits stay. If it does not ask, the No stays pending and the file holds
    // "v1\nedited".
    prompter.answerNo();
    EXPECT_EQ(set.Save(*document), !c.asks);
    EXPECT_EQ(prompter.pendingAnswers(), c.asks ? 0u : 1u);
    EXPECT_EQ(document->Modified(), c.asks);
    if (!c.asks) {
      EXPECT_EQ(Read(document->FilePath()), QByteArray("v1\nedited"));
    }
  }
}

TEST_F(DocumentSetTest, SaveAsWritesTheChosenFileAndAsksOnlyAboutItsOwn) {
  const QString path = Write(QStringLiteral("a.note"), "v1\nread");
  const QString chosen = Write(QStringLiteral("chosen.note"), "v1\nthe user picked this file to replace");
  TNoteSet set(NoteTexts());
  TNoteDocument* document = Open(set, 1, path);
  document->Edit(QStringLiteral("edited"));
  Write(QStringLiteral("a.note"), "v1\nread\nand changed");
  QString error;
  // Another file: the save dialog asked already.
  EXPECT_TRUE(set.WriteAs(*document, chosen, error));
  EXPECT_TRUE(prompter.prompts().empty());
  EXPECT_EQ(document->FilePath(), chosen);
  EXPECT_EQ(Read(chosen), QByteArray("v1\nedited"));
  EXPECT_EQ(Read(path), QByteArray("v1\nread\nand changed"));
  // Its own file changed on disk: asked, and No leaves the document where it was.
  document->Edit(QStringLiteral("again"));
  Write(QStringLiteral("chosen.note"), "v1\nchanged since");
  prompter.answerNo();
  // The same file under another spelling: it is treated as the document's own file, so its change
  // on disk is asked about.
  EXPECT_FALSE(set.WriteAs(*document, dir.filePath(QStringLiteral("./chosen.note")), error));
  // Declining is not a failure, so no error text is set.
  EXPECT_TRUE(error.isEmpty());
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("File \"chosen.note\" has changed on disk. Do you want to overwrite it?"));
  EXPECT_EQ(Read(chosen), QByteArray("v1\nchanged since"));
  EXPECT_TRUE(document->Modified());
  // A failed write to another file keeps the document's file.
  const QString blocked = dir.filePath(QStringLiteral("blocked.note"));
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
  // Writing onto a non-empty folder fails, sets the error, and leaves the document on its earlier
  // file.
  EXPECT_FALSE(set.WriteAs(*document, blocked, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(document->FilePath(), chosen);
}

// Save-all goes on past a failure it shows (the others are still written)
// and ends where the user declined, as Cancel ends a close round.
TEST_F(DocumentSetTest, SaveAllGoesOnPastAFailureAndEndsWhereTheUserDeclined) {
  for (bool declined : {false, true}) {
    SCOPED_TRACE(declined ? "declined" : "failed");
    prompter.clear();
    TNoteSet set(NoteTexts());
    TNoteDocument* first = Open(set, 1, Write(QStringLiteral("first.note"), "v1\none"));
    TNoteDocument* second = Open(set, 2, Write(QStringLiteral("second.note"), "v1\ntwo"));
    first->Edit(QStringLiteral("first edited"));
    second->Edit(QStringLiteral("second edited"));
    // Declined run: first.note changed outside, so its save asks and the queued No declines it.
    // Failed run: first's text cannot be encoded.
    if (declined) {
      Write(QStringLiteral("first.note"), "v1\none, changed outside");
      prompter.answerNo();
    } else {
      first->Edit(QStringLiteral("unwritable"));
    }
    // Both runs return false, but only the failed one shows an error, and only there is the second
    // document written.
    EXPECT_FALSE(set.SaveAll());
    EXPECT_TRUE(first->Modified());
    EXPECT_EQ(Messages(MessageKind::Error).size(), declined ? 0 : 1);
    EXPECT_EQ(second->Modified(), declined);
    EXPECT_EQ(Read(second->FilePath()), declined ? QByteArray("v1\ntwo") : QByteArray("v1\nsecond edited"));
  }
}

}  // namespace
