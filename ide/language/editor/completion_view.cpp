/*
 * Implements the completion popup as a frameless tool window parented to the Scintilla editor. It
 * holds a list whose rows a custom delegate paints from encoded entry strings, a corner grip for
 * resizing, and a strip that shows a too-wide row whole. Execute finds the start of the word
 * before the caret, stores its byte offset and the typed text, refills the list through
 * onSearchPosition, then places and shows the popup. While it is visible, eventFilter routes the
 * editor's key presses to EditorKey, which either moves the selection, chooses, cancels, or
 * forwards the key to the editor and lets Update refilter or close. Choose replaces the word from
 * wordStart_ through the identifier run after the caret.
 */
#include "ide/language/editor/completion_view.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "ide/language/core/features/completion.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/editor/scintilla_text.h"
#include "ide/icons/icons.h"

namespace {

using Base = QsciScintillaBase;

const QColor kFormColour(0x30, 0x30, 0x30);
// Must match the list's style sheet background (#252525), so unselected rows blend with the empty
// area below the last row.
const QColor kListColour(0x25, 0x25, 0x25);
const QColor kBorderColour(0x4B, 0x91, 0xD7);
const QColor kSelectedPlaceholder(0x35, 0x35, 0x35);
const QColor kPlaceholderText(0x80, 0x80, 0x80);
const QColor kNameColour(0xFF, 0xFF, 0xFF);
const QColor kRestColour(0xDC, 0xDC, 0xAA);
constexpr int kFontSize = 10;
// Used only by sizeHint, so rows are measured taller than the kFontSize text painted in them.
constexpr int kMeasureFontSize = 12;
constexpr int kIconSize = 16;

// ASCII only: bytes of multibyte UTF-8 characters fail every range, so a word stops at them.
bool IsIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QIcon KindIcon(int index) {
  return NodeIcon(index);
}

// The delegate, the hover strip and RowWidth all build their fonts here, which keeps measured
// widths equal to painted ones.
QFont RowFont(const QFont& base, bool bold, bool italic) {
  QFont font = base;
  font.setPointSize(kFontSize);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Paints a row from its entry text: icon, kind, bold name, the rest.
class TCompletionRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Fixed x columns inside the row: icon at 10, kind label at 50, bold name at 180, and the rest
  // 10 px after the name. For example, a name 35 px wide in bold puts the rest at 225.
  // save/restore keeps this row's font and pen from leaking into the next row.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const std::string entry = index.data().toString().toStdString();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->save();
    const QFont font = RowFont(option.font, false, false);
    // The placeholder row gets no icon or kind, only grey italic text at the kind column.
    if (IsNoMatchesEntry(entry)) {
      painter->fillRect(r, selected ? kSelectedPlaceholder : kListColour);
      painter->setFont(RowFont(option.font, false, true));
      painter->setPen(kPlaceholderText);
      painter->drawText(TextRect(r, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No matches"));
      painter->restore();
      return;
    }
    std::string name, kind, rest;
    SplitCompletionEntry(entry, name, kind, rest);
    const TCompletionKindStyle style = CompletionKindStyle(kind);
    painter->fillRect(r, selected ? option.palette.color(QPalette::Active, QPalette::Highlight) : kListColour);
    // The icon shrinks to the row height when rows are shorter than 16 px and stays centred
    // vertically.
    const int iconSize = std::min(kIconSize, r.height());
    KindIcon(style.Icon).paint(painter, QRect(r.x() + 10, r.y() + (r.height() - iconSize) / 2, iconSize, iconSize));
    painter->setFont(font);
    painter->setPen(style.Colour);
    painter->drawText(TextRect(r, 50), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(kind));
    const QFont bold = RowFont(option.font, true, false);
    const QString nameText = QString::fromStdString(name);
    painter->setFont(bold);
    painter->setPen(kNameColour);
    painter->drawText(TextRect(r, 180), Qt::AlignLeft | Qt::AlignVCenter, nameText);
    // RowWidth repeats this arithmetic, so both must change together or the long-line strip will
    // be sized wrongly.
    const int restX = 180 + QFontMetrics(bold).horizontalAdvance(nameText) + 10;
    painter->setFont(font);
    painter->setPen(kRestColour);
    painter->drawText(TextRect(r, restX), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(rest));
    painter->restore();
  }

  // Measured in a larger font than painted: the rows get some air.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width is the whole encoded entry text plus 10. With uniform item sizes and the
    // horizontal scroll bar off, it is mostly the height that matters, and EditorKey uses it to
    // size a page.
    QFont font = option.font;
    font.setPointSize(kMeasureFontSize);
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(index.data().toString()) + 10, metrics.height()};
  }

