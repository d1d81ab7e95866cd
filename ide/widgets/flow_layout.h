// A row of tool buttons that wraps onto more rows when its window is narrow,
// so that an editor's toolbar never forces its dock (and the main window)
// wider than the screen and no button ever goes out of reach. It asks for one
// row when there is room and is at least as wide as its widest item and a
// third of that row, so it never needs more than a few rows. At the width it
// got, the rows it needs are its minimum height (a change is passed up, so the
// window keeps room for every row); a vertical box layout also gets them as
// its height for width.
#pragma once

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
  Q_OBJECT

 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 4, int verticalSpacing = 4);
  ~FlowLayout() override;

  // A gap of that width between two groups of buttons; at a row's start it
  // takes no room.
  void addSpacing(int width);
  // Each row at least this high (a toolbar of a fixed look), items centred in it.
  void setMinimumRowHeight(int height) { minimumRowHeight_ = height; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in rect (only measures when place is false); the height used.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> items_;
  int laidOutHeight_ = 0;  // the rows' height at the width last laid out
  int minimumRowHeight_ = 0;
  int horizontalSpacing_;
  int verticalSpacing_;
};
