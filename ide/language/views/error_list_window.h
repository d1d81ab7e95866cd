// The error list window ("Error List"): one row per diagnostic of the store
// with its type icon, stage, message, file, line and column, ordered by line
// and column; three toggles that hide or show errors, warnings and infos and
// show their counts; a text filter on the message; "Copy Text" for the
// selected rows; a double click jumps to the diagnostic. Closing only hides
// it. The rows come from BuildErrorList (ide/language/core/features/error_list.h).
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "ide/language/core/features/error_list.h"

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;

// The rows of the window: Type (icon), Stage, Message, File, Line, Column.
class TErrorListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TErrorListModel(QObject* parent = nullptr);

  void setRows(std::vector<TErrorRecord> rows);
  const TErrorRecord* record(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<TErrorRecord> rows_;
};

class TFormErrorWindow : public QWidget {
  Q_OBJECT

 public:
  // `store` is the diagnostics store the window lists (not owned).
  explicit TFormErrorWindow(TErrorManager* store, QWidget* parent = nullptr);

  // Rebuilds the rows from the store, with the toggles and the text filter.
  void Refresh();
  void ApplyFilter();
  // Rebuilds the rows; returns how many rows of each type were added.
  void RefreshList(int& shownErrors, int& shownWarnings, int& shownInfo, bool useFilter);
  // Opens the file at the position through the code editor (onJump).
  void JumpToDiagnostic(int32_t fileId, int32_t line, int32_t column);

  // What a double click opens: set by the code editor window when it exists.
  std::function<void(int32_t fileId, int32_t line, int32_t column)> onJump;

  // The controls and handlers, public for the ribbon and the tests.
  QToolButton* btFilterError = nullptr;
  QToolButton* btFilterWarning = nullptr;
  QToolButton* btFilterInfo = nullptr;
  QLineEdit* edFilter = nullptr;
  QToolButton* btCancelFilter = nullptr;
  QTreeView* LVStringTree1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  void FilterButtonClick(QToolButton* button);
  void btCancelFilterClick();
  void MenuItem1Click();  // "Copy Text"
  void ListDblClick(const QModelIndex& index);

  TErrorListModel* model() const { return model_; }
  const TErrorListFilter& filter() const { return filter_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TErrorManager* store_;
  TErrorListModel* model_;
  TErrorListFilter filter_;
};
