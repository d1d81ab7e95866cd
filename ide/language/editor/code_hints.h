// The two hint controllers of the code editor window, each with its own hint
// window: the call-signature hint (the callee's overloads above the caret
// line while the caret is inside a call's arguments, the current parameter
// highlighted) and the hover hint (the declaration of the word under the
// mouse, above the word). The language services resolve and write the text;
// these place and show it. Neither window ever takes the focus.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QPoint>
#include <QPointer>

#include <memory>
#include <string>

#include "ide/language/core/features/call_hint.h"
#include "ide/language/core/features/hover.h"
#include "ide/language/core/syntax/text_lines.h"

class TCodeFile;
class TCodeProject;
class TFormHint;

class TCodeHintController {
 public:
  // `project` may be null (then only the file and the built-in documentation).
  explicit TCodeHintController(TCodeProject* project);
  ~TCodeHintController();

  // Shows, refreshes or hides the hint for the caret of `editor`, whose text
  // is `file` (the call-hint timer of the active tab).
  void ShowCallHint(QsciScintilla* editor, TCodeFile* file);
  // Hides the window when it is shown (Escape in the editor).
  void HideHint();
  bool IsHintVisible() const;

  TFormHint& HintForm() { return *form_; }

 private:
  void ShowSignature(TSymbolNode* callee, int paramIndex, QPoint anchor);

  TCallHintResolver resolver_;
  std::unique_ptr<TFormHint> form_;
  QPointer<QsciScintilla> editor_;  // of the hint shown; tabs close
};

class TModuleHoverController {
 public:
  explicit TModuleHoverController(TCodeProject* project);
  ~TModuleHoverController();

  // The mouse rests on `word` (a name or a dotted chain) at `pos` of `editor`'s
  // text (`file`); `screenPoint` is the top-left corner of that character
  // cell on the screen. Shows its declaration above the word, or hides.
  // The same word at the same place again keeps what is shown.
  void ShowHover(const std::string& word, TTextPosition pos, QPoint screenPoint, const TTextLines& editor,
                 TCodeFile* file);
  void HideHover();
  bool IsHoverVisible() const;

  // Null until the first hover was shown.
  TFormHint* HintForm() const { return form_.get(); }
  const std::string& LastWord() const { return lastWord_; }

 private:
  THoverResolver resolver_;
  std::unique_ptr<TFormHint> form_;
  std::string lastWord_;
  TTextPosition lastPos_{0, 0};
};