 private:
  // Runs from x px into the row to its right edge; the width clamps to 0 when the row is narrower
  // than x.
  static QRect TextRect(const QRect& row, int x) {
    return QRect(row.x() + x, row.y(), std::max(0, row.width() - x), row.height());
  }
};

// The corner grip that resizes the popup.
class TCompletionGrip : public QWidget {
 public:
  explicit TCompletionGrip(QWidget* parent) : QWidget(parent) {
    // resizeEvent keeps this 12x12 square in the popup's bottom-right corner.
    setFixedSize(12, 12);
    setCursor(Qt::SizeFDiagCursor);
  }

 protected:
  // Six 2x2 dots in a triangle toward the bottom-right: rows i = 0..2 hold i+1 dots, for example
  // (9,9), then (9,5) and (5,9).
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) painter.drawRect(9 - 4 * j, 9 - 4 * (i - j), 2, 2);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Press point and window size are recorded so each move resizes from the starting size, not
    // cumulatively.
    pressed_ = event->globalPosition().toPoint();
    size_ = window()->size();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint delta = event->globalPosition().toPoint() - pressed_;
    // Never smaller than 200x60, however far the grip is dragged up or left.
    window()->resize(std::max(200, size_.width() + delta.x()), std::max(60, size_.height() + delta.y()));
  }

 private:
  QPoint pressed_;
  QSize size_;
};

// A long row drawn whole over the list; the mouse goes through it to the row.
class TLongLineHint : public QWidget {
 public:
  // Transparent for input, so hover and clicks reach the list row underneath. It never takes
  // focus, so the editor keeps the keyboard.
  TLongLineHint(QListWidget* list, QWidget* parent)
      : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput),
        list_(list) {
    setObjectName(QStringLiteral("CompletionLongLineHint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
  }
  // The list row to paint; ShowLongLineHint sets it before showing.
  int row = -1;

 protected:
  // Reuses the list's own delegate on a rect as wide as the full row, so the strip looks like the
  // row uncut. The selected look follows the list's current row, and a border frames the strip.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.rect = rect();
    option.font = list_->font();
    option.state |= QStyle::State_Enabled;
    if (row == list_->currentRow()) option.state |= QStyle::State_Selected;
    list_->itemDelegate()->paint(&painter, option, list_->model()->index(row, 0));
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  QListWidget* list_;
};

}  // namespace

// Case-sensitive exact match, scanned in order; any unlisted kind gets grey and icon 0. "Enum" and
// "Enum Member" share one style.
TCompletionKindStyle CompletionKindStyle(const std::string& kind) {
  static const struct {
    const char* kind;
    QRgb colour;
    int icon;
  } styles[] = {
      {"Keyword", 0xC679FF, 8},   {"Function", 0xFFEF00, 11}, {"StdFunction", 0x7BFA50, 16},
      {"Variable", 0x8CFAF1, 13}, {"Constant", 0xF993BD, 6},  {"Class", 0x6CB8FF, 5},
      {"Method", 0xFF8900, 9},    {"Property", 0xFFC679, 12}, {"Operator", 0xF2F8F8, 18},
      {"Module", 0x2062A4, 10},   {"Enum", 0xF993BD, 17},     {"Enum Member", 0xF993BD, 17},
      {"Error code", 0xFF3030, 7},
  };
  for (const auto& style : styles)
    if (kind == style.kind) return {QColor::fromRgb(style.colour), style.icon};
  return {QColor(0x80, 0x80, 0x80), 0};
}

