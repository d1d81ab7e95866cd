/*
 * Find and replace panel that floats over the active QsciScintilla as a child of its host window.
 * Every command wraps the current editor in a short-lived TScintillaText and passes it, with the
 * search box's text, to the single TSearchSession that holds the options and the search state.
 * Commands do nothing until SetEditor gives a non-null editor. After each step, UpdateCounter asks
 * the session to recount and shows the session's count text. The replace row starts hidden and
 * changes the panel's height from baseHeight_. A left-button drag on the grip moves the panel's
 * left edge.
 */
#include "ide/language/editor/search_panel.h"

#include <Qsci/qsciscintilla.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/language/editor/focus_return.h"
#include "ide/language/editor/scintilla_text.h"
#include "ide/shell/core/prompter.h"

namespace {

// Text colour of the search box while the session reports no match; SetFailed swaps it back to the
// panel's window-text colour.
const QColor kNotFoundColour(0xFF, 0x00, 0x00);

}  // namespace

// Builds a column of two rows: the search row and the replace row. It then connects each control
// to its command. The panel starts hidden, so it first appears through OpenFind.
TSearchPanel::TSearchPanel(QWidget* host) : QFrame(host) {
  setObjectName(QStringLiteral("pnSearchPanel"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 4, 2);
  column->setSpacing(2);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(2);
  column->addLayout(searchRow);

  grip_ = new QWidget(this);
  grip_->setObjectName(QStringLiteral("pnResizeGrip"));
  grip_->setFixedWidth(5);
  grip_->setCursor(Qt::SizeHorCursor);
  // The panel filters the grip's own mouse events in eventFilter, so the grip is a plain QWidget
  // rather than a subclass.
  grip_->installEventFilter(this);
  searchRow->addWidget(grip_);

  viewReplace_ = AddButton(QStringLiteral("btViewReplace"), QStringLiteral("▼"), QString());
  searchRow->addWidget(viewReplace_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("edtSearchText"));
  search_->setPlaceholderText(QStringLiteral("Search..."));
  search_->setMinimumWidth(120);
  searchRow->addWidget(search_, 1);
  QToolButton* clear = AddButton(QStringLiteral("TCBClearText"), QStringLiteral("⌫"), QStringLiteral("Clear"));
  searchRow->addWidget(clear);
  counter_ = new QLabel(QStringLiteral("0/0"), this);
  counter_->setObjectName(QStringLiteral("lblMatchCount"));
  counter_->setMinimumWidth(40);
  counter_->setAlignment(Qt::AlignCenter);
  searchRow->addWidget(counter_);
  QToolButton* previous = AddButton(QStringLiteral("TCBbtPrev"), QStringLiteral("<"), QStringLiteral("Previous"));
  QToolButton* next = AddButton(QStringLiteral("TCBbtNext"), QStringLiteral(">"), QStringLiteral("Next"));
  matchCase_ = AddButton(QStringLiteral("TCBbtMatchCase"), QStringLiteral("Aa"), QStringLiteral("Match case"));
  wholeWord_ = AddButton(QStringLiteral("TCBbtWholeWord"), QStringLiteral("W"), QStringLiteral("Match whole word"));
  QToolButton* close = AddButton(QStringLiteral("TCBbtClose"), QStringLiteral("X"), QStringLiteral("Close"));
  // Only these two buttons are checkable. Their toggled signals below write straight into
  // session_.Options, so the next search uses the new setting; toggling alone does not search
  // again.
  matchCase_->setCheckable(true);
  wholeWord_->setCheckable(true);
  for (QToolButton* button : {previous, next, matchCase_, wholeWord_, close}) searchRow->addWidget(button);

  replaceRow_ = new QWidget(this);
  replaceRow_->setObjectName(QStringLiteral("pnlReplaceControls"));
  auto* replaceLayout = new QHBoxLayout(replaceRow_);
  replaceLayout->setContentsMargins(7, 0, 0, 0);
  replaceLayout->setSpacing(2);
  replace_ = new QLineEdit(replaceRow_);
  replace_->setObjectName(QStringLiteral("edtReplaceText"));
  replace_->setPlaceholderText(QStringLiteral("Replace..."));
  replaceLayout->addWidget(replace_, 1);
  QToolButton* replaceNext = AddButton(QStringLiteral("btReplaceNext"), QStringLiteral("R"), QStringLiteral("Replace next"));
  QToolButton* replaceAll = AddButton(QStringLiteral("btReplaceAll"), QStringLiteral("All"), QStringLiteral("Replaze all"));
  // AddButton parents every button to the panel; moving these two under replaceRow_ makes them
  // hide and show with that row.
  replaceNext->setParent(replaceRow_);
  replaceAll->setParent(replaceRow_);
  replaceLayout->addWidget(replaceNext);
  replaceLayout->addWidget(replaceAll);
  column->addWidget(replaceRow_);
  // Hidden at start; replaceRowVisible reads isHidden, and ToggleReplaceRow flips it.
  replaceRow_->hide();

  // Typing searches at once through SearchTextChanged; Return in the box steps forward like the
  // ">" button.
  connect(search_, &QLineEdit::textChanged, this, [this] { SearchTextChanged(); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  connect(next, &QToolButton::clicked, this, [this] { FindNext(); });
  connect(previous, &QToolButton::clicked, this, [this] { FindPrevious(); });
  connect(close, &QToolButton::clicked, this, [this] { ClosePanel(); });
  connect(clear, &QToolButton::clicked, this, [this] { ClearSearch(); });
  connect(viewReplace_, &QToolButton::clicked, this, [this] { ToggleReplaceRow(); });
  connect(replaceNext, &QToolButton::clicked, this, [this] { ReplaceNext(); });
  connect(replaceAll, &QToolButton::clicked, this, [this] { ReplaceAll(); });
  connect(matchCase_, &QToolButton::toggled, this, [this](bool on) { session_.Options.MatchCase = on; });
  connect(wholeWord_, &QToolButton::toggled, this, [this](bool on) { session_.Options.WholeWord = on; });

  // The size is measured here while the replace row is hidden. baseHeight_ is therefore the
  // one-row height that ToggleReplaceRow adds the row's height to. The width starts at 420 until
  // the grip changes it.
  adjustSize();
  resize(420, sizeHint().height());
  baseHeight_ = height();
  hide();
}

// Creates an auto-raised tool button owned by the panel; the caller puts it into a layout.
QToolButton* TSearchPanel::AddButton(const QString& name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  return button;
}

// A null editor hides the panel. A new editor moves an already shown panel over it, so the panel
// does not stay over the previous tab.
void TSearchPanel::SetEditor(QsciScintilla* editor) {
  editor_ = editor;
  if (!editor_) {
    hide();
    return;
  }
  if (isVisible()) Place();
}

bool TSearchPanel::replaceRowVisible() const { return !replaceRow_->isHidden(); }

std::string TSearchPanel::SearchText() const { return search_->text().toStdString(); }

void TSearchPanel::OpenFind(const std::string& wordAtCaret) {
  if (!editor_) return;
  // The hook runs before session_.Open, so it still sees the caret where it was before Find moves
  // it.
  if (onBeforeFind) onBeforeFind();
  TScintillaText text(*editor_);
  std::string initial = session_.Open(text, wordAtCaret);
  if (initial.empty() && !text.HasSelection()) {
    // The editor's own word at the caret.
    const TTextPos caret = text.Caret();
    initial = editor_->wordAtLineIndex(caret.Line - 1, caret.Column - 1).toStdString();
  }
  show();
  Place();
  const QString value = QString::fromStdString(initial);
  if (search_->text() == value) {
    SearchTextChanged();  // the same text searches again from the new start
  } else {
    // setText emits textChanged only for a different text, which then runs SearchTextChanged.
    search_->setText(value);
  }
  // Selecting the whole text lets the next keystroke replace it.
  if (!value.isEmpty()) search_->selectAll();
  search_->setFocus();
  UpdateCounter();
}

// Maps the viewport's top-right corner into host coordinates, then offsets the panel 2 pixels left
// of and below that point. For example, with the corner at x = 800 and a width of 420, the panel's
// x becomes 378. raise keeps the panel above the editor widgets.
void TSearchPanel::Place() {
  if (!editor_) {
    hide();
    return;
  }
  QWidget* host = parentWidget();
  // Without a parent there is nothing to map into, so the panel stays where it is.
  if (!host) return;
  const QWidget* area = editor_->viewport();
  const QPoint topRight = area->mapTo(host, QPoint(area->width(), 0));
  move(topRight.x() - width() - 2, topRight.y() + 2);
  raise();
}

// Stores the flag that searchFailed reports and recolours only the search box's text.
void TSearchPanel::SetFailed(bool failed) {
  failed_ = failed;
  QPalette palette = search_->palette();
  palette.setColor(QPalette::Text, failed ? kNotFoundColour : QWidget::palette().color(QPalette::WindowText));
  search_->setPalette(palette);
}

void TSearchPanel::SearchTextChanged() {
  if (!editor_) return;
  TScintillaText text(*editor_);
  const TSearchSession::TOutcome outcome = session_.TextChanged(text, SearchText());
  // soUnchanged keeps the current colour; any other outcome marks the box as failed only for
  // soNotFound.
  if (outcome != TSearchSession::soUnchanged) SetFailed(outcome == TSearchSession::soNotFound);
  UpdateCounter();
}

void TSearchPanel::UpdateCounter() {
  if (editor_) {
    TScintillaText text(*editor_);
    session_.UpdateMatchCount(text, SearchText());
  } else {
    // With no editor, the count runs over an empty TTextBuffer with an empty search text.
    session_.UpdateMatchCount(TTextBuffer({}), std::string());
  }
  counter_->setText(QString::fromStdString(session_.MatchCountText()));
}

void TSearchPanel::FindNext() {
  if (!editor_) return;
  TScintillaText text(*editor_);
  // The box's current text goes with every step, so the session always searches for what is shown.
  session_.Next(text, SearchText());
  UpdateCounter();
}

void TSearchPanel::FindPrevious() {
  if (!editor_) return;
  TScintillaText text(*editor_);
  session_.Previous(text, SearchText());
  UpdateCounter();
}

void TSearchPanel::ReplaceNext() {
  if (!editor_) return;
  TScintillaText text(*editor_);
  session_.ReplaceNext(text, SearchText(), replace_->text().toStdString());
  UpdateCounter();
}

void TSearchPanel::ReplaceAll() {
  // With an empty box the method returns at once: it neither edits anything nor shows the count
  // message.
  if (!editor_ || search_->text().isEmpty()) return;
  // After the count's box, the replacement field again.
  const TFocusReturn focus([this] { return static_cast<QWidget*>(replace_); });
  TScintillaText text(*editor_);
  const int count = session_.ReplaceAll(text, SearchText(), replace_->text().toStdString());
  GetPrompter().message(MessageKind::Information, QStringLiteral("Replace"),
                        QString::fromStdString(TSearchSession::ReplaceAllMessage(count)));
  UpdateCounter();
}

void TSearchPanel::ClosePanel() {
  // Hides the panel and closes the session, then hands the keyboard back to the editor if there is
  // one.
  hide();
  session_.Close();
  if (editor_) editor_->setFocus();
}

void TSearchPanel::ClearSearch() {
  // clear emits textChanged, so SearchTextChanged runs with the now empty text.
  search_->clear();
  search_->setFocus();
}

void TSearchPanel::ToggleReplaceRow() {
  // The row is shown when it was hidden. The new height is baseHeight_ plus the row's hint height
  // plus the column's spacing; for example, 30 + 24 + 2 = 56.
  const bool show = replaceRow_->isHidden();
  replaceRow_->setVisible(show);
  viewReplace_->setText(show ? QStringLiteral("▲") : QStringLiteral("▼"));
  const int rowHeight = replaceRow_->sizeHint().height() + layout()->spacing();
  resize(width(), show ? baseHeight_ + rowHeight : baseHeight_);
}

// Events for anything other than the grip go to QFrame. A left-button press starts a drag, and the
// move and release events are then consumed. Global coordinates are used because the grip moves
// with the panel, so local coordinates would shift under the cursor.
bool TSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grip_) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      gripDragging_ = true;
      gripLastCursor_ = mouse->globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A move without a prior left press, or with the left button up, is passed on to QFrame.
      if (!gripDragging_ || !(mouse->buttons() & Qt::LeftButton)) break;
      const QPoint cursor = mouse->globalPosition().toPoint();
      const int dx = cursor.x() - gripLastCursor_.x();
      if (dx != 0) {
        // Dragging left widens the panel; its right edge stays.
        setGeometry(x() + dx, y(), width() - dx, height());
        gripLastCursor_ = cursor;
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Any button's release ends the drag.
      gripDragging_ = false;
      return true;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}
