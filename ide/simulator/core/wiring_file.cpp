/*
 * Reads and writes the project's simulator wiring, Config/zorv_sim.json, as a JSON object whose
 * "pins" array holds gpio and connectedTo pairs. Parsing is lenient: bad entries are skipped
 * instead of failing the whole file. TWiringFile remembers the version of the bytes it last read
 * or wrote and the folder link the path resolved through. ChangedOnDisk uses that version to
 * detect outside edits, and Write refuses to go through a folder that now leads elsewhere. Call
 * Read before Write so both are set.
 */
#include "ide/simulator/core/wiring_file.h"

#include <QDir>
#include <QFileInfo>

#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/staged_write.h"
#include "ide/simulator/core/pin_model.h"

QString WiringFilePath(const QString& projectDir) {
  return QDir(projectDir).filePath(QStringLiteral("Config/zorv_sim.json"));
}

namespace {

WiringRead WiringOf(const OrderedJson& document) {
  WiringRead read;
  // A non-object, or an object without "pins", is reported as NoPins. A "pins" value that is not
  // an array is still reported as Read, with no entries.
  if (!document.is_object() || !document.contains("pins")) {
    read.outcome = WiringRead::Outcome::NoPins;
    return read;
  }
  read.outcome = WiringRead::Outcome::Read;
  const OrderedJson& pins = document["pins"];
  if (!pins.is_array()) return read;
  for (const OrderedJson& element : pins) {
    if (!element.is_object()) continue;
    WiringEntry entry;
    const auto gpio = element.find("gpio");
    // Only JSON integers count, so 5.0 or "5" is skipped. A value outside 0..48 becomes −1, and
    // the entry is dropped on the next line.
    if (gpio != element.end() && gpio->is_number_integer()) {
      const long long value = gpio->get<long long>();
      entry.gpio = value >= 0 && value <= kMaxGpio ? (int)value : -1;
    }
    if (entry.gpio < 0) continue;
    const auto name = element.find("connectedTo");
    entry.connectedTo = name != element.end() && name->is_string()
                            ? QString::fromStdString(name->get<std::string>())
                            : FreePinName();
    read.entries.push_back(entry);
  }
  return read;
}

}  // namespace

WiringRead ParseWiring(const QByteArray& text) {
  OrderedJson document;
  QString error;
  // Text that is not valid JSON gives Unreadable along with the parser's message.
  if (!ReadJsonBytes(text, document, &error)) {
    WiringRead read;
    read.outcome = WiringRead::Outcome::Unreadable;
    read.error = error;
    return read;
  }
  return WiringOf(document);
}

namespace {

// The file at path read once: what it holds, and that as a TFileVersion.
WiringRead ReadWiringAt(const QString& path, TFileVersion* version) {
  WiringRead read;
  // A missing file returns a default WiringRead and records the version as Missing.
  if (!PathTaken(path)) {
    *version = TFileVersion::Missing();
    return read;
  }
  QByteArray bytes;
  // Reads at most the JSON size limit; a file too large or not a regular file counts as
  // unreadable.
  if (ReadRegularFile(path, static_cast<qint64>(JsonLimits{}.maxBytes), &bytes, &read.error) != ReadStatus::Ok) {
    *version = TFileVersion::Unreadable();
    read.outcome = WiringRead::Outcome::Unreadable;
    return read;
  }
  *version = TFileVersion::Of(bytes);
  return ParseWiring(bytes);
}

}  // namespace

WiringRead ReadWiringFile(const QString& projectDir) {
  // An empty project dir returns a default WiringRead without touching the disk; the file version
  // is discarded.
  if (projectDir.isEmpty()) return WiringRead();
  TFileVersion version;
  return ReadWiringAt(WiringFilePath(projectDir), &version);
}

QByteArray WiringJson(const std::vector<WiringEntry>& entries) {
  OrderedJson pins = OrderedJson::array();
  for (const WiringEntry& entry : entries) {
    OrderedJson element = OrderedJson::object();
    element["gpio"] = entry.gpio;
    element["connectedTo"] = entry.connectedTo.toStdString();
    pins.push_back(std::move(element));
  }
  OrderedJson document = OrderedJson::object();
  document["pins"] = std::move(pins);
  // Indented by two spaces, with non-ASCII text kept as is. Invalid UTF-8 in a name is replaced
  // instead of making dump throw.
  return QByteArray::fromStdString(document.dump(2, ' ', false, OrderedJson::error_handler_t::replace));
}

bool WriteWiringFile(const QString& projectDir, const std::vector<WiringEntry>& entries, QString* error) {
  // Writes without TWiringFile's version or folder-link checks.
  return WriteProjectFileStaged(projectDir, WiringFilePath(projectDir), WiringJson(entries), error);
}

WiringRead TWiringFile::Read(const QString& projectDir) {
  // Forgetting first means a failed or skipped read leaves no stale version or link behind.
  Forget();
  if (projectDir.isEmpty()) return WiringRead();
  // Taken before the read: a link put there meanwhile is not taken for the
  // one the wiring was read through.
  folder_ = FolderLinkOf(WiringFilePath(projectDir));
  return ReadWiringAt(WiringFilePath(projectDir), &version_);
}

bool TWiringFile::ChangedOnDisk(const QString& projectDir) const {
  // Compares the remembered version with what the path holds now.
  return version_.ChangedAt(WiringFilePath(projectDir));
}

QString TWiringFile::NewLinkRefusal(const QString& projectDir) const {
  return FolderLeadsElsewhereRefusal(WiringFilePath(projectDir), folder_);
}

bool TWiringFile::Write(const QString& projectDir, const std::vector<WiringEntry>& entries, QString* error) {
  // Refuses when the folder now resolves elsewhere than at the last read or write; the file is
  // left unwritten and the remembered state is kept.
  const QString refusal = NewLinkRefusal(projectDir);
  if (!refusal.isEmpty()) {
    *error = refusal;
    return false;
  }
  const QByteArray bytes = WiringJson(entries);
  if (!WriteProjectFileStaged(projectDir, WiringFilePath(projectDir), bytes, error)) return false;
  // Remembering the bytes just written stops ChangedOnDisk from reporting this write as an outside
  // change.
  version_ = TFileVersion::Of(bytes);
  folder_ = FolderLinkOf(WiringFilePath(projectDir));
  return true;
}

void TWiringFile::Forget() {
  version_ = TFileVersion();
  folder_ = TPathLink();
}
