/*
 * Places the two hint windows of the code editor. The call hint tokenizes the caret line, finds
 * the call around the caret, resolves its callee and shows the signature above the callee name's
 * cell. The hover hint resolves a word at a text position and shows its description above a given
 * screen point. Both windows are placed through TopAbove. The call controller owns its form from
 * construction, while the hover controller creates its form only when the first hover resolves.
 */
#include "ide/language/editor/code_hints.h"

#include <Qsci/qsciscintilla.h>

#include <QScreen>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/editor/hint_form.h"
#include "ide/language/editor/scintilla_text.h"

namespace {

using Base = QsciScintillaBase;

// The top of a window whose bottom is `gap` pixels above `anchor`; below the
// line (`lineHeight` high) when the screen has no room above.
int TopAbove(const QWidget& window, QPoint anchor, int gap, int lineHeight) {
  // For example, an anchor at y 500, a window 60 pixels high and a gap of 8 give a top of 432.
  const int above = anchor.y() - window.height() - gap;
  const QScreen* screen = window.screen();
  // With no screen, the position above is kept unchecked. Otherwise an anchor at y 40 gives -28
  // above a screen top of 0, so the window moves below, to 40 + lineHeight + gap.
  if (screen && above < screen->availableGeometry().top()) return anchor.y() + lineHeight + gap;
  return above;
}

}  // namespace

TCodeHintController::TCodeHintController(TCodeProject* project) : resolver_(project), form_(std::make_unique<TFormHint>()) {
  // Escape in the hint hands the focus back to the editor of the last shown hint. editor_ is a
  // QPointer, so it is null once that tab is closed.
  form_->onEscape = [this] {
    if (editor_) editor_->setFocus();
  };
}

TCodeHintController::~TCodeHintController() = default;

void TCodeHintController::ShowCallHint(QsciScintilla* editor, TCodeFile* file) {
  if (!editor) return;
  TScintillaText text(*editor);
  const TTextPos caret = text.Caret();
  // A caret outside the text returns at once and leaves any shown hint as it is.
  if (caret.Line < 1 || caret.Line > text.LineCount()) return;
  const std::vector<TToken> tokens = TokenizeForHint(text.LineText(caret.Line));
  const TCallHintContext context = FindCallContext(tokens, caret.Column);
  // The callee is resolved only when a call context was found. No context or a failed resolve
  // hides the hint.
  TSymbolNode* callee = context.Found ? resolver_.ResolveCallee(context, file, {caret.Column, caret.Line}) : nullptr;
  if (!callee) {
    HideHint();
    return;
  }
  // editor_ is set only once a callee is found, so ShowSignature reads the line height from this
  // editor.
  editor_ = editor;
  form_->SetOwnerWindow(editor->window());
  // The anchor is the start of the callee's name, not the caret, so the window's left edge stays
  // at the name while the arguments are typed.
  const long offset = text.Offset({caret.Line, context.NameColumn});
  // These give the cell's top-left in viewport pixels, which is then mapped to screen coordinates.
  const QPoint cell(static_cast<int>(editor->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, offset)),
                    static_cast<int>(editor->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, offset)));
  ShowSignature(callee, context.ParamIndex, editor->viewport()->mapToGlobal(cell));
}

void TCodeHintController::ShowSignature(TSymbolNode* callee, int paramIndex, QPoint anchor) {
  form_->SetText(BuildSignatureHint(callee, paramIndex));
  // A one-line hint is sized to its text and a longer one line by line; 10 pixels of width are
  // added after either.
  if (form_->LineCount() <= 1)
    form_->FitToText();
  else
    form_->FitToLines();
  form_->resize(form_->width() + 10, form_->height());
  // The line height matters only when the window drops below the line.
  const int lineHeight =
      editor_ ? static_cast<int>(editor_->SendScintilla(Base::SCI_TEXTHEIGHT, 0UL)) : form_->height();
  form_->ShowAt({anchor.x(), TopAbove(*form_, anchor, 8, lineHeight)});
}

void TCodeHintController::HideHint() {
  if (form_->isVisible()) form_->hide();
}

bool TCodeHintController::IsHintVisible() const { return form_->isVisible(); }

TModuleHoverController::TModuleHoverController(TCodeProject* project) : resolver_(project) {}

TModuleHoverController::~TModuleHoverController() = default;

void TModuleHoverController::ShowHover(const std::string& word, TTextPosition pos, QPoint screenPoint,
                                       const TTextLines& editor, TCodeFile* file) {
  if (word.empty()) {
    HideHover();
    return;
  }
  // The window hides on its own too (its editor's window moved): then it fills again.
  if (word == lastWord_ && pos == lastPos_ && IsHoverVisible()) return;
  lastWord_ = word;
  lastPos_ = pos;
  TSymbolNode* declaration = nullptr;
  std::string qualifier;
  // Every failure hides the hint, and HideHover clears lastWord_, so the same word is tried again
  // next time.
  if (!file || !file->Code().AST || !resolver_.Resolve(word, pos, editor, file, declaration, qualifier) ||
      !declaration) {
    HideHover();
    return;
  }
  if (!form_) form_ = std::make_unique<TFormHint>();
  // The editor is only known as TTextLines; the owner window is set only when it is also a
  // QWidget.
  if (const auto* widget = dynamic_cast<const QWidget*>(&editor)) form_->SetOwnerWindow(widget->window());
  form_->SetText(resolver_.Describe(declaration, qualifier, file, pos));
  form_->FitToLines();
  // With no Scintilla at hand, the line height comes from the hint's own font, and the gap is 4
  // pixels.
  const int lineHeight = form_->fontMetrics().height();
  form_->ShowAt({screenPoint.x(), TopAbove(*form_, screenPoint, 4, lineHeight)});
}

void TModuleHoverController::HideHover() {
  lastWord_.clear();
  if (form_ && form_->isVisible()) form_->hide();
}

bool TModuleHoverController::IsHoverVisible() const { return form_ && form_->isVisible(); }
