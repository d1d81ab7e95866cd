/*
 * Implements each prompt with a static Qt dialog parented to the application's active window. When
 * no window of the application is active, that parent is null and the dialog has no parent. A
 * cancelled dialog comes back as nullopt, Cancel or an empty string, depending on the call.
 */
#include "ide/shell/views/widget_prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QWidget* owner() { return QApplication::activeWindow(); }

}  // namespace

// Each message kind selects the matching Qt box: information, warning or critical.
void WidgetPrompter::message(MessageKind kind, const QString& caption, const QString& text) {
  switch (kind) {
    case MessageKind::Information:
      QMessageBox::information(owner(), caption, text);
      break;
    case MessageKind::Warning:
      QMessageBox::warning(owner(), caption, text);
      break;
    case MessageKind::Error:
      QMessageBox::critical(owner(), caption, text);
      break;
  }
}

bool WidgetPrompter::confirm(const QString& caption, const QString& text) {
  // No is the default button, and any answer but Yes counts as false.
  return QMessageBox::question(owner(), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

PromptAnswer WidgetPrompter::askYesNoCancel(const QString& caption, const QString& text) {
  // Cancel is the default, and any result other than Yes or No maps to Cancel.
  switch (QMessageBox::question(owner(), caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return PromptAnswer::Yes;
    case QMessageBox::No:
      return PromptAnswer::No;
    default:
      return PromptAnswer::Cancel;
  }
}

std::optional<QString> WidgetPrompter::inputText(const QString& caption, const QString& label, const QString& initial) {
  bool accepted = false;
  QString text = QInputDialog::getText(owner(), caption, label, QLineEdit::Normal, initial, &accepted);
  // A rejected dialog gives nullopt; an accepted empty entry gives an empty string.
  if (!accepted) return std::nullopt;
  return text;
}

QString WidgetPrompter::openFile(const QString& caption, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(owner(), caption, folder, filter);
}

QStringList WidgetPrompter::openFiles(const QString& caption, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileNames(owner(), caption, folder, filter);
}

QString WidgetPrompter::saveFile(const QString& caption, const QString& folder, const QString& filter) {
  return QFileDialog::getSaveFileName(owner(), caption, folder, filter);
}

QString WidgetPrompter::chooseFolder(const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(owner(), caption, folder);
}

std::optional<QRgb> WidgetPrompter::chooseColor(const QString& caption, QRgb initial) {
  const QColor colour = QColorDialog::getColor(QColor::fromRgb(initial), owner(), caption);
  // QColorDialog returns an invalid colour when it is cancelled.
  if (!colour.isValid()) return std::nullopt;
  return colour.rgb();
}

std::optional<FontChoice> WidgetPrompter::chooseFont(const QString& caption, const FontChoice& initial) {
  bool chosen = false;
  // The dialog offers monospaced fonts only.
  const QFont font = QFontDialog::getFont(&chosen, QFont(initial.family, initial.pointSize), owner(), caption,
                                          QFontDialog::MonospacedFonts);
  if (!chosen) return std::nullopt;
  // A font sized in pixels reports point size -1, and then the initial point size is kept; e.g. an
  // initial size of 10 and a pixel-sized pick give size 10.
  return FontChoice{font.family(), font.pointSize() > 0 ? font.pointSize() : initial.pointSize};
}
