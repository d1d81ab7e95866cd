/*
 * A QScintilla custom lexer that colours and folds text by running the highlighter's line scanner
 * over each line QScintilla asks to have styled. Style numbers are indices into
 * HighlightAttributes, so the name, colours and boldness are looked up per attribute, with fixed
 * text and paper colours for attributes that set none. styleText resumes the scanner from the
 * packed range stored as the previous line's Scintilla line state, plus the fold level kept in
 * endLevels_. For each line it then writes the styles run by run, stores the new end state and
 * sets the fold level and header flag.
 */
#include "ide/language/editor/zorv_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ide/language/core/editing/highlighter.h"

namespace {

constexpr uint32_t kTextColour = 0xE8E8E8;
constexpr uint32_t kPaperColour = 0x211E21;

// Null for style numbers outside the attribute table; callers then use an empty name, the fixed
// colours and no bold.
const THighlightAttribute* AttributeOf(int style) {
  const auto& attributes = HighlightAttributes();
  return style >= 0 && style < static_cast<int>(attributes.size()) ? &attributes[style] : nullptr;
}

long Call(QsciScintilla* editor, unsigned int message, long wParam = 0, long lParam = 0) {
  return editor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// The line's text without its break, since GETLINEENDPOSITION stops before the break. The buffer
// has one extra byte for the NUL that SCI_GETTEXTRANGE writes, and that byte is trimmed
// afterwards.
std::string LineText(QsciScintilla* editor, int line) {
  long start = Call(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  long end = Call(editor, QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
  std::string text(static_cast<size_t>(end - start) + 1, '\0');
  editor->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, text.data());
  text.resize(static_cast<size_t>(end - start));
  return text;
}

}  // namespace

TZorvLexer::TZorvLexer(QObject* parent) : QsciLexerCustom(parent), baseFont_(QStringLiteral("Courier New"), 10) {
  baseFont_.setStyleHint(QFont::Monospace);
  setDefaultColor(QColor::fromRgb(kTextColour));
  setDefaultPaper(QColor::fromRgb(kPaperColour));
}

QString TZorvLexer::description(int style) const {
  const THighlightAttribute* attribute = AttributeOf(style);
  return attribute != nullptr ? QString::fromLatin1(attribute->Name) : QString();
}

// Attributes whose foreground is kDefaultColour or kNoColour fall back to the lexer's fixed text
// colour.
QColor TZorvLexer::defaultColor(int style) const {
  const THighlightAttribute* attribute = AttributeOf(style);
  uint32_t colour = attribute != nullptr ? attribute->Foreground : kDefaultColour;
  return QColor::fromRgb(colour == kDefaultColour || colour == kNoColour ? kTextColour : colour);
}

QColor TZorvLexer::defaultPaper(int style) const {
  const THighlightAttribute* attribute = AttributeOf(style);
  uint32_t colour = attribute != nullptr ? attribute->Background : kNoColour;
  return QColor::fromRgb(colour == kDefaultColour || colour == kNoColour ? kPaperColour : colour);
}

QFont TZorvLexer::defaultFont(int style) const {
  QFont font = baseFont_;
  const THighlightAttribute* attribute = AttributeOf(style);
  font.setBold(attribute != nullptr && attribute->Bold);
  return font;
}

// Each style's font is set again so that bold attributes stay bold in the new face and size.
void TZorvLexer::SetBaseFont(const QFont& font) {
  baseFont_ = font;
  setDefaultFont(font);
  const int styles = static_cast<int>(HighlightAttributes().size());
  for (int style = 0; style < styles; ++style) setFont(defaultFont(style), style);
}


void TZorvLexer::styleText(int start, int end) {
  QsciScintilla* scintilla = editor();
  if (scintilla == nullptr) return;
  // Characters that no token covers, and tokens with a negative attribute, get the Identifier
  // style.
  const int plain = HighlightAttributeIndex("Identifier");
  // Styling works on whole lines: the range runs from the start of the line holding start to the
  // end of the line holding end.
  int first = static_cast<int>(Call(scintilla, QsciScintillaBase::SCI_LINEFROMPOSITION, start));
  int last = static_cast<int>(Call(scintilla, QsciScintillaBase::SCI_LINEFROMPOSITION, end));
  TSynZORVColor scanner;
  scanner.ResetRange();
  if (first > 0) {
    // The state the line above ended with: its packed range and fold level.
    THighlightLineState state;
    state.Range = static_cast<uint32_t>(Call(scintilla, QsciScintillaBase::SCI_GETLINESTATE, first - 1));
    state.FoldLevel = first - 1 < static_cast<int>(endLevels_.size()) ? endLevels_[first - 1] : 0;
    scanner.SetRange(state);
  }
  for (int line = first; line <= last; ++line) {
    std::string text = LineText(scintilla, line);
    // The level before this line's tokens; the line is placed at the lower of this and the lowest
    // level reached within it.
    int startLevel = scanner.FoldLevel();
    std::vector<int> styles(text.size(), plain);
    scanner.SetLine(text);
    while (!scanner.GetEol()) {
      int attribute = scanner.GetTokenAttribute();
      int from = scanner.GetTokenPos();
      int length = static_cast<int>(scanner.GetToken().size());
      // Token spans are clipped to the line's length.
      for (int k = from; k < from + length && k < static_cast<int>(styles.size()); ++k) {
        styles[k] = attribute >= 0 ? attribute : plain;
      }
      scanner.Next();
    }
    long lineStart = Call(scintilla, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    long nextStart = Call(scintilla, QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
    // When Scintilla reports no start for the next line (a result below lineStart), the line is
    // treated as having no break.
    if (nextStart < lineStart) nextStart = lineStart + static_cast<long>(text.size());
    startStyling(static_cast<int>(lineStart));
    size_t run = 0;
    // Neighbouring equal styles are merged into one setStyling call; for example, styles 3,3,3,5,5
    // give a run of 3 then a run of 2.
    while (run < styles.size()) {
      size_t next = run;
      while (next < styles.size() && styles[next] == styles[run]) ++next;
      setStyling(static_cast<int>(next - run), styles[run]);
      run = next;
    }
    // The line break keeps the plain style.
    long breakLength = nextStart - lineStart - static_cast<long>(text.size());
    if (breakLength > 0) setStyling(static_cast<int>(breakLength), plain);

    THighlightLineState endState = scanner.GetRange();
    Call(scintilla, QsciScintillaBase::SCI_SETLINESTATE, line, static_cast<long>(endState.Range));
    // For example, a line that starts at level 1, drops to 0 within it and ends at 1 is placed at
    // level 0; because it ends deeper than that, it is marked as a fold header.
    int level = std::min(startLevel, scanner.FoldMinLevel());
    long fold = QsciScintillaBase::SC_FOLDLEVELBASE + level;
    if (endState.FoldLevel > level) fold |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
    Call(scintilla, QsciScintillaBase::SCI_SETFOLDLEVEL, line, fold);
    // Lines above the first restyled one never change, so their end levels stay valid.
    if (static_cast<int>(endLevels_.size()) <= line) endLevels_.resize(line + 1, 0);
    endLevels_[line] = endState.FoldLevel;
  }
}
