// Every message box, question, input box and file dialog of the IDE goes
// through one Prompter, so that a test can answer them. The views install the
// widget prompter at start; until then (and in headless tools) a prompter that
// declines everything is in place.
#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

enum class MessageKind { Information, Warning, Error };

// The button a question was closed with.
enum class PromptAnswer { Ok, Yes, No, Cancel };

// A font as the IDE keeps it: a family and a size in points.
struct FontChoice {
  QString family;
  int pointSize = 0;
  bool operator==(const FontChoice&) const = default;
};

class Prompter {
 public:
  virtual ~Prompter() = default;

  // A box with one OK button: a notice, a refusal (Warning) or a failure (Error).
  virtual void message(MessageKind kind, const QString& caption, const QString& text) = 0;
  // A Yes/No confirmation; true for Yes.
  virtual bool confirm(const QString& caption, const QString& text) = 0;
  // Yes, No or Cancel.
  virtual PromptAnswer askYesNoCancel(const QString& caption, const QString& text) = 0;
  // A one-line input box; nothing when cancelled.
  virtual std::optional<QString> inputText(const QString& caption, const QString& label,
                                           const QString& initial) = 0;
  // File dialogs; an empty result when cancelled. Filters use Qt's form
  // "Project files (*.zpr);;All files (*)".
  virtual QString openFile(const QString& caption, const QString& folder, const QString& filter) = 0;
  virtual QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) = 0;
  virtual QString saveFile(const QString& caption, const QString& folder, const QString& filter) = 0;
  virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;
  // A colour dialog starting at initial; the chosen colour (opaque), nothing
  // when cancelled.
  virtual std::optional<QRgb> chooseColor(const QString& caption, QRgb initial) = 0;
  // A font dialog (fixed-pitch fonts) starting at initial; nothing when cancelled.
  virtual std::optional<FontChoice> chooseFont(const QString& caption, const FontChoice& initial) = 0;
};

// The prompter in use; never null.
Prompter& GetPrompter();
// Installs a prompter (not owned); nullptr restores the declining one.
void SetPrompter(Prompter* prompter);
// An error box with the caption through the prompter in use.
void ShowError(const QString& caption, const QString& text);

// Answers every prompt with No, Cancel or nothing, and writes the text to the
// standard error, so that nothing waits for a person.
class DecliningPrompter : public Prompter {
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

// For tests: answers come from a queue filled beforehand, and every prompt is
// recorded. A prompt with no queued answer is recorded as unanswered and gets
// the declining answer.
class ScriptedPrompter : public Prompter {
 public:
  enum class Kind { Message, Confirm, YesNoCancel, Input, OpenFile, OpenFiles, SaveFile, Folder, Color, Font };

  struct Prompt {
    Kind kind;
    MessageKind messageKind = MessageKind::Information;  // Message only
    QString caption;
    QString text;  // message, question, input label, dialog folder, initial colour or font
    bool answered = false;
  };

  // Queued answers, taken in order by whatever prompt comes next. A message
  // box takes no answer.
  void answerYes() { answers_.push_back(QStringLiteral("yes")); }
  void answerNo() { answers_.push_back(QStringLiteral("no")); }
  void answerCancel() { answers_.push_back(QStringLiteral("cancel")); }
  // Text for an input box, a path for a file or folder dialog (paths joined
  // with '\n' for openFiles), "#RRGGBB" for a colour dialog, "family,size"
  // for a font dialog.
  void answerText(const QString& text) { answers_.push_back(text); }

  const std::vector<Prompt>& prompts() const { return prompts_; }
  // Texts of every prompt so far, in order.
  QStringList texts() const;
  int unansweredCount() const;
  size_t pendingAnswers() const { return answers_.size(); }
  void clear();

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

 private:
  std::optional<QString> take(Kind kind, const QString& caption, const QString& text);

  std::deque<QString> answers_;
  std::vector<Prompt> prompts_;
};

// Installs a prompter for the lifetime of a scope (tests).
class ScopedPrompter {
 public:
  explicit ScopedPrompter(Prompter* prompter) { SetPrompter(prompter); }
  ~ScopedPrompter() { SetPrompter(nullptr); }
  ScopedPrompter(const ScopedPrompter&) = delete;
  ScopedPrompter& operator=(const ScopedPrompter&) = delete;
};
