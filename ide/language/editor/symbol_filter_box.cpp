/*
 * A line edit that filters the active file's symbol index as the user types and shows the matches
 * in a list widget that floats over the host window; choosing a row passes that entry to onJump.
 * The box keeps two vectors: index_ holds every symbol, set by SetSymbols or fetched through
 * rebuildSymbols on focus, and shown_ holds the matches, one per list row in the same order. The
 * row delegate reads shown_ by reference, so shown_ has to be reassigned before the list is
 * refilled. Keys typed in the box move the list's current row, Return or Enter in the box or the
 * list jumps, and Esc hides the list.
 */
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/icons/colours.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The list is at least this wide even when the box is narrower; its height is always
// kResultsHeight pixels.
constexpr int kResultsMinWidth = 300;
constexpr int kResultsHeight = 200;

// A row: the kind prefix in bold and its colour, then the name, whose part up
// to its first "." is dimmed.
class TSymbolRowDelegate : public QStyledItemDelegate {
 public:
  // Reads the box's shown_ by reference rather than the item's text, so row i paints shown_[i]
  // with its kind and split name.
  explicit TSymbolRowDelegate(QObject* parent, const std::vector<TSymbolEntry>& shown)
      : QStyledItemDelegate(parent), shown_(shown) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // A row index outside shown_ paints nothing.
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const TSymbolEntry& entry = shown_[static_cast<size_t>(row)];
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    const QRect rect = option.rect;
    int x = rect.left() + 2;
    const TSymbolPrefix prefix = SymbolPrefix(entry.Kind);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(RgbColour(prefix.Colour));
    const QString prefixText = QString::fromLatin1(prefix.Text);
    painter->drawText(QRect(x, rect.top(), rect.width(), rect.height()), Qt::AlignVCenter, prefixText);
    // The name starts 4 pixels past the prefix, measured with the bold font because the prefix was
    // drawn in it.
    x += QFontMetrics(bold).horizontalAdvance(prefixText) + 4;
    painter->setFont(option.font);
    const TSymbolNameParts parts = SplitSymbolName(entry.Text);
    const QColor text = selected ? palette.highlightedText().color() : palette.text().color();
    // When SplitSymbolName yields no qualifier, the whole name is drawn in the text colour right
    // after the prefix.
    if (!parts.Qualifier.empty()) {
      const QString qualifier = QString::fromUtf8(parts.Qualifier.data(), static_cast<int>(parts.Qualifier.size()));
      painter->setPen(RgbColour(selected ? kSymbolQualifierSelectedColour : kSymbolQualifierColour));
      painter->drawText(QRect(x, rect.top(), rect.width(), rect.height()), Qt::AlignVCenter, qualifier);
      x += QFontMetrics(option.font).horizontalAdvance(qualifier);
    }
    painter->setPen(text);
    // The name's rectangle ends at the row's right edge, so a long name is clipped there.
    painter->drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter,
                      QString::fromUtf8(parts.Name.data(), static_cast<int>(parts.Name.size())));
    painter->restore();
  }

 private:
  const std::vector<TSymbolEntry>& shown_;
};

}  // namespace

// The list is a child of host rather than of the box, so it can extend past the box's bounds. It
// takes focus only by click so typing stays in the box, and the event filter catches its Esc and
// Return.
TSymbolFilterBox::TSymbolFilterBox(QWidget* parent, QWidget* host)
    : QLineEdit(parent), host_(host), results_(new QListWidget(host)) {
  setObjectName(QStringLiteral("edtSymbolFilter"));
  setPlaceholderText(QStringLiteral("Search symbols..."));
  results_->setObjectName(QStringLiteral("lbSymbolResults"));
  results_->setItemDelegate(new TSymbolRowDelegate(results_, shown_));
  results_->setFocusPolicy(Qt::ClickFocus);
  results_->installEventFilter(this);
  results_->hide();
  // jumping_ stops a refilter while JumpToSymbol clears the text, which could otherwise reopen the
  // list it just closed.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!jumping_) FilterSymbols();
  });
  connect(results_, &QListWidget::itemClicked, this, [this] { JumpToSymbol(); });
}

void TSymbolFilterBox::SetSymbols(std::vector<TSymbolEntry> index) {
  index_ = std::move(index);
  // A hidden list stays hidden; the new index is used at the next filter.
  if (results_->isVisible()) FilterSymbols();
}

void TSymbolFilterBox::FilterSymbols() {
  // shown_ is reassigned before the list is refilled, so row i and shown_[i] stay in step for the
  // delegate and JumpToSymbol.
  shown_ = ::FilterSymbols(index_, text().toStdString());
  results_->clear();
  if (shown_.empty()) {
    results_->hide();
    return;
  }
  for (const TSymbolEntry& entry : shown_) results_->addItem(QString::fromStdString(entry.Text));
  PlaceResults();
  results_->show();
  results_->raise();
  // Selecting row 0 lets Enter jump to the first match straight away.
  results_->setCurrentRow(0);
}

void TSymbolFilterBox::PlaceResults() {
  // The box's bottom-left corner in host coordinates. For example, a box at x 900 in a 1000-wide
  // host with a list width of 300 gives left = min(900, 700) = 700; the result is clamped to 0
  // when the host is narrower than the list.
  const QPoint below = mapTo(host_, QPoint(0, height()));
  const int width = std::max(this->width(), kResultsMinWidth);
  // Under the box; moved left as far as needed to stay inside the window
  // (the box sits at the right end of the tool bar).
  const int left = std::max(0, std::min(below.x(), host_->width() - width));
  results_->setGeometry(left, below.y(), width, kResultsHeight);
}

void TSymbolFilterBox::HideResults() { results_->hide(); }

void TSymbolFilterBox::JumpToSymbol() {
  const int row = results_->currentRow();
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  const TSymbolEntry entry = shown_[static_cast<size_t>(row)];
  // An entry with no line (0 or less) is ignored, and the list stays open.
  if (entry.Line <= 0) return;
  results_->hide();
  // clear() emits textChanged; jumping_ keeps that from refiltering.
  jumping_ = true;
  clear();
  jumping_ = false;
  if (onJump) onJump(entry);
}

void TSymbolFilterBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // The index is built only when it is empty, for example on first focus before any parse; the
  // list then opens for the current text.
  if (index_.empty() && rebuildSymbols) index_ = rebuildSymbols();
  FilterSymbols();
}

void TSymbolFilterBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // While the list is hidden, Down reopens it for the current text and every other key edits the
  // box.
  if (results_->isHidden()) {
    if (key == Qt::Key_Down) {
      FilterSymbols();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      JumpToSymbol();
      return;
    case Qt::Key_Escape:
      results_->hide();
      return;
    case Qt::Key_Up:
      // Up stops at row 0 and does not wrap.
      results_->setCurrentRow(std::max(results_->currentRow() - 1, 0));
      return;
    case Qt::Key_Down:
      // Down stops at the last row and does not wrap.
      results_->setCurrentRow(std::min(results_->currentRow() + 1, results_->count() - 1));
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

bool TSymbolFilterBox::eventFilter(QObject* watched, QEvent* event) {
  // The list takes focus when clicked, so its Esc and Return arrive here; Esc also hands focus
  // back to the box.
  if (watched == results_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      results_->hide();
      setFocus();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      JumpToSymbol();
      return true;
    }
  }
  return QLineEdit::eventFilter(watched, event);
}
