// One table for every document set, over the rows of the changed-on-disk
// table: a document with unsaved work whose file was replaced by a symbolic
// link to a file elsewhere after it was read (as a branch switch or a pull
// may do) is never written through that link, whichever save writes it (the
// editor's Save, save-all, the close round's Save, a Save after the node was
// renamed). The save is refused before any question of its own, its message
// names the link and where it leads, the file elsewhere keeps its bytes, the
// link stays, and the document stays unsaved.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "ide/support/changed_on_disk_table.h"

inline void CheckNewLinkTable(const std::function<std::unique_ptr<ChangedOnDiskRow>()>& makeRow) {
  using Kind = ScriptedPrompter::Kind;
  for (const auto& [save, saveName] : kChangedOnDiskSaves) {
    SCOPED_TRACE(saveName);
    std::unique_ptr<ChangedOnDiskRow> row = makeRow();
    row->OpenAndEdit();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("someone else's file"));
    const QByteArray targetBytes = "not the document's\n";
    ASSERT_TRUE(WriteBytes(target, targetBytes));
    ASSERT_TRUE(QFile::remove(row->Path()));
    ASSERT_TRUE(QFile::link(target, row->Path()));
    if (save == ChangedOnDiskSave::RenameThenSave) row->Rename();
    ScriptedPrompter& prompter = row->Prompter();
    prompter.clear();
    if (save == ChangedOnDiskSave::CloseRound) prompter.answerYes();  // Save
    prompter.answerYes();  // were it asked whether to write over the file
    EXPECT_FALSE(SaveRowBy(*row, save));
    EXPECT_EQ(prompter.pendingAnswers(), 1u) << "a question of the save's own was asked";
    const QString refusal = QStringLiteral("%1 has become a symbolic link to %2 since the IDE last read or saved it; "
                                           "the IDE does not follow such a link")
                                .arg(row->Path(), target);
    QStringList messages;
    for (const auto& prompt : prompter.prompts()) {
      if (prompt.kind == Kind::Message) messages << prompt.text;
    }
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(refusal)) << messages[0].toStdString() << "\n" << refusal.toStdString();
    EXPECT_EQ(ReadBytes(target), targetBytes);
    EXPECT_TRUE(QFileInfo(row->Path()).isSymLink());
    EXPECT_TRUE(row->StillUnsaved());
  }
}
