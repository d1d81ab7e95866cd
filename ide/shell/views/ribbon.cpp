/*
 * Builds a tab bar whose pages are rows of captioned panes holding large text-under-icon buttons,
 * added strictly in order: addTab starts a page and makes its row current, addPane opens a pane on
 * that row, and addButton, addMenuButton and addSeparator fill the last pane. Each button is also
 * recorded under its command name so button() can find it later.
 */
#include "ide/shell/views/ribbon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/icons/icons.h"

namespace {

constexpr int kIconSize = 32;

}  // namespace

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("MainMenu"));
  setDocumentMode(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setStyleSheet(QStringLiteral(
      "QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 2px; }"
      "QToolButton:hover { background: #3A3D41; border-color: #4A4D52; }"
      "QToolButton:checked { background: #2F65CA; border-color: #4F85EA; }"
      "QLabel#PaneCaption { color: #9AA0A6; font-size: 11px; }"));
}

void Ribbon::addTab(const QString& caption) {
  auto* page = new QWidget;
  // The page's row starts with only a trailing stretch, and panes are inserted before it so they
  // stay packed to the left; paneRow_ is reset, so each new tab needs an addPane before any
  // button.
  tabRow_ = new QHBoxLayout(page);
  tabRow_->setContentsMargins(6, 4, 6, 2);
  tabRow_->setSpacing(6);
  tabRow_->addStretch();
  paneRow_ = nullptr;
  QTabWidget::addTab(page, caption);
}

void Ribbon::addPane(const QString& caption) {
  auto* pane = new QFrame;
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(4, 0, 4, 0);
  column->setSpacing(0);
  paneRow_ = new QHBoxLayout;
  paneRow_->setSpacing(2);
  column->addLayout(paneRow_);
  auto* label = new QLabel(caption);
  label->setObjectName(QStringLiteral("PaneCaption"));
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  // Panes stand side by side; a thin line parts them.
  if (tabRow_->count() > 1) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #4A4D52;"));
    tabRow_->insertWidget(tabRow_->count() - 1, line);
  }
  tabRow_->insertWidget(tabRow_->count() - 1, pane);
}

void Ribbon::addSeparator() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setStyleSheet(QStringLiteral("color: #4A4D52;"));
  paneRow_->addWidget(line);
}

QToolButton* Ribbon::addButton(const QString& command, const QString& caption, const QString& iconName) {
  auto* button = new QToolButton;
  button->setObjectName(command);
  button->setText(caption);
  button->setIcon(ZorvIcon(iconName));
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setMinimumWidth(58);
  paneRow_->addWidget(button);
  // A repeated command name replaces the earlier map entry; the earlier button stays on the ribbon
  // but button() no longer finds it.
  buttons_[command] = button;
  return button;
}

QToolButton* Ribbon::addMenuButton(const QString& command, const QString& caption, const QString& iconName, QMenu* menu) {
  QToolButton* button = addButton(command, caption, iconName);
  button->setMenu(menu);
  // MenuButtonPopup gives the button a separate arrow for the menu while its main part still
  // clicks; the wider minimum leaves room for that arrow.
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setMinimumWidth(68);
  return button;
}

QToolButton* Ribbon::button(const QString& command) const {
  auto found = buttons_.find(command);
  // Unknown command names give nullptr.
  return found == buttons_.end() ? nullptr : found->second;
}
