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

// Records the calls of the image editor's port.
class FakeImageEditor : public QLabel, public ImageEditorPort {
 public:
  explicit FakeImageEditor(QWidget* parent = nullptr) : QLabel(QStringLiteral("images"), parent) {}
  void OpenProjectImageNode(int32_t id) override {
    calls << QStringLiteral("open %1").arg(id);
    open << id;
  }
  bool IsProjectImageOpen(int32_t id) const override { return open.contains(id); }
  void ActivateProjectImage(int32_t id) override { calls << QStringLiteral("activate %1").arg(id); }
  void RenameProjectImage(int32_t id) override { calls << QStringLiteral("rename %1").arg(id); }
  void CloseProjectImage(int32_t id) override {
    calls << QStringLiteral("close %1").arg(id);
    open.removeAll(id);
  }
  void SaveAllModified() override { calls << QStringLiteral("save modified"); }
  bool CloseAllTabs() override {
    calls << QStringLiteral("close tabs");
    open.clear();
    return true;
  }
  QStringList calls;
  QList<int32_t> open;
};

// Records every call of the other ports; one class serves them all, each
// instance registered under the form name whose port a test needs.
class FakeToolWindow : public QLabel,
                       public SpriteEditorPort,
                       public TilemapEditorPort,
                       public MusicEditorPort,
                       public Esp32ToolsPort,
                       public ExplorerPort,
                       public ErrorWindowPort,
                       public SourceControlPort,
                       public TodoWindowPort {
 public:
  explicit FakeToolWindow(const QString& name, QWidget* parent = nullptr) : QLabel(name, parent) { setWindowTitle(name); }

  // The sprite and music editors share these two.
  void SaveAllModified() override { calls << QStringLiteral("save modified"); }
  void CloseAllTabs() override {
    calls << QStringLiteral("close tabs");
    open.clear();
  }
  // Sprite editor.
  void OpenSpriteNode(int32_t id) override { opened("open sprite", id); }
  bool IsSpriteNodeOpen(int32_t id) const override { return open.contains(id); }
  void ActivateSpriteNode(int32_t id) override { record("activate sprite", id); }
  void RenameSpriteNode(int32_t id) override { record("rename sprite", id); }
  void CloseSpriteNode(int32_t id) override { closed("close sprite", id); }
  // Tile map editor.
  void LoadMapNode(int32_t id) override { record("load map", id); }
  void RenameMapNode(int32_t id) override { record("rename map", id); }
  void CloseMap() override { calls << QStringLiteral("close map"); }
  void SaveIfModified() override { calls << QStringLiteral("save map"); }
  bool ConfirmSaveChanges() override {
    calls << QStringLiteral("confirm map");
    return true;
  }
  // Music editor.
  void OpenMusicNode(int32_t id) override { opened("open music", id); }
  bool IsMusicNodeOpen(int32_t id) const override { return open.contains(id); }
  void ActivateMusicNode(int32_t id) override { record("activate music", id); }
  void RenameMusicNode(int32_t id) override { record("rename music", id); }
  void CloseMusicNode(int32_t id) override { closed("close music", id); }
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
  // Small windows.
  void RefreshErrors() override { calls << QStringLiteral("refresh errors"); }
  void ProjectChanged() override { calls << QStringLiteral("project changed"); }
  void RefreshTodos() override { calls << QStringLiteral("refresh todos"); }

  QStringList calls;
  QList<int32_t> open;
  int32_t mainFileId = -1;
  QString outputName;

 private:
  void record(const char* what, int32_t id) { calls << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(id); }
  void opened(const char* what, int32_t id) {
    record(what, id);
    open << id;
  }
  void closed(const char* what, int32_t id) {
    record(what, id);
    open.removeAll(id);
  }
};
