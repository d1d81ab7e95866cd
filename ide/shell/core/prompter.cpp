/*
 * Holds the prompter pointer for the whole process and two prompters. GetPrompter returns whatever
 * SetPrompter installed and falls back to a static DecliningPrompter, so callers never check for
 * null. DecliningPrompter writes each prompt to standard error and returns the negative answer.
 * ScriptedPrompter takes queued text answers in order through take, records every prompt, and
 * turns each answer into the type its prompt returns.
 */
#include "ide/shell/core/prompter.h"

#include <QColor>

#include <cstdio>

namespace {

DecliningPrompter g_decliningPrompter;
// Starts at the declining prompter, so a prompt shown before any install is declined.
Prompter* g_prompter = &g_decliningPrompter;

void printDeclined(const QString& caption, const QString& text) {
  // For file and folder dialogs the text printed is the starting folder.
  std::fprintf(stderr, "[prompt declined] %s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
}

}  // namespace

Prompter& GetPrompter() { return *g_prompter; }

void SetPrompter(Prompter* prompter) { g_prompter = prompter != nullptr ? prompter : &g_decliningPrompter; }

void ShowError(const QString& caption, const QString& text) { GetPrompter().message(MessageKind::Error, caption, text); }

void DecliningPrompter::message(MessageKind, const QString& caption, const QString& text) {
  printDeclined(caption, text);
}

bool DecliningPrompter::confirm(const QString& caption, const QString& text) {
  printDeclined(caption, text);
  return false;
}

PromptAnswer DecliningPrompter::askYesNoCancel(const QString& caption, const QString& text) {
  printDeclined(caption, text);
  return PromptAnswer::Cancel;
}

std::optional<QString> DecliningPrompter::inputText(const QString& caption, const QString& label, const QString&) {
  printDeclined(caption, label);
  return std::nullopt;
}

QString DecliningPrompter::openFile(const QString& caption, const QString& folder, const QString&) {
  printDeclined(caption, folder);
  return QString();
}

QStringList DecliningPrompter::openFiles(const QString& caption, const QString& folder, const QString&) {
  printDeclined(caption, folder);
  return QStringList();
}

QString DecliningPrompter::saveFile(const QString& caption, const QString& folder, const QString&) {
  printDeclined(caption, folder);
  return QString();
}

QString DecliningPrompter::chooseFolder(const QString& caption, const QString& folder) {
  printDeclined(caption, folder);
  return QString();
}

std::optional<QRgb> DecliningPrompter::chooseColor(const QString& caption, QRgb) {
  printDeclined(caption, QString());
  return std::nullopt;
}

std::optional<FontChoice> DecliningPrompter::chooseFont(const QString& caption, const FontChoice&) {
  printDeclined(caption, QString());
  return std::nullopt;
}

QStringList ScriptedPrompter::texts() const {
  QStringList result;
  for (const Prompt& prompt : prompts_) result << prompt.text;
  return result;
}

int ScriptedPrompter::unansweredCount() const {
  int count = 0;
  for (const Prompt& prompt : prompts_) {
    // Message boxes never take an answer, so they never count as unanswered.
    if (!prompt.answered && prompt.kind != Kind::Message) ++count;
  }
  return count;
}

void ScriptedPrompter::clear() {
  answers_.clear();
  prompts_.clear();
}

std::optional<QString> ScriptedPrompter::take(Kind kind, const QString& caption, const QString& text) {
  Prompt prompt{kind, MessageKind::Information, caption, text, false};
  std::optional<QString> answer;
  // With the queue empty, the prompt is recorded as unanswered and the caller maps the missing
  // answer to its declining result. A queued answer is used whatever kind of prompt comes next:
  // answerYes followed by inputText returns "yes".
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
    prompt.answered = true;
  }
  prompts_.push_back(prompt);
  return answer;
}

void ScriptedPrompter::message(MessageKind kind, const QString& caption, const QString& text) {
  // Messages skip take, so they never use up a queued answer.
  prompts_.push_back(Prompt{Kind::Message, kind, caption, text, true});
}

bool ScriptedPrompter::confirm(const QString& caption, const QString& text) {
  std::optional<QString> answer = take(Kind::Confirm, caption, text);
  // Only "yes" confirms; "no", "cancel" or any other text gives false.
  return answer && *answer == QStringLiteral("yes");
}

PromptAnswer ScriptedPrompter::askYesNoCancel(const QString& caption, const QString& text) {
  std::optional<QString> answer = take(Kind::YesNoCancel, caption, text);
  if (!answer) return PromptAnswer::Cancel;
  if (*answer == QStringLiteral("yes")) return PromptAnswer::Yes;
  if (*answer == QStringLiteral("no")) return PromptAnswer::No;
  // Any text other than "yes" or "no" gives Cancel.
  return PromptAnswer::Cancel;
}

std::optional<QString> ScriptedPrompter::inputText(const QString& caption, const QString& label, const QString&) {
  std::optional<QString> answer = take(Kind::Input, caption, label);
  // "cancel" stands for a cancelled box; any other queued text, even "yes", is returned as the
  // input.
  if (answer && *answer == QStringLiteral("cancel")) return std::nullopt;
  return answer;
}

QString ScriptedPrompter::openFile(const QString& caption, const QString& folder, const QString&) {
  return take(Kind::OpenFile, caption, folder).value_or(QString());
}

QStringList ScriptedPrompter::openFiles(const QString& caption, const QString& folder, const QString&) {
  std::optional<QString> answer = take(Kind::OpenFiles, caption, folder);
  // Empty text gives no files; "a\nb" gives two paths.
  if (!answer || answer->isEmpty()) return QStringList();
  return answer->split(QLatin1Char('\n'));
}

QString ScriptedPrompter::saveFile(const QString& caption, const QString& folder, const QString&) {
  return take(Kind::SaveFile, caption, folder).value_or(QString());
}

QString ScriptedPrompter::chooseFolder(const QString& caption, const QString& folder) {
  return take(Kind::Folder, caption, folder).value_or(QString());
}

std::optional<QRgb> ScriptedPrompter::chooseColor(const QString& caption, QRgb initial) {
  // The recorded text is the starting colour, so 0xFF3366 is recorded as "#FF3366".
  std::optional<QString> answer = take(Kind::Color, caption, QColor::fromRgb(initial).name().toUpper());
  // Only "#RRGGBB" answers; "cancel" or any other text declines.
  if (!answer || answer->size() != 7 || !answer->startsWith(QLatin1Char('#'))) return std::nullopt;
  const QColor colour = QColor::fromString(*answer);
  if (!colour.isValid()) return std::nullopt;
  return colour.rgb();
}

std::optional<FontChoice> ScriptedPrompter::chooseFont(const QString& caption, const FontChoice& initial) {
  std::optional<QString> answer =
      take(Kind::Font, caption, initial.family + QLatin1Char(',') + QString::number(initial.pointSize));
  // Only "family,size" with a positive size; anything else declines.
  if (!answer) return std::nullopt;
  const qsizetype comma = answer->lastIndexOf(QLatin1Char(','));
  bool isNumber = false;
  // The last comma splits the text, so a family that holds commas keeps them: "Fira, Mono,12"
  // gives family "Fira, Mono" and size 12. A comma at index 0, meaning an empty family, declines.
  const int size = comma > 0 ? answer->mid(comma + 1).toInt(&isNumber) : 0;
  if (!isNumber || size <= 0) return std::nullopt;
  return FontChoice{answer->left(comma), size};
}
