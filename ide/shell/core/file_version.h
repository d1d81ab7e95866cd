// What a whole file the IDE keeps in memory held on disk when the IDE last
// read or wrote it, so that the next write of the whole file can tell whether
// someone changed it meanwhile: a pull in a terminal, zorv-esp32, another
// IDE. The project file, the device profile store and the simulator's wiring
// record one on every read and write and compare it with the file as it is
// now before they write again (a document editor compares size and time
// instead: TDocument::SavingOverwritesChange).
//
// The content is compared by its SHA-256, so a change that keeps the size and
// the modification time (a checkout within the same second) still counts.
#pragma once

#include <QByteArray>
#include <QString>

class TFileVersion {
 public:
  enum class State {
    None,        // nothing recorded: compares as unchanged with anything
    Missing,     // there was no file
    Content,     // a regular file with these bytes
    Unreadable,  // something that could not be read as a whole file
  };

  TFileVersion() = default;
  static TFileVersion Missing();
  static TFileVersion Of(const QByteArray& bytes);
  static TFileVersion Unreadable();
  // The file at path as it is now (a link followed): its content, Missing
  // when there is nothing there, Unreadable for anything that cannot be read
  // as a regular file of at most kMaxIdeFileBytes (staged_write.h).
  static TFileVersion At(const QString& path);

  State state() const { return state_; }
  bool Recorded() const { return state_ != State::None; }

  // Writing the whole file over `now` would lose a change made since this
  // was recorded: now holds something else than this did. Nothing there now
  // loses nothing; nothing recorded compares as unchanged.
  bool ChangedIn(const TFileVersion& now) const;
  // ChangedIn for the file at path as it is now.
  bool ChangedAt(const QString& path) const { return ChangedIn(At(path)); }

  bool operator==(const TFileVersion&) const = default;

 private:
  State state_ = State::None;
  QByteArray digest_;
};

// The question before a whole file changed on disk is written over: the
// documents' own (ChangedOnDiskQuestion, documents/document_set.h) with the
// file's name filled in, e.g. "Project file \"Game.zpr\" has changed on
// disk. Do you want to overwrite it?".
QString OverwriteChangedFileQuestion(const QString& kindWord, const QString& path);
// The console line after the user kept such a file as it is: "<path> changed
// on disk and was left as it is: " followed by what stays unsaved (e.g. "the
// project's changes made in the IDE are not saved; Save writes them over
// it").
QString KeptChangedFileLine(const QString& path, const QString& unsaved);

