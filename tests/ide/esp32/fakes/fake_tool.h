// The fake external program (fake_tool.py) set up for a test: copied under
// the name a test needs into a folder of its own, with one of the scenarios
// of scenarios/ or a scenario the test writes, and the calls it recorded.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Argument lists show as text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct FakeToolCall {
  QString folder;           // its working folder
  QStringList environment;  // NAME=VALUE, sorted
  QStringList arguments;    // without the program
  QStringList resolved;     // each argument as the fake found it when it started (see Seen)

  // The arguments, each that names a file through a folder held by
  // descriptor (/proc/<pid>/fd/N/...) written "fd:" and the real path it led
  // to when the tool started.
  QStringList Seen() const {
    static const QRegularExpression held(QStringLiteral("^/proc/(self|[0-9]+)/fd/[0-9]+(/|$)"));
    QStringList seen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
      const bool throughHeld = held.match(arguments[i]).hasMatch();
      seen << (throughHeld && i < resolved.size() ? QStringLiteral("fd:") + resolved[i] : arguments[i]);
    }
    return seen;
  }
};

// A file the fake read ("read_files"): the argument naming it, its real path
// and its content.
struct FakeToolRead {
  QString argument;
  QString path;
  QByteArray bytes;
};

class FakeTool {
 public:
  // Installs the fake as folder/name (the folder is created).
  FakeTool(const QString& folder, const QString& name) : path_(folder + "/" + name) {
    QDir().mkpath(folder);
    QFile::remove(path_);
    const QString source = QStringLiteral(ZORV_TEST_SOURCE_DIR) + "/tests/ide/esp32/fakes/fake_tool.py";
    EXPECT_TRUE(QFile::copy(source, path_)) << path_.toStdString();
    QFile(path_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(callsPath());
    QFile::remove(path_ + ".created");
    QFile::remove(path_ + ".read");
    QFile::remove(path_ + ".descriptors");
  }

  const QString& path() const { return path_; }

  // Plays scenarios/<name>.json.
  void UseScenario(const QString& name) const {
    const QString source = QStringLiteral(ZORV_TEST_SOURCE_DIR) + "/tests/ide/esp32/fakes/scenarios/" + name + ".json";
    QFile file(source);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << source.toStdString();
    SetScenario(file.readAll());
  }
  void SetScenario(const QByteArray& json) const {
    QFile file(path_ + ".scenario.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
  }

  // Lets a "wait_for" step of that word go on.
  void Release(const QString& word) const {
    QFile file(path_ + "." + word);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
  }

  // What its "descriptors" steps found open above 2, in order.
  QStringList Descriptors() const {
    QFile file(path_ + ".descriptors");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
  }

  // The pid of the process the "daemon" step left behind; 0 when none.
  qint64 DaemonPid() const {
    QFile file(path_ + ".daemon");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
  }

  // The files it wrote, each with its mode right at creation (octal text).
  std::vector<std::pair<QString, QString>> CreatedFiles() const {
    QFile file(path_ + ".created");
    std::vector<std::pair<QString, QString>> created;
    if (!file.open(QIODevice::ReadOnly)) return created;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const qsizetype space = line.lastIndexOf(' ');
      if (space > 0) created.emplace_back(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    return created;
  }

  // The files its "read_files" steps read, in order.
  std::vector<FakeToolRead> FilesRead() const {
    QFile file(path_ + ".read");
    std::vector<FakeToolRead> read;
    if (!file.open(QIODevice::ReadOnly)) return read;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QJsonObject entry = QJsonDocument::fromJson(line).object();
      if (entry.isEmpty()) continue;
      read.push_back({entry.value("argument").toString(), entry.value("path").toString(),
                      entry.value("bytes").toString().toLatin1()});
    }
    return read;
  }

  std::vector<FakeToolCall> Calls() const {
    QFile file(callsPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = file.readAll().split('\0');
    std::vector<FakeToolCall> calls;
    qsizetype index = 0;
    auto text = [&fields](qsizetype at) { return at < fields.size() ? QString::fromUtf8(fields[at]) : QString(); };
    while (index + 3 <= fields.size() && !fields[index].isEmpty()) {
      const qsizetype argumentCount = fields[index].toLongLong();
      const qsizetype environmentCount = fields[index + 2].toLongLong();
      FakeToolCall call;
      call.folder = text(index + 1);
      qsizetype at = index + 3;
      for (qsizetype i = 0; i < environmentCount; ++i) call.environment << text(at++);
      for (qsizetype i = 0; i < argumentCount; ++i) call.arguments << text(at++);
      for (qsizetype i = 0; i < argumentCount; ++i) call.resolved << text(at++);
      calls.push_back(call);
      index = at;
    }
    return calls;
  }

 private:
  QString callsPath() const { return path_ + ".calls"; }

  QString path_;
};
