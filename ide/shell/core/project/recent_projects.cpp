/*
 * Keeps the recent-projects list in an XML file in the configuration folder, reading the file anew
 * on every call. LoadRecentList only reads. AddRecentProject and RemoveRecentProject go through
 * LoadForChange, edit the vector and write the whole list back with SaveRecentList, which writes
 * through WriteFileStaged. An unreadable file is renamed aside before a change instead of being
 * written over. RelativeTimeText turns a stored time into the text shown beside an entry.
 */
#include "ide/shell/core/project/recent_projects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>

#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/staged_write.h"
#include "platform/files.h"

namespace {

// No time zone is written; ReadList reads the text back with Qt::ISODate.
const QString kTimestampFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

QString FolderKey(QString folder) {
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
  return folder;
}

// Folders are compared exactly: on this system two folders whose names
// differ only in letter case are two projects.
bool SameFolder(const QString& a, const QString& b) { return FolderKey(a) == FolderKey(b); }

// The whole text of the element the reader stands on.
QString ElementText(QXmlStreamReader& reader) {
  return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

void SkipElement(QXmlStreamReader& reader) { reader.skipCurrentElement(); }

// Moves an unreadable list out of the way, never over an older copy; false
// when it stays where it is.
bool KeepBrokenFile(const QString& path) {
  // Tries "recents.cfg.broken", then ".broken1" up to ".broken999". An EEXIST failure means that
  // name is taken, so the next number is tried; any other error stops the loop. It then reports
  // success only if the file is gone anyway.
  for (int n = 0; n < 1000; ++n) {
    QString aside = path + QStringLiteral(".broken") + (n == 0 ? QString() : QString::number(n));
    if (RenameNoReplace(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData())) return true;
    if (errno != EEXIST) break;
  }
  return !QFileInfo::exists(path);
}

// The list, or the reason it could not be read; a missing file is an empty list.
bool ReadList(const QString& path, std::vector<TRecentProjectInfo>& list, QString* error) {
  list.clear();
  // A missing file is an empty list and a success.
  if (!QFileInfo::exists(path)) return true;
  QByteArray bytes;
  if (!ReadWholeFile(path, &bytes, error)) return false;
  QXmlStreamReader reader(bytes);
  // Only Project elements under Settings/RecentProjects are read, and other elements at each level
  // are skipped whole. A Project without Name, Path or Timestamp still becomes an entry, with
  // those fields empty or invalid.
  if (reader.readNextStartElement() && reader.name() == QLatin1String("Settings")) {
    while (reader.readNextStartElement()) {
      if (reader.name() != QLatin1String("RecentProjects")) {
        SkipElement(reader);
        continue;
      }
      while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Project")) {
          SkipElement(reader);
          continue;
        }
        TRecentProjectInfo entry;
        while (reader.readNextStartElement()) {
          const QString name = reader.name().toString();
          if (name == QLatin1String("Name")) {
            entry.Name = ElementText(reader);
          } else if (name == QLatin1String("Path")) {
            entry.Path = ElementText(reader);
          } else if (name == QLatin1String("Timestamp")) {
            // Text that does not parse leaves an invalid QDateTime, which counts as an unknown
            // time.
            entry.Timestamp = QDateTime::fromString(ElementText(reader).trimmed(), Qt::ISODate);
          } else {
            SkipElement(reader);
          }
        }
        list.push_back(entry);
      }
    }
  }
  // Reading to the end tells a file that is not well-formed XML.
  while (!reader.atEnd()) reader.readNext();
  // An XML error found after some entries were read still discards all of them, so a partly read
  // list is never returned.
  if (reader.hasError()) {
    list.clear();
    if (error != nullptr) {
      *error = QStringLiteral("%1: %2 (line %3)").arg(path, reader.errorString()).arg(reader.lineNumber());
    }
    return false;
  }
  return true;
}

// The list to change; false when an unreadable list could not be moved out
// of the way (it is then not written over).
bool LoadForChange(const QString& path, std::vector<TRecentProjectInfo>& list) {
  // When reading fails, the list is already empty. If the file can be moved aside, the change goes
  // on with a new list; otherwise the caller does nothing.
  return ReadList(path, list, nullptr) || KeepBrokenFile(path);
}

}  // namespace

