// The project's wiring: zorv_sim.json in <project>/Config, {"pins": [{"gpio":
// n, "connectedTo": name}, ...]} with two-space indents. Nothing else is kept.
#pragma once

#include <QString>

#include <vector>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/staged_write.h"

struct WiringEntry {
  int gpio = -1;
  QString connectedTo;
};

QString WiringFilePath(const QString& projectDir);

struct WiringRead {
  enum class Outcome { Missing, NoPins, Read, Unreadable };
  Outcome outcome = Outcome::Missing;
  // Entries with a pin of 0..48, in file order (repeats kept); a missing
  // "connectedTo" reads as "-- Free --". Elements that are not objects are
  // skipped.
  std::vector<WiringEntry> entries;
  QString error;  // for Unreadable
};

WiringRead ParseWiring(const QByteArray& text);
WiringRead ReadWiringFile(const QString& projectDir);

QByteArray WiringJson(const std::vector<WiringEntry>& entries);
// Creates the Config folder when needed and replaces the file through a
// staged write, so a failed save keeps the old wiring. A file the IDE writes
// on its own: never through a link (WriteProjectFileStaged). A link as the
// file is replaced, what it named stays as it was; a link as the Config folder
// is refused, naming it.
bool WriteWiringFile(const QString& projectDir, const std::vector<WiringEntry>& entries, QString* error);

// A project's wiring file as the simulator last read or wrote it: what it
// held and where its folder led, so that a save can tell a change made on
// disk meanwhile (a pull, an editor in a terminal) from its own, and never
// follows the project or Config folder once it leads elsewhere.
class TWiringFile {
 public:
  // ReadWiringFile, recording the file as read (also a missing one).
  WiringRead Read(const QString& projectDir);
  // The file holds something else now than at the last read or write.
  bool ChangedOnDisk(const QString& projectDir) const;
  // Why a write is refused, naming the link (NewLinkRefusal), when the
  // Config folder or the project folder leads elsewhere now than at the last
  // read or write: the wiring goes only where it was read from. Empty when
  // it leads where it did. A link as the file itself is replaced by the
  // write, as WriteWiringFile does, never followed.
  QString NewLinkRefusal(const QString& projectDir) const;
  // WriteWiringFile, recording the file as written; refused as above.
  bool Write(const QString& projectDir, const std::vector<WiringEntry>& entries, QString* error);
  // Nothing recorded: the next write compares with nothing.
  void Forget();

 private:
  TFileVersion version_;
  TPathLink folder_;  // FolderLinkOf the file
};
