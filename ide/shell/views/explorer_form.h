// The project explorer ("FormExplorer"): the project tree with sizes, icons
// and picture thumbnails, the main-file choice, a name filter, and the
// commands that change the project (explorer_commands.h). The tree keeps its
// own items (node id, name, kind, size) and is changed only after the project
// model has accepted a change.
#pragma once

#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <map>
#include <memory>

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/shell/core/tool_ports.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class TFormExplorer;

// The tree view: drags only its own items, and tells the explorer about drops.
class ExplorerTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit ExplorerTreeView(TFormExplorer& explorer);

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool acceptsDrag(const QDropEvent* event) const;
  std::optional<ExplorerCommands::DropPosition> dropPosition() const;
  TFormExplorer& explorer_;
};

class TFormExplorer : public QWidget, public ExplorerTreeAccess, public ExplorerPort {
  Q_OBJECT

 public:
  enum Role { NodeIdRole = Qt::UserRole + 1, NodeTypeRole, FileSizeRole };
  static constexpr const char* kDragFormat = FormNames::ExplorerDragFormat;

  // The explorer of project; editors null: opening and closing nodes does
  // nothing.
  explicit TFormExplorer(TProjectManager& project, QWidget* parent = nullptr, ExplorerEditorAccess* editors = nullptr);
  ~TFormExplorer() override;

  void setEditors(ExplorerEditorAccess* editors);
  // The same, the explorer keeping them.
  void adoptEditors(std::unique_ptr<ExplorerEditorAccess> editors);

  // The whole tree again from the model: SetupTree with every folder
  // expanded, RefreshTree with folders collapsed (and the main-file list,
  // project name and thumbnails renewed).
  void SetupTree() override;
  void RefreshTree() override;
  int32_t GetMainFileId() const override;
  QString OutputName() const override;
  void SetOutputName(const QString& name) override;
  void RepaintTree() override { update(); }
  void NewMusicFile() override;

  QStandardItem* FindTreeNodeById(int32_t id) const;
  void AddTreeNode(int32_t parentId, TProjectNode& node) override;
  void RefreshMainFileList() override;
  void ApplyFilter(const QString& text);
  void OpenNode(const QModelIndex& index);
  // Enables the popup's entries for the current selection.
  void UpdatePopupMenu();
  // Disables the New and Import commands whose editor this build lacks.
  void UpdateEditorCommands();
  void SelectNode(int32_t id);

  static QString FormatFileSize(int64_t size);
  // The 24 x 24 thumbnail of an image node; a null pixmap when it cannot be made.
  QPixmap Thumbnail(int32_t imageNodeId);

  ExplorerCommands& commands() { return *commands_; }
  TProjectManager& project() const { return project_; }
  QTreeView* tree() const { return tree_; }
  QStandardItemModel* model() const { return model_; }
  QLineEdit* filterEdit() const { return filter_; }
  QComboBox* mainFileCombo() const { return mainFile_; }
  QMenu* popupMenu() const { return popup_; }
  QAction* action(const QString& text) const;
  QToolButton* toolButton(const QString& hint) const;

  // Drops from the tree view.
  bool CanDropOn(const QModelIndex& target, ExplorerCommands::DropPosition position);
  bool DropOn(const QModelIndex& target, ExplorerCommands::DropPosition position);

 protected:
  void closeEvent(QCloseEvent* event) override;

 public:
  TProjectNode* SelectedNode() override;
  void RemoveTreeNode(int32_t nodeId) override;
  void UpdateTreeNode(TProjectNode& node) override;
  void MoveTreeNode(int32_t nodeId, int32_t destinationId) override;

 private:
  void BuildTree(bool expandFolders);
  QList<QStandardItem*> MakeRow(const TProjectNode& node);
  void AddSubtree(QStandardItem* parent, const TProjectNode& node);
  void UpdateSizeText(QStandardItem* folderItem);
  QStandardItem* ItemOf(const QModelIndex& index) const;
  TProjectNode* NodeOf(const QModelIndex& index) const;
  void ChooseMainFile(int index);
  void ShowPopup(const QPoint& position);
  void ForEachItem(const std::function<void(QStandardItem*)>& visit) const;
  bool ApplyFilterBelow(QStandardItem* parent, const QString& upper);

  TProjectManager& project_;
  ExplorerEditorAccess* editors_;
  std::unique_ptr<ExplorerEditorAccess> noEditors_;
  std::unique_ptr<ExplorerEditorAccess> ownedEditors_;
  std::unique_ptr<ExplorerCommands> commands_;
  QLineEdit* projectName_ = nullptr;
  QComboBox* mainFile_ = nullptr;
  QLineEdit* outputName_ = nullptr;
  QLineEdit* filter_ = nullptr;
  ExplorerTreeView* tree_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QMenu* popup_ = nullptr;
  std::map<int32_t, QPixmap> thumbnails_;

  friend class ExplorerTreeView;
};