QString RecentsFileName(const QString& configFolder) {
  // An empty configFolder means the IDE's own configuration folder.
  QString folder = configFolder.isEmpty() ? ApplicationConfigFolder() : configFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("recents.cfg");
}

std::vector<TRecentProjectInfo> LoadRecentList(const QString& configFolder, QString* error) {
  std::vector<TRecentProjectInfo> list;
  ReadList(RecentsFileName(configFolder), list, error);
  return list;
}

bool SaveRecentList(const std::vector<TRecentProjectInfo>& list, const QString& configFolder) {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  writer.writeStartDocument();
  writer.writeStartElement(QStringLiteral("Settings"));
  writer.writeStartElement(QStringLiteral("RecentProjects"));
  for (const TRecentProjectInfo& entry : list) {
    writer.writeStartElement(QStringLiteral("Project"));
    writer.writeTextElement(QStringLiteral("Name"), entry.Name);
    writer.writeTextElement(QStringLiteral("Path"), entry.Path);
    // An unknown time is written as an empty element, which reads back as invalid.
    writer.writeTextElement(QStringLiteral("Timestamp"),
                            entry.Timestamp.isValid() ? entry.Timestamp.toString(kTimestampFormat) : QString());
    writer.writeEndElement();
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  return WriteFileStaged(RecentsFileName(configFolder), bytes);
}

void AddRecentProject(const QString& name, const QString& folder, const QString& configFolder) {
  std::vector<TRecentProjectInfo> list;
  if (!LoadForChange(RecentsFileName(configFolder), list)) return;
  const QString key = FolderKey(folder);
  // Every entry of the folder is removed, so duplicates collapse into the one new head entry. The
  // stored path is the key, without a trailing separator.
  std::erase_if(list, [&](const TRecentProjectInfo& entry) { return SameFolder(entry.Path, key); });
  list.insert(list.begin(), TRecentProjectInfo{name, key, QDateTime::currentDateTime()});
  // Adding a 16th project drops the oldest entry at the tail.
  if (list.size() > static_cast<size_t>(kMaxRecentProjects)) list.resize(kMaxRecentProjects);
  SaveRecentList(list, configFolder);
}

void RemoveRecentProject(const QString& folder, const QString& configFolder) {
  std::vector<TRecentProjectInfo> list;
  if (!LoadForChange(RecentsFileName(configFolder), list)) return;
  // Scans from the end and stops at the first match, so at most one entry goes. With no match the
  // list is still written back.
  for (size_t i = list.size(); i-- > 0;) {
    if (SameFolder(list[i].Path, folder)) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  SaveRecentList(list, configFolder);
}

QString RelativeTimeText(const QDateTime& timestamp, const QDateTime& now) {
  // An unknown time counts from the old date-time origin, 1899-12-30.
  const QDateTime when = timestamp.isValid() ? timestamp : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  // The absolute difference makes a time in the future read as elapsed time as well.
  const qint64 seconds = std::llabs(when.secsTo(now));
  const qint64 days = seconds / 86400;
  const qint64 hours = seconds / 3600;
  const qint64 minutes = seconds / 60;
  auto ago = [](qint64 count, const char* one, const char* many) -> QString {
    if (count == 1) return QLatin1String(one);
    return QStringLiteral("%1 %2 ago").arg(count).arg(QLatin1String(many));
  };
  // The largest whole unit wins: 90000 seconds gives "1 day ago", and 7300 seconds gives "2 hours
  // ago".
  if (days > 0) return ago(days, "1 day ago", "days");
  if (hours > 0) return ago(hours, "1 hour ago", "hours");
  if (minutes > 0) return ago(minutes, "1 minute ago", "minutes");
  // Under a minute, 0 to 5 seconds read "just now" and 6 to 59 read "N seconds ago".
  if (seconds <= 5) return QStringLiteral("just now");
  return QStringLiteral("%1 seconds ago").arg(seconds);
}
