// The main window's side of the IDE context for tests of a single window:
// forms a test puts in by name, and the commands run, recorded.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

#include "ide/shell/core/ide_context.h"

class FakeIdeWindows : public IdeWindows {
 public:
  explicit FakeIdeWindows(IdeContext& context) : context_(context) { context_.attachWindows(this); }
  ~FakeIdeWindows() override {
    if (context_.windows() == this) context_.attachWindows(nullptr);
  }

  QObject* findForm(const QString& formName) const override {
    auto found = forms.find(formName);
    return found == forms.end() ? nullptr : found->second;
  }
  QObject* showTool(const QString& formName) override {
    shown << formName;
    return findForm(formName);
  }
  bool hasForm(const QString& formName) const override { return forms.count(formName) != 0; }
  void runCommand(const QString& command) override { commands << command; }

  std::map<QString, QObject*> forms;
  QStringList shown;
  QStringList commands;

 private:
  IdeContext& context_;
};