// The ToolTip flag makes the popup float above the editor while still being the editor's child, so
// it is destroyed with it. It never takes focus, so typing stays in the editor.
TZORVCompletionView::TZORVCompletionView(QsciScintilla* editor)
    : QFrame(editor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), editor_(editor) {
  setObjectName(QStringLiteral("ZORVCompletionView"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kFormColour);
  colours.setColor(QPalette::Base, kListColour);
  // The plain Box frame draws its line in the WindowText colour, which makes the border
  // kBorderColour.
  colours.setColor(QPalette::WindowText, kBorderColour);
  setPalette(colours);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  QFont font = this->font();
  font.setPointSize(kFontSize);
  setFont(font);

  auto* layout = new QVBoxLayout(this);
  // A 1-px margin keeps the list inside the 1-px frame line.
  layout->setContentsMargins(1, 1, 1, 1);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lbCompletion"));
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new TCompletionRowDelegate(list_));
  list_->setStyleSheet(QStringLiteral("QListWidget { background: #252525; border: none; }"));
  list_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(list_);
  grip_ = new TCompletionGrip(this);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  // Mouse tracking delivers MouseMove without a button held, which the long-line hint needs.
  list_->viewport()->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  longHintTimer_.setSingleShot(true);
  longHintTimer_.setInterval(kLongLineHintDelay);
  connect(&longHintTimer_, &QTimer::timeout, this, &TZORVCompletionView::ShowLongLineHint);
  // The strip mirrors the list's current row as selected or not, so it is repainted when that row
  // changes.
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (longHint_) longHint_->update();
  });
  resize(kDefaultWidth, kDefaultHeight);
  hide();

  if (editor_) {
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    // Both signals reach Update, which returns at once while the popup is hidden.
    connect(editor_, &QsciScintilla::cursorPositionChanged, this, &TZORVCompletionView::Update);
    connect(editor_, &QsciScintilla::textChanged, this, &TZORVCompletionView::Update);
    // The popup sits at the caret's pixel position and does not follow scrolling, so scrolling
    // closes it.
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TZORVCompletionView::Cancel);
  }
}

TZORVCompletionView::~TZORVCompletionView() = default;

// Replaces both callbacks. manager is captured as a raw pointer, so it must outlive any call to
// them. FillList gets the caret line's text, column and line number before the list is filled.
void TZORVCompletionView::UseManager(TCodeCompletionManager* manager, std::function<void()> beforeFill) {
  onBeforeExecute = [this, manager, beforeFill = std::move(beforeFill)] {
    if (beforeFill) beforeFill();
    if (!manager || !editor_) return;
    TScintillaText text(*editor_);
    const TTextPos caret = text.Caret();
    manager->FillList(text.LineText(caret.Line), caret.Column, caret.Line);
  };
  onSearchPosition = [this, manager] {
    ClearList();
    if (manager) {
      // VisibleItems already takes the typed word, and AddItem then drops names that do not
      // contain it, ignoring case.
      for (const TCompletionItem& item : manager->VisibleItems(typed_.toStdString()))
        AddItem(item.Name, item.Kind, item.Signature, item.Description);
    }
    // Keeps the list non-empty after each refill done through the manager.
    if (list_->count() == 0) AddNoMatches();
  };
}

// Columns are 1-based, so line[start - 2] is the byte before column start. For "  foo.ba" with the
// caret at column 9, start steps back over 'a' and 'b' and stops at '.', which gives start 7 and
// typed "ba".
void TZORVCompletionView::Execute() {
  if (!editor_) return;
  if (onBeforeExecute) onBeforeExecute();
  TScintillaText text(*editor_);
  const TTextPos caret = text.Caret();
  const std::string line = text.LineText(caret.Line);
  // Keeps the index inside the line when the caret column lies past its text.
  int start = std::min<int>(caret.Column, static_cast<int>(line.size()) + 1);
  while (start > 1 && IsIdentifierByte(line[start - 2])) --start;
  // Stored as a document byte offset; Update and Choose turn it back into a line and column each
  // time.
  wordStart_ = text.Offset({caret.Line, start});
  typed_ = QString::fromStdString(line.substr(start - 1, caret.Column - start));
  Rebuild();
  Place();  // keeps the size the user gave it with the grip
  show();
  raise();
  // Looked at before every other handler of the editor's keys while open.
  editor_->installEventFilter(this);
  editor_->viewport()->installEventFilter(this);
  if (editor_->window() != editor_) editor_->window()->installEventFilter(this);  // moves of the window
}

// Hiding also removes the long-line strip, through hideEvent.
void TZORVCompletionView::Cancel() {
  if (isVisible()) hide();
}

void TZORVCompletionView::ClearList() { list_->clear(); }

void TZORVCompletionView::AddItem(const std::string& name, const std::string& kind, const std::string& signature,
                                  const std::string& description) {
  if (name.empty()) return;
  // An empty typed word accepts every non-empty name; "ba" keeps both "Basic" and "tabs".
  if (!typed_.isEmpty() && !ContainsIgnoringCase(name, typed_.toStdString())) return;
  list_->addItem(QString::fromStdString(EncodeCompletionEntry({name, signature, description, kind, 0})));
}

void TZORVCompletionView::AddNoMatches() { list_->addItem(QString::fromStdString(NoMatchesEntry())); }

QStringList TZORVCompletionView::ItemList() const {
  QStringList entries;
  for (int i = 0; i < list_->count(); ++i) entries << list_->item(i)->text();
  return entries;
}

