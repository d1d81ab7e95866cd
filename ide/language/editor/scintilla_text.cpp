/*
 * Presents a QsciScintilla's text through 1-based line and column positions, where a column counts
 * bytes from the line's start. Every position is turned into a document offset by Offset, which
 * clamps it into the text, and PosAt converts an offset back. Replace, Insert, SetCaret and Select
 * all end with a collapsed or set selection. After Replace or Insert, the caret sits just after
 * the new text. Only Insert converts line breaks to the editor's end-of-line mode.
 */
#include "ide/language/editor/scintilla_text.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

using Base = QsciScintillaBase;

// The editor's line break for inserted text.
std::string EditorLineBreak(const QsciScintilla& editor) {
  // Unix mode and any other mode fall to "\n".
  switch (editor.eolMode()) {
    case QsciScintilla::EolWindows: return "\r\n";
    case QsciScintilla::EolMac: return "\r";
    default: return "\n";
  }
}

// Each "\r\n", lone "\r" and lone "\n" becomes one lineBreak. With "\n", the text "a\r\nb\rc"
// becomes "a\nb\nc".
std::string WithLineBreak(const std::string& text, const std::string& lineBreak) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Skips the "\n" of a "\r\n" pair, so the pair yields one break rather than two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      result += lineBreak;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

int TScintillaText::LineCount() const { return static_cast<int>(editor_.SendScintilla(Base::SCI_GETLINECOUNT)); }

std::string TScintillaText::LineText(int line) const {
  // A line outside 1..LineCount gives an empty string rather than a Scintilla query.
  if (line < 1 || line > LineCount()) return std::string();
  const long start = editor_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  // The line end stops before the line-break characters, so the text returned excludes them.
  const long end = editor_.SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
  if (end <= start) return std::string();
  QByteArray bytes = editor_.bytes(static_cast<int>(start), static_cast<int>(end));
  bytes.truncate(static_cast<int>(end - start));  // without the terminating NUL
  return bytes.toStdString();
}

long TScintillaText::Offset(TTextPos pos) const {
  // The line is clamped to 1..LineCount and the column to the line's start..end. For a 5-byte line
  // starting at offset 100, column 9 gives 108, clamped to 105; column 0 snaps to 100.
  const int line = std::clamp(pos.Line, 1, LineCount());
  const long start = editor_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  const long end = editor_.SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
  return std::clamp(start + pos.Column - 1, start, end);
}

TTextPos TScintillaText::PosAt(long offset) const {
  // Scintilla's line numbers are 0-based, hence the +1 on both the line and the column.
  const long line = editor_.SendScintilla(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(offset, 0L)));
  const long start = editor_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  return {static_cast<int>(line) + 1, static_cast<int>(offset - start) + 1};
}

TTextPos TScintillaText::Caret() const { return PosAt(editor_.SendScintilla(Base::SCI_GETCURRENTPOS)); }

bool TScintillaText::HasSelection() const {
  // Equal start and end mean an empty selection, which is just the caret.
  return editor_.SendScintilla(Base::SCI_GETSELECTIONSTART) != editor_.SendScintilla(Base::SCI_GETSELECTIONEND);
}

TTextMatch TScintillaText::Selection() const {
  return {PosAt(editor_.SendScintilla(Base::SCI_GETSELECTIONSTART)),
          PosAt(editor_.SendScintilla(Base::SCI_GETSELECTIONEND))};
}

void TScintillaText::SetCaret(TTextPos caret) {
  const long offset = Offset(caret);
  // The same anchor and caret offset collapse any selection at the caret.
  editor_.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(offset), offset);
}

void TScintillaText::Select(TTextPos start, TTextPos end) {
  editor_.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(Offset(start)), Offset(end));
}

void TScintillaText::Replace(TTextPos start, TTextPos end, const std::string& text) {
  const long from = Offset(start);
  const long to = Offset(end);
  editor_.SendScintilla(Base::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
  editor_.SendScintilla(Base::SCI_SETTARGETEND, static_cast<unsigned long>(to));
  // The text goes in exactly as given, with its length passed explicitly and no line-break
  // conversion, unlike Insert.
  editor_.SendScintilla(Base::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.c_str());
  const long after = from + static_cast<long>(text.size());
  editor_.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(after), after);
}

void TScintillaText::Insert(TTextPos at, const std::string& text) {
  const std::string converted = WithLineBreak(text, EditorLineBreak(editor_));
  const long offset = Offset(at);
  // SCI_INSERTTEXT reads a NUL-terminated string, and the caret afterwards is placed by the
  // converted text's byte length.
  editor_.SendScintilla(Base::SCI_INSERTTEXT, static_cast<uintptr_t>(offset), converted.c_str());
  const long after = offset + static_cast<long>(converted.size());
  editor_.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(after), after);
}

// Edits made between this call and EndUndoGroup undo as one step, so the two calls must be paired.
void TScintillaText::BeginUndoGroup() { editor_.SendScintilla(Base::SCI_BEGINUNDOACTION); }

void TScintillaText::EndUndoGroup() { editor_.SendScintilla(Base::SCI_ENDUNDOACTION); }
