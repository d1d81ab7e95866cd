// A project model over a temporary folder for tests: its configuration lives
// in the same temporary folder, message boxes go to a ScriptedPrompter, and
// helpers write and read files relative to the project folder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/support/qt_text.h"

class TempProject {
 public:
  // A new project named name in <temp>/project (folder and base folders made,
  // project file not yet written).
  explicit TempProject(const QString& name = QStringLiteral("Demo")) : scope_(&prompter) {
    QDir(root_.path()).mkpath(QStringLiteral("config"));
    QDir(root_.path()).mkpath(QStringLiteral("project"));
    model = std::make_unique<TProjectManager>(root_.path() + QStringLiteral("/config"),
                                              root_.path() + QStringLiteral("/ide"));
    model->ClearProject();
    model->ProjectDir = dir();
    model->ProjectName = name;
    model->EnsureBaseFolders();
  }

  QString root() const { return root_.path(); }
  QString dir() const { return root_.path() + QStringLiteral("/project"); }
  QString path(const QString& relative) const { return dir() + QLatin1Char('/') + relative; }

  // Writes a file under the project folder (folders made as needed).
  QString write(const QString& relative, const QByteArray& content = QByteArray()) const {
    QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
    file.write(content);
    return full;
  }
  QByteArray read(const QString& relative) const {
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
  }
  bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

  // The folder node of a base folder.
  TProjectNode* folder(const char* name) const { return model->FindFolderByName(QLatin1String(name)); }

  ScriptedPrompter prompter;
  std::unique_ptr<TProjectManager> model;

 private:
  QTemporaryDir root_;
  ScopedPrompter scope_;
};

