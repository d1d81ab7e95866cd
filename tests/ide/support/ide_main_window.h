// The IDE as ZorvIDE makes it, for tests of the main window with every window
// of the IDE: a context over config/ and exe/ folders of a temporary folder,
// every window registered, the music tools installed, the main window (shown
// by showWindow) and a scripted prompter answering its message boxes. A test
// program including it builds ide/app/forms.cpp and links every window's
// library (see link.cmake in tests/ide/git and tests/ide/screen_fit).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "ide/app/forms.h"
#include "ide/music/views/music_tools.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/support/qt_text.h"

class IdeMainWindow {
 public:
  IdeMainWindow() {
    InstallMusicTools();
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    QDir(dir_.path()).mkpath(QStringLiteral("exe"));
    context_ = std::make_unique<IdeContext>(dir_.filePath(QStringLiteral("config")), dir_.filePath(QStringLiteral("exe")));
    RegisterIdeForms(forms_);
    window = std::make_unique<TMainIDEForm>(*context_, forms_);
  }
  ~IdeMainWindow() {
    window.reset();
    forms_.forgetWindows();
  }
  IdeMainWindow(const IdeMainWindow&) = delete;
  IdeMainWindow& operator=(const IdeMainWindow&) = delete;

  void showWindow() {
    window->show();
    settle();
  }

  // Every posted event and zero timer handled (layouts, the main window's
  // sizes), in rounds, since handling one may post the next; no wait.
  static void settle() {
    for (int round = 0; round < 10; ++round) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }

  // ZorvIDE closed and started again over the same configuration folder, as
  // a person quits and starts it: the main window closes (closing the
  // project), a new one is made as at start (restoring the saved layout) and
  // shown.
  void restart() {
    window->close();
    window.reset();
    forms_.forgetWindows();
    context_ = std::make_unique<IdeContext>(dir_.filePath(QStringLiteral("config")), dir_.filePath(QStringLiteral("exe")));
    window = std::make_unique<TMainIDEForm>(*context_, forms_);
    showWindow();
  }

  // A new project named name in root()/name, its folder and base folders
  // made; the project model, for the test to add its files and save it.
  TProjectManager& newProject(const QString& name) {
    TProjectManager& project = context_->projectManager();
    const QString folder = dir_.filePath(name);
    QDir().mkpath(folder);
    project.ClearProject();
    project.ProjectDir = folder;
    project.ProjectName = name;
    project.EnsureBaseFolders();
    return project;
  }

  // Opens the saved project in the main window, as its Open command does.
  void openProject() {
    const QString file = context_->projectManager().ProjectFilePath();  // opening clears the model first
    EXPECT_TRUE(window->OpenProject(file)) << Text(file);
    settle();
  }

  // The window of that form name as its class, or null.
  template <typename Form>
  Form* form(const char* name) const {
    return dynamic_cast<Form*>(window->findForm(QLatin1String(name)));
  }

  IdeContext& context() { return *context_; }
  // The temporary folder, removed with everything in it at the end.
  QString root() const { return dir_.path(); }

  ScriptedPrompter prompter;
  std::unique_ptr<TMainIDEForm> window;

 private:
  QTemporaryDir dir_;
  ScopedPrompter installed_{&prompter};
  std::unique_ptr<IdeContext> context_;
  FormRegistry forms_;
};
