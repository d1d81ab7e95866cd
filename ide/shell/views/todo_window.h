// The to-do window ("FormTodoWindow", "Tasks Manager"): the task comments the
// to-do scanner found in the project's source files, grouped by file, with a
// bar of nine tag filters and a line of counts per tag. The list shows the
// scanner's state at the last refresh; editing files does not refresh it.
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ide/language/core/analysis/todo_manager.h"
#include "ide/shell/core/tool_ports.h"

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeProject;

class TFormTodoWindow : public QWidget, public TodoWindowPort {
  Q_OBJECT

 public:
  // What every tree item carries (item role kDataRole).
  struct TTodoNodeData {
    TTodoRecord Todo;  // a file item fills only FileName and NodeId
    bool IsFileNode = false;
  };
  static constexpr int kDataRole = Qt::UserRole + 1;
  // ImageListTodos: index of the picture of each tag, then files and Refresh.
  static constexpr int kTagImage[kTodoTagCount] = {3, 0, 4, 6, 2, 1, 7, 8, 5};
  static constexpr int kFileImage = 9;
  static constexpr int kRefreshImage = 10;

  // The window over the project's source files (none: an empty list);
  // `editor` gives the code editor that double-clicks open (may give null);
  // `scanner` is the IDE's to-do scanner (null: one of the window's own).
  TFormTodoWindow(TCodeProject* project, std::function<CodeEditorPort*()> editor, QWidget* parent = nullptr,
                  TTodoManager* scanner = nullptr);
  ~TFormTodoWindow() override;

  // Rescans the project, then the counts and the tree.
  void RefreshTodos() override;
  void UpdateStatistics();
  void FillTree();
  void ClearTree();
  // A filter button's click: its tag on or off, the tree again (no rescan).
  void ToggleFilter(int tag);

  uint32_t filterMask() const { return filterMask_; }
  QTreeWidget* tree() const { return tree_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QToolButton* filterButton(int tag) const { return filterButtons_.value(tag); }
  QPushButton* refreshButton() const { return refreshButton_; }
  // The data of an item; nothing for an item without any.
  static std::optional<TTodoNodeData> DataOf(const QTreeWidgetItem* item);
  // The pictures of ImageListTodos, drawn at creation.
  static const QList<QIcon>& ImageListTodos();

 private:
  void CreateFilterButtons();
  void PaintFilterButton(int tag);
  void OpenItem(QTreeWidgetItem* item);

  TCodeProject* project_;
  std::function<CodeEditorPort*()> editor_;
  std::unique_ptr<TTodoManager> ownScanner_;
  TTodoManager& scanner_;
  uint32_t filterMask_ = TodoTagBit(ttTodo);
  QList<QToolButton*> filterButtons_;
  QPushButton* refreshButton_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* statusLabel_ = nullptr;
};

Q_DECLARE_METATYPE(TFormTodoWindow::TTodoNodeData)
