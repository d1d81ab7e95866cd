// The project's wiring: zorv_sim.json in <project>/Config, {"pins": [{"gpio":
// n, "connectedTo": name}, ...]} with two-space indents. Nothing else is kept.
#pragma once

#include <QString>

#include <vector>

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
