// One table for every document set: a document with unsaved work whose file
// was changed on disk meanwhile (a line appended, as from a terminal) is
// written over only on the user's Yes, whichever save writes it (the
// editor's Save, save-all, the close round's Save, a Save after the node was
// renamed). Yes writes and leaves the document saved, with its record of the
// file refreshed (the next Save asks nothing); No keeps what is on disk and
// the document still unsaved, and the save reports that nothing was written.
// Each test program gives the rows of its own sets.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/prompter.h"
#include "ide/support/file_bytes.h"

// One document set in the table.
class ChangedOnDiskRow {
 public:
  virtual ~ChangedOnDiskRow() = default;
  // Opens a document of the set on a file of its own and edits it.
  virtual void OpenAndEdit() = 0;
  // The editor's Save, save-all, and the close round (its question answered
  // Save by the table), each true when the document was written.
  virtual bool Save() = 0;
  virtual bool SaveAll() = 0;
  virtual bool CloseRound() = 0;
  // The node is renamed: its file moves on disk and the document follows.
  virtual void Rename() = 0;
  virtual QString Path() const = 0;
  // The name the set's questions give the document.
  virtual QString Name() const = 0;
  virtual bool StillUnsaved() const = 0;
  // The file holds the document's edited content.
  virtual bool FileHoldsEdits() const = 0;
  virtual ScriptedPrompter& Prompter() = 0;

  // The set's kind word and caption for the question.
  QString kindWord;
  QString caption;
};

enum class ChangedOnDiskSave { Save, SaveAll, CloseRound, RenameThenSave };

// Every way of saving, with its name for traces.
inline constexpr std::pair<ChangedOnDiskSave, const char*> kChangedOnDiskSaves[] = {
    {ChangedOnDiskSave::Save, "Save"},
    {ChangedOnDiskSave::SaveAll, "Save All"},
    {ChangedOnDiskSave::CloseRound, "the close round's Save"},
    {ChangedOnDiskSave::RenameThenSave, "a rename, then Save"}};

// Saves the row's document that way (a rename is made before, by the
// caller); true when it was written.
inline bool SaveRowBy(ChangedOnDiskRow& row, ChangedOnDiskSave save) {
  switch (save) {
    case ChangedOnDiskSave::Save:
    case ChangedOnDiskSave::RenameThenSave:
      return row.Save();
    case ChangedOnDiskSave::SaveAll:
      return row.SaveAll();
    case ChangedOnDiskSave::CloseRound:
      return row.CloseRound();
  }
  return false;
}

inline void CheckChangedOnDiskTable(const std::function<std::unique_ptr<ChangedOnDiskRow>()>& makeRow) {
  using Kind = ScriptedPrompter::Kind;
  for (const auto& [save, saveName] : kChangedOnDiskSaves) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(saveName) + (yes ? ", answered Yes" : ", answered No"));
      std::unique_ptr<ChangedOnDiskRow> row = makeRow();
      row->OpenAndEdit();
      ScriptedPrompter& prompter = row->Prompter();
      // Changed outside the IDE: a line appended.
      const QByteArray outside = ReadBytes(row->Path()) + "\nappended outside the IDE\n";
      ASSERT_TRUE(WriteBytes(row->Path(), outside));
      if (save == ChangedOnDiskSave::RenameThenSave) row->Rename();
      prompter.clear();
      if (save == ChangedOnDiskSave::CloseRound) prompter.answerYes();
      if (yes) {
        prompter.answerYes();
      } else {
        prompter.answerNo();
      }
      EXPECT_EQ(SaveRowBy(*row, save), yes);
      EXPECT_EQ(prompter.pendingAnswers(), 0u) << "the question was asked";
      EXPECT_EQ(prompter.unansweredCount(), 0) << "no other question was asked";
      QStringList confirms;
      for (const auto& prompt : prompter.prompts()) {
        if (prompt.kind == Kind::Confirm) confirms << prompt.caption + QStringLiteral(": ") + prompt.text;
        if (prompt.kind == Kind::Message) ADD_FAILURE() << "a message: " << prompt.text.toStdString();
      }
      const QString question = FillDocumentText(ChangedOnDiskQuestion(row->kindWord), {{"name", row->Name()}});
      EXPECT_EQ(confirms, QStringList{row->caption + QStringLiteral(": ") + question});
      if (yes) {
        EXPECT_TRUE(row->FileHoldsEdits());
        EXPECT_FALSE(row->StillUnsaved());
        // What was written is what the document now knows of the file.
        prompter.clear();
        EXPECT_TRUE(row->Save());
        EXPECT_TRUE(prompter.prompts().empty()) << "asked again after its own save";
      } else {
        EXPECT_EQ(ReadBytes(row->Path()), outside);
        EXPECT_TRUE(row->StillUnsaved());
      }
    }
  }
}
