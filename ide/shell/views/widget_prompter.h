// The Prompter of the running IDE: Qt message boxes, input boxes and file
// dialogs, each modal to the active window.
#pragma once

#include "ide/shell/core/prompter.h"

// Answers the Prompter calls with Qt dialogs: message boxes for messages and questions, an input
// box for text, file dialogs for files and folders, and the colour and font dialogs. Each
// cancelled dialog comes back as the interface's empty, Cancel or nullopt answer.
class WidgetPrompter : public Prompter {
 public:
  void message(MessageKind kind, const QString& caption, const QString& text) override;
  bool confirm(const QString& caption, const QString& text) override;
  PromptAnswer askYesNoCancel(const QString& caption, const QString& text) override;
  std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;
  QString openFile(const QString& caption, const QString& folder, const QString& filter) override;
  QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) override;
  QString saveFile(const QString& caption, const QString& folder, const QString& filter) override;
  QString chooseFolder(const QString& caption, const QString& folder) override;
  std::optional<QRgb> chooseColor(const QString& caption, QRgb initial) override;
  std::optional<FontChoice> chooseFont(const QString& caption, const FontChoice& initial) override;
};
