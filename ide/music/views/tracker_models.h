// Item models of a music tab's two grids over its widget-free state
// (TTrackerTab): the tracker grid (22 columns, one model row per song row;
// the two header rows are painted by the grid's own header) and the
// instrument grid (17 columns). Edits go through the tab's rules, so a typed
// text, a list choice and a paste all end in the same place.
#pragma once

#include <QAbstractTableModel>
#include <QString>


#include "ide/music/core/tracker/tracker_tab.h"

class TTrackerGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The cell's error message, empty when valid.
  static constexpr int ErrorRole = Qt::UserRole + 1;

  explicit TTrackerGridModel(TTrackerTab& tab, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A committed edit: written into every selected row when the tab's
  // selection spans several rows and holds the cell.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The tab's rows changed as a whole (undo, row commands, paste, load).
  void reload();
  // Grid coordinates of a model index and back.
  static int gridRow(const QModelIndex& index) { return index.row() + kTrackerHeaderRows; }
  QModelIndex indexAt(int column, int gridRow) const { return index(gridRow - kTrackerHeaderRows, column); }

 signals:
  // A status text the edit produced.
  void statusChanged(const QString& text);

 private:
  TTrackerTab& tab_;
};

class TInstrumentGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TInstrumentGridModel(TTrackerTab& tab, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void reload();
  // Instrument grid row of a model index (the header is row 0).
  static int gridRow(const QModelIndex& index) { return index.row() + kInstrumentHeaderRows; }

 signals:
  // An instrument cell changed (the keyboard's instrument list follows).
  void instrumentsChanged();

 private:
  TTrackerTab& tab_;
};

// The instrument grid's column titles.
QString InstrumentColumnTitle(int column);
