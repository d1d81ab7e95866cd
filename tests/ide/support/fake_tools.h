// In-memory stand-ins for the windows other parts of the IDE provide, for
// tests of the shell: each records the calls it receives as short texts and
// answers what the test sets (see CloseAnswer, `unsaved`, `closeAnswer`).
#pragma once

#include <QLabel>
#include <QStringList>

#include <functional>

#include "ide/shell/core/tool_ports.h"

// What a fake document editor answers when asked to close with unsaved
// changes: the user's button, or Yes with a save that fails.
enum class CloseAnswer { Yes, No, Cancel, SaveFails };

// A document editor (DocumentEditorPort) that records its calls ("open 5",
// "show 5", "renamed 5", "close 5", "reload 5", "close all", "save 5",
// "save all", "query close") and answers as the test sets: `unsaved` says whether it has
// unsaved changes, `answer` what the user says to QueryCloseAll.
template <typename Port>
class FakeDocumentEditorOf : public QLabel, public Port {
 public:
  explicit FakeDocumentEditorOf(const QString& name = QStringLiteral("editor"), QWidget* parent = nullptr)
      : QLabel(name, parent) {
    this->setWindowTitle(name);
  }

  void OpenDocument(int32_t nodeId) override {
    calls << QStringLiteral("open %1").arg(nodeId);
    if (!open.contains(nodeId)) open << nodeId;
  }
  bool IsDocumentOpen(int32_t nodeId) const override { return open.contains(nodeId); }
  void ActivateDocument(int32_t nodeId) override { calls << QStringLiteral("show %1").arg(nodeId); }
  void RenameDocument(int32_t nodeId) override { calls << QStringLiteral("renamed %1").arg(nodeId); }
  void CloseDocument(int32_t nodeId) override {
    calls << QStringLiteral("close %1").arg(nodeId);
    open.removeAll(nodeId);
  }
  void ReloadDocument(int32_t nodeId) override { calls << QStringLiteral("reload %1").arg(nodeId); }
  void CloseAllDocuments() override {
    calls << QStringLiteral("close all");
    open.clear();
  }
  bool SaveDocument(int32_t nodeId) override {
    calls << QStringLiteral("save %1").arg(nodeId);
    return save();
  }
  bool SaveAllDocuments() override {
    calls << QStringLiteral("save all");
    return save();
  }
  bool QueryCloseAll() override {
    calls << QStringLiteral("query close");
    if (!unsaved) return true;
    switch (answer) {
      case CloseAnswer::Yes:
      case CloseAnswer::SaveFails:
        return SaveAllDocuments();
      case CloseAnswer::No:
        return true;
      case CloseAnswer::Cancel:
        return false;
    }
    return false;
  }
  bool HasUnsavedChanges() const override { return unsaved; }
  QString DocumentNewLinkTarget(int32_t) const override { return QString(); }

  QStringList calls;
  QList<int32_t> open;
  bool unsaved = false;
  CloseAnswer answer = CloseAnswer::Yes;

 private:
  bool save() {
    if (answer == CloseAnswer::SaveFails) return false;
    unsaved = false;
    return true;
  }
};

using FakeDocumentEditor = FakeDocumentEditorOf<DocumentEditorPort>;

// The code editor: a document editor with the debugger's calls besides.
class FakeCodeEditor : public FakeDocumentEditorOf<CodeEditorPort> {
 public:
  explicit FakeCodeEditor(QWidget* parent = nullptr) : FakeDocumentEditorOf(QStringLiteral("Code"), parent) {}
  // As the window's own name for opening.
  void OpenNodeById(int32_t nodeId) { OpenDocument(nodeId); }
  bool QueryCloseAll() override {
    if (!allowClose) {
      calls << QStringLiteral("query close");
      return false;
    }
    return FakeDocumentEditorOf::QueryCloseAll();
  }
  QString ActiveFileName() const override { return activeFile; }
  void RefreshBreakpointMarks() override { calls << QStringLiteral("marks"); }
  void GotoLine(int line) override { calls << QStringLiteral("goto %1").arg(line); }
  void GotoLineCol(int line, int column) override { calls << QStringLiteral("goto %1:%2").arg(line).arg(column); }
  void ShowExecutionLine(int32_t nodeId, int line) override { calls << QStringLiteral("execution %1:%2").arg(nodeId).arg(line); }
  void ClearExecutionLines() override { calls << QStringLiteral("clear execution"); }
  bool HasActiveEditor() const override { return hasActiveEditor; }
  bool InsertAtCaret(const QString& text) override {
    if (!hasActiveEditor) return false;
    inserted << text;
    return true;
  }

  QString activeFile;
  bool hasActiveEditor = true;
  QStringList inserted;  // every text InsertAtCaret took, in order
  bool allowClose = true;  // false: QueryCloseAll answers Cancel whatever is unsaved
};

// A tool window with state of its own (UnsavedStatePort): records "query
// close" and answers `closeAnswer`.
class FakeUnsavedState : public UnsavedStatePort {
 public:
  bool QueryClose() override {
    stateCalls << QStringLiteral("query close");
    return closeAnswer;
  }
  QStringList stateCalls;
  bool closeAnswer = true;
};

class FakeSimulator : public QLabel, public SimulatorPort, public FakeUnsavedState {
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

// Records every call of the other ports; one class serves them all, each
// instance registered under the form name whose port a test needs.
class FakeToolWindow : public QLabel,
                       public Esp32ToolsPort,
                       public FakeUnsavedState,
                       public ExplorerPort,
                       public ErrorWindowPort,
                       public SourceControlPort,
                       public TodoWindowPort {
 public:
  explicit FakeToolWindow(const QString& name, QWidget* parent = nullptr) : QLabel(name, parent) { setWindowTitle(name); }

  // ESP32 tools.
  void DeployFromSavedConfiguration() override { calls << QStringLiteral("deploy"); }
  void LoadProjectDevices() override { calls << QStringLiteral("load devices"); }
  void RefreshApplicationFile() override { calls << QStringLiteral("refresh application"); }
  // Explorer.
  void SetupTree() override { calls << QStringLiteral("setup tree"); }
  void RefreshTree() override { calls << QStringLiteral("refresh tree"); }
  int32_t GetMainFileId() const override { return mainFileId; }
  QString OutputName() const override { return outputName; }
  void SetOutputName(const QString& name) override { outputName = name; }
  void AddTreeNode(int32_t parentId, TProjectNode&) override { record("add tree node under", parentId); }
  void RepaintTree() override { calls << QStringLiteral("repaint tree"); }
  void NewMusicFile() override { calls << QStringLiteral("new music"); }
  // Small windows.
  void RefreshErrors() override { calls << QStringLiteral("refresh errors"); }
  void ProjectChanged() override { calls << QStringLiteral("project changed"); }
  void RefreshTodos() override { calls << QStringLiteral("refresh todos"); }

  QStringList calls;
  int32_t mainFileId = -1;
  QString outputName;

 private:
  void record(const char* what, int32_t id) { calls << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(id); }
};
