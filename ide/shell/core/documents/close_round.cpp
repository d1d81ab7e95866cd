/*
 * Carries out the close round: AskDocument and AskWindow queue items, and Run passes each to
 * AskAbout in order until one refuses. A window item only calls its callback. A document item
 * reveals the document, fills in the question, asks through the prompter and, on Yes, runs Save
 * under RunGuarded, reporting a failure with the editor's texts. FillDocumentText does the {key}
 * replacement for both questions and error texts.
 */
#include "ide/shell/core/documents/close_round.h"

#include <algorithm>

#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/prompter.h"

namespace {

// A null prompter falls back to the global one.
Prompter& Use(Prompter* prompter) { return prompter != nullptr ? *prompter : GetPrompter(); }

}  // namespace

QString FillDocumentText(const QString& format, std::initializer_list<std::pair<const char*, QString>> values) {
  QString text;
  text.reserve(format.size());
  qsizetype at = 0;
  while (at < format.size()) {
    const qsizetype open = format.indexOf(QLatin1Char('{'), at);
    if (open < 0) break;
    const qsizetype close = format.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0) break;
    text += QStringView(format).mid(at, open - at);
    const QStringView key = QStringView(format).mid(open + 1, close - open - 1);
    const auto* value = std::find_if(values.begin(), values.end(),
                                     [key](const auto& entry) { return key == QLatin1String(entry.first); });
    text += value != values.end() ? QStringView(value->second) : QStringView(format).mid(open, close - open + 1);
    at = close + 1;
  }
  text += QStringView(format).mid(at);
  return text;
}

void ReportSaveFailure(const TCloseTexts& texts, const QString& name, const QString& path, const QString& error,
                       Prompter* prompter) {
  // An empty SaveFailed means the editor reported the failure itself; an empty error means the
  // save was cancelled.
  if (texts.SaveFailed.isEmpty() || error.isEmpty()) return;
  Use(prompter).message(MessageKind::Error, texts.SaveFailedCaption,
                        FillDocumentText(texts.SaveFailed, {{"name", name}, {"path", path}, {"error", error}}));
}

TCloseRound::TCloseRound(Prompter* prompter) : prompter_(prompter) {}

TCloseRound& TCloseRound::AskDocument(const TCloseTexts& texts, TUnsavedDocument document) {
  items_.push_back(Item{texts, std::move(document), {}});
  return *this;
}

TCloseRound& TCloseRound::AskWindow(std::function<bool()> ask) {
  items_.push_back(Item{{}, {}, std::move(ask)});
  return *this;
}

bool TCloseRound::Run() {
  for (Item& item : items_) {
    if (!AskAbout(item)) return false;
  }
  return true;
}

bool TCloseRound::AskAbout(Item& item) {
  // Only items added with AskWindow have a window callback.
  if (item.window) return item.window();
  const TCloseTexts& texts = item.texts;
  TUnsavedDocument& document = item.document;
  if (document.Reveal) document.Reveal();
  Prompter& prompter = Use(prompter_);
  const QString question = FillDocumentText(texts.Question, {{"name", document.Name}, {"path", document.Path}});
  PromptAnswer answer = PromptAnswer::Cancel;
  // confirm gives only Yes or No, so a YesNo round cannot cancel here.
  if (texts.Buttons == TCloseButtons::YesNo) {
    answer = prompter.confirm(texts.Caption, question) ? PromptAnswer::Yes : PromptAnswer::No;
  } else {
    answer = prompter.askYesNoCancel(texts.Caption, question);
  }
  switch (answer) {
    case PromptAnswer::Yes:
    case PromptAnswer::Ok:
      break;
    case PromptAnswer::No:
      if (document.Discard) document.Discard();
      return true;
    case PromptAnswer::Cancel:
      return false;
  }
  // A Yes without a Save callback counts as a refusal.
  if (!document.Save) return false;
  QString error;
  bool saved = false;
  // An exception from the editor's save is that save's failure.
  const bool returned = RunGuarded([&] { saved = document.Save(error); }, [&error](const QString& text) { error = text; });
  if (returned && saved) return true;
  // Uses the prompter that asked the question.
  ReportSaveFailure(texts, document.Name, document.Path, error, &prompter);
  return false;
}
