// In-memory stand-ins for the windows other parts of the IDE provide, for
// tests of the shell: each records the calls it receives as short texts.
#pragma once

#include <QLabel>
#include <QStringList>

#include <functional>

#include "ide/shell/core/tool_ports.h"

class FakeCodeEditor : public QLabel, public CodeEditorPort {
 public:
  explicit FakeCodeEditor(QWidget* parent = nullptr) : QLabel(QStringLiteral("code editor"), parent) {
    setWindowTitle(QStringLiteral("Code"));
  }
  void OpenNodeById(int32_t nodeId) override {
    calls << QStringLiteral("open %1").arg(nodeId);
    if (!open.contains(nodeId)) open << nodeId;
  }
  bool IsNodeOpen(int32_t nodeId) const override { return open.contains(nodeId); }
  void ShowTab(int32_t nodeId) override { calls << QStringLiteral("show %1").arg(nodeId); }
  void CloseNodeTab(int32_t nodeId) override {
    calls << QStringLiteral("close %1").arg(nodeId);
    open.removeAll(nodeId);
  }
  void CloseAllTabs() override {
    calls << QStringLiteral("close all");
    open.clear();
  }
  void SaveAllTabs() override { calls << QStringLiteral("save all"); }
  bool QueryCloseAll() override {
    calls << QStringLiteral("query close");
    return allowClose;
  }
  void UpdateTabAfterRename(int32_t nodeId) override { calls << QStringLiteral("renamed %1").arg(nodeId); }
  QString ActiveFileName() const override { return activeFile; }
  void RefreshBreakpointMarks() override { calls << QStringLiteral("marks"); }
  void GotoLine(int line) override { calls << QStringLiteral("goto %1").arg(line); }
  void GotoLineCol(int line, int column) override { calls << QStringLiteral("goto %1:%2").arg(line).arg(column); }
  void ShowExecutionLine(int32_t nodeId, int line) override { calls << QStringLiteral("execution %1:%2").arg(nodeId).arg(line); }
  void ClearExecutionLines() override { calls << QStringLiteral("clear execution"); }

  QStringList calls;
  QList<int32_t> open;
  QString activeFile;
  bool allowClose = true;  // the answer to QueryCloseAll
};

class FakeSimulator : public QLabel, public SimulatorPort {
 public:
  explicit FakeSimulator(QWidget* parent = nullptr) : QLabel(QStringLiteral("simulator"), parent) {}
  void SaveProjectConfig() override { calls << QStringLiteral("save"); }
  void LoadProjectConfig() override { calls << QStringLiteral("load"); }
  void ClearPins() override { calls << QStringLiteral("clear"); }
  QStringList calls;
};

class FakeWizard : public QWidget, public ProjectWizardPort {
 public:
  explicit FakeWizard(QWidget* parent = nullptr) : QWidget(parent) {}
  // Each call answers with the next result and runs the next action first
  // (the wizard setting up the project model, for instance).
  int ShowWizard(bool newProjectPage) override {
    shown << (newProjectPage ? QStringLiteral("new") : QStringLiteral("start"));
    if (results.isEmpty()) return 2;
    if (!actions.isEmpty()) actions.takeFirst()();
    return results.takeFirst();
  }
  QList<int> results;
  QList<std::function<void()>> actions;
  QStringList shown;
};
