/*
 * Places the shown items left to right and starts a new row when the next item would pass the
 * right edge. One routine, arrange, does both the measuring for heightForWidth and the placing for
 * setGeometry. setGeometry keeps the height it used in laidOutHeight_, which minimumSize reports,
 * and invalidates the layout when that height changes so the parent asks again. Spacers added
 * through addSpacing are gaps: they widen a row but never open or wrap one. The layout owns its
 * items and deletes them in its destructor.
 */
#include "ide/widgets/flow_layout.h"

#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace {

bool IsGap(QLayoutItem* item) { return item->spacerItem() != nullptr; }

// An item with no widget, such as a spacer or a nested layout, always counts as shown; only a
// hidden widget is skipped.
bool IsShown(QLayoutItem* item) { return item->widget() == nullptr || !item->widget()->isHidden(); }

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
  // Margins start at zero, but arrange, minimumSize and sizeHint all add whatever margins are set
  // later.
  setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addSpacing(int width) {
  addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < count() ? items_.at(index) : nullptr; }

QLayoutItem* FlowLayout::takeAt(int index) { return index >= 0 && index < count() ? items_.takeAt(index) : nullptr; }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) {
    // Gaps are left out, so the width is that of the widest shown item other than a gap.
    if (!IsGap(item) && IsShown(item)) size = size.expandedTo(item->minimumSize());
  }
  size.setHeight(std::max(size.height(), minimumRowHeight_));
  const QMargins margins = contentsMargins();
  size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
  // For example, a one-row hint 600 wide gives a minimum at least 200 wide, and at least the
  // height the rows took at the last laid-out width.
  return size.expandedTo(QSize(sizeHint().width() / 3, laidOutHeight_));
}

QSize FlowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  bool first = true;
  for (QLayoutItem* item : items_) {
    if (!IsShown(item)) continue;
    const QSize hint = item->sizeHint();
    // Spacing goes only between items: three items 30 wide with spacing 4 give 30+4+30+4+30 = 98.
    // Gaps are counted here too.
    width += hint.width() + (first ? 0 : horizontalSpacing_);
    height = std::max(height, hint.height());
    first = false;
  }
  height = std::max(height, minimumRowHeight_);
  const QMargins margins = contentsMargins();
  return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const int height = arrange(rect, true);
  if (height != laidOutHeight_) {
    // The window lays itself out again with the new minimum; at the same
    // width the rows stay as they are, so this settles at once.
    laidOutHeight_ = height;
    invalidate();
  }
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  bool rowEmpty = true;
  // Each row's items share the row's height, centred in it.
  QList<QPair<QLayoutItem*, QRect>> row;
  auto finishRow = [&] {
    if (place) {
      // The item is centred vertically in its row: an item 20 high in a row 30 high moves down
      // (30-20)/2 = 5.
      for (const auto& [item, placed] : row) item->setGeometry(placed.translated(0, (rowHeight - placed.height()) / 2));
    }
    row.clear();
  };
  for (QLayoutItem* item : items_) {
    if (!IsShown(item)) continue;
    // This is the hint, cut down to the maximum size and then raised to the minimum size.
    const QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    if (IsGap(item)) {
      // A gap never starts a row and never wraps one.
      if (!rowEmpty) x += size.width();
      continue;
    }
    const int left = rowEmpty ? x : x + horizontalSpacing_;
    // right() is x+width-1, so an item that ends exactly on the edge still fits. The first item of
    // a row never wraps, even if it is wider than the area.
    if (!rowEmpty && left + size.width() > area.right() + 1) {
      finishRow();
      x = area.x();
      y += rowHeight + verticalSpacing_;
      rowHeight = 0;
      rowEmpty = true;
    }
    // This is worked out again because a wrap makes the row empty, so the item starts at area.x()
    // with no spacing in front.
    const int at = rowEmpty ? x : x + horizontalSpacing_;
    row.append({item, QRect(QPoint(at, y), size)});
    x = at + size.width();
    rowHeight = std::max({rowHeight, size.height(), minimumRowHeight_});
    rowEmpty = false;
  }
  finishRow();
  const QMargins margins = contentsMargins();
  // The height counts from the rect's top and includes both margins. Two rows 24 high with spacing
  // 4 and no margins give y = 28, so the result is 28+24 = 52.
  return y + rowHeight - rect.y() + margins.bottom();
}