int TZORVCompletionView::Position() const { return list_->currentRow(); }

// Clamps, so Up on row 0 stays on row 0 and Page Down past the end lands on the last row. An empty
// list is left as is.
void TZORVCompletionView::SetPosition(int row) {
  if (list_->count() == 0) return;
  list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1));
}

// With no current row the placeholder entry is used, so CompletionValue always gets an entry.
void TZORVCompletionView::Choose() {
  if (!editor_ || !isVisible()) return;
  const std::string entry =
      list_->currentItem() ? list_->currentItem()->text().toStdString() : NoMatchesEntry();
  // A character that chose the entry is typed after it by the editor itself.
  const std::string value = CompletionValue(entry, typed_.toStdString(), std::string());
  // Hiding first matters: the edit below fires textChanged and cursorPositionChanged, and Update
  // ignores them only while the popup is hidden.
  hide();
  TScintillaText text(*editor_);
  const TTextPos start = text.PosAt(wordStart_);
  const std::string line = text.LineText(start.Line);
  int end = text.Caret().Column;
  while (end <= static_cast<int>(line.size()) && IsIdentifierByte(line[end - 1])) ++end;
  // When the text already equals the value, no edit or undo step is made; only the caret moves to
  // the word's end.
  if (value != line.substr(start.Column - 1, end - start.Column)) {
    text.BeginUndoGroup();
    text.Replace(start, {start.Line, end}, value);
    text.EndUndoGroup();
  } else {
    text.SetCaret({start.Line, end});
  }
  emit inserted(QString::fromStdString(value));
}

bool TZORVCompletionView::eventFilter(QObject* watched, QEvent* event) {
  // List viewport events only track the row under the mouse. A row change hides the strip and
  // restarts the delay, and leaving the list hides it.
  if (watched == list_->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      const int row = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
      if (row != hintRow_) {
        HideLongLineHint();
        hintRow_ = row;
        if (row >= 0) longHintTimer_.start();
      }
    } else if (event->type() == QEvent::Leave) {
      HideLongLineHint();
    }
    return QFrame::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::KeyPress:
      // Forward re-sends the key to the editor through this same filter, so without forwarding_
      // the key would recurse back into EditorKey.
      if (!forwarding_) return EditorKey(watched, static_cast<QKeyEvent&>(*event));
      break;
    case QEvent::FocusOut:
      if (watched == editor_) Cancel();
      break;
    case QEvent::Hide:
      if (watched == editor_) Cancel();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // Only the editor's top-level window, not a top-level editor itself, cancels on move or
      // resize, since the popup's screen position would be stale.
      if (editor_ && watched == editor_->window() && watched != editor_) Cancel();
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

// Ctrl+Space opens the popup even while it is hidden, and refills it when it is open. Page is the
// number of whole rows that fit, less one: 198 px of viewport with 18 px rows gives 10.
bool TZORVCompletionView::EditorKey(QObject* target, QKeyEvent& event) {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  if (ctrl && event.key() == Qt::Key_Space) {
    Execute();
    return true;
  }
  if (!isVisible()) return false;
  const int page = std::max(1, list_->viewport()->height() / std::max(1, list_->sizeHintForRow(0)) - 1);
  switch (event.key()) {
    case Qt::Key_Up: SetPosition(Position() - 1); return true;
    case Qt::Key_Down: SetPosition(Position() + 1); return true;
    case Qt::Key_PageUp: SetPosition(Position() - page); return true;
    case Qt::Key_PageDown: SetPosition(Position() + page); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      Choose();
      return true;
    case Qt::Key_Escape: Cancel(); return true;
    default: break;
  }
  const QString typed = event.text();
  // A printable key such as '(' or '.' chooses first. Returning false then lets the editor type it
  // after the inserted name.
  if (!ctrl && typed.size() == 1 && typed[0].isPrint() && !IsIdentifierByte(typed[0].toLatin1())) {
    Choose();
    return false;  // the editor types the character after the name
  }
  // Typing, Backspace and caret keys edit the word; the list follows.
  Forward(target, event);
  Update();
  return true;
}

void TZORVCompletionView::Forward(QObject* target, QEvent& event) {
  forwarding_ = true;
  QApplication::sendEvent(target, &event);
  forwarding_ = false;
}

// Closes when the caret leaves the word's line, moves before its start (Backspace past it), or the
// span holds a non-identifier byte, for example after the caret moves right past a space. Caret
// moves that leave the word unchanged do not rebuild.
void TZORVCompletionView::Update() {
  if (!isVisible() || !editor_) return;
  TScintillaText text(*editor_);
  const TTextPos start = text.PosAt(wordStart_);
  const TTextPos caret = text.Caret();
  if (caret.Line != start.Line || caret.Column < start.Column) {
    Cancel();
    return;
  }
  const std::string word = text.LineText(caret.Line).substr(start.Column - 1, caret.Column - start.Column);
  if (!std::all_of(word.begin(), word.end(), IsIdentifierByte)) {
    Cancel();
    return;
  }
  const QString typed = QString::fromStdString(word);
  if (typed == typed_) return;
  typed_ = typed;
  Rebuild();
}

// Mirrors paint: 180 + bold name + 10 + rest + 10, or 50 + italic "No matches" + 10 for the
// placeholder. The icon and kind lie left of 180, so they add nothing.
int TZORVCompletionView::RowWidth(int row) const {
  const QListWidgetItem* item = list_->item(row);
  if (!item) return 0;
  const std::string entry = item->text().toStdString();
  if (IsNoMatchesEntry(entry))
    return 50 + QFontMetrics(RowFont(list_->font(), false, true)).horizontalAdvance(QStringLiteral("No matches")) + 10;
  std::string name, kind, rest;
  SplitCompletionEntry(entry, name, kind, rest);
  return 180 + QFontMetrics(RowFont(list_->font(), true, false)).horizontalAdvance(QString::fromStdString(name)) +
         10 + QFontMetrics(RowFont(list_->font(), false, false)).horizontalAdvance(QString::fromStdString(rest)) + 10;
}

// Shown only when the row overflows the viewport. The strip starts overflow/2 left of the row, so
// it sticks out about equally on both sides: viewport 680 and row 900 give 110 px each way. It is
// created once, as this popup's child.
void TZORVCompletionView::ShowLongLineHint() {
  if (!isVisible() || hintRow_ < 0 || hintRow_ >= list_->count()) return;
  const int width = RowWidth(hintRow_);
  const QRect row = list_->visualItemRect(list_->item(hintRow_));
  const int overflow = width - list_->viewport()->width();
  if (overflow <= 0) return;
  if (!longHint_) longHint_ = new TLongLineHint(list_, this);
  static_cast<TLongLineHint*>(longHint_)->row = hintRow_;
  QPoint at = list_->viewport()->mapToGlobal(QPoint(row.x() - overflow / 2, row.y()));
  // Only the left edge is kept on screen.
  if (const QScreen* screen = this->screen()) at.setX(std::max(at.x(), screen->availableGeometry().left()));
  longHint_->setGeometry(QRect(at, QSize(width, row.height())));
  longHint_->show();
  longHint_->update();
}

void TZORVCompletionView::HideLongLineHint() {
  longHintTimer_.stop();
  // Resetting hintRow_ makes the next MouseMove over the same row start the timer again.
  hintRow_ = -1;
  if (longHint_) longHint_->hide();
}

void TZORVCompletionView::hideEvent(QHideEvent* event) {
  HideLongLineHint();
  QFrame::hideEvent(event);
}

// Every refill selects the first row, so Enter right after typing takes the top match.
void TZORVCompletionView::Rebuild() {
  HideLongLineHint();
  if (onSearchPosition) onSearchPosition();
  if (list_->count() > 0) list_->setCurrentRow(0);
}

// Needs a non-null editor_, which Execute checks. The popup goes just below the caret line, flips
// above it when the bottom would leave the screen and there is room above, and its x is clamped so
// the right edge stays on screen.
void TZORVCompletionView::Place() {
  const long caret = editor_->SendScintilla(Base::SCI_GETCURRENTPOS);
  const int x = static_cast<int>(editor_->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, caret));
  const int y = static_cast<int>(editor_->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, caret));
  const int lineHeight = static_cast<int>(editor_->SendScintilla(
      Base::SCI_TEXTHEIGHT, editor_->SendScintilla(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret))));
  const QPoint below = editor_->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
  QPoint at = below;
  if (const QScreen* screen = editor_->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.y() + height() > area.bottom() && below.y() - lineHeight - height() >= area.top())
      at.setY(below.y() - lineHeight - height());  // no room below the line: above it
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.x() + area.width() - width())));
  }
  move(at);
}

void TZORVCompletionView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Keeps the grip 1 px inside the frame's bottom-right corner and above the list, which would
  // otherwise cover it.
  grip_->move(width() - grip_->width() - 1, height() - grip_->height() - 1);
  grip_->raise();
}
