/*
 * Wraps a QScintilla widget as the IDE's code editor and answers Count and Line for the language
 * services, converting between Scintilla's 0-based byte positions and their 1-based lines and byte
 * columns. The constructor styles the view, builds the margins, markers and indicators, and wires
 * three flows. Buffer changes feed the change bar through OnModified. Caret moves trim lines typed
 * on, redraw the caret line's number and restart a one-second timer for HighlightCaretWord.
 * Viewport presses record the x sent with breakpoint-margin clicks. Parked carets and synchronized
 * edit add multi-caret editing on top of Scintilla's multiple selections.
 */
#include "ide/language/editor/code_editor.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>

#include "ide/language/core/editing/highlighter.h"
#include "ide/language/editor/zorv_lexer.h"
#include "ide/icons/colours.h"

namespace {

// Scintilla's messages take integers; one cast in one place.
long Call(const TCodeEditor* editor, unsigned int message, long wParam = 0, long lParam = 0) {
  return editor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// Bytes from 0x80 up count as word bytes, so a UTF-8 letter can start a word; the cast keeps such
// bytes from reaching isalnum as negative values.
bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

}  // namespace

TCodeEditor::TCodeEditor(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setFrameShape(QFrame::NoFrame);
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  setFont(font);
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabWidth(2);
  setBraceMatching(SloppyBraceMatch);
  setEdgeMode(EdgeNone);
  setEdgeColumn(100);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Scintilla grows the scroll width to the widest line drawn, starting from one pixel, so the
  // horizontal scroll bar follows the text.
  Call(this, SCI_SETSCROLLWIDTHTRACKING, 1);
  Call(this, SCI_SETSCROLLWIDTH, 1);
  // Parked carets and synchronized edit rely on this: one keystroke or paste edits every
  // selection.
  Call(this, SCI_SETMULTIPLESELECTION, 1);
  Call(this, SCI_SETADDITIONALSELECTIONTYPING, 1);
  Call(this, SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH);
  ApplyColours();
  SetupGutter();
  SetupIndicators();

  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
            OnModified(position, type, length, linesAdded);
          });
  // The margin reports a 0-based line; gutterClicked gets it 1-based, together with the x of the
  // last viewport press recorded by eventFilter, raised to at least 0.
  connect(this, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
    if (margin == BreakpointMargin) emit gutterClicked(std::max(0, lastPressX_), line + 1);
  });
  viewport()->installEventFilter(this);

  // The caret word is highlighted only after the caret has rested for a second. Each caret move
  // clears the old highlight and restarts this single-shot timer.
  caretWordTimer_ = new QTimer(this);
  caretWordTimer_->setSingleShot(true);
  caretWordTimer_->setInterval(1000);
  connect(caretWordTimer_, &QTimer::timeout, this, &TCodeEditor::HighlightCaretWord);
  connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) {
    OnCaretLine(line);
    ClearIndicator(CaretWordIndicator);
    ClearIndicator(CaretWordFrameIndicator);
    caretWordTimer_->start();
  });
}

void TCodeEditor::UseZorvLexer() {
  setLexer(new TZorvLexer(this));
  // The lexer brings its own defaults; the editor's colours go on top again.
  ApplyColours();
  setMarginsBackgroundColor(RgbColour(0x282828));
  setMarginsForegroundColor(RgbColour(0xA0A0A0));
  setFoldMarginColors(RgbColour(0x282828), RgbColour(0x282828));
}

void TCodeEditor::SetEditorFont(const QFont& font) {
  // With the Zorv lexer the font goes to the lexer's styles; without it, to the editor itself.
  if (auto* zorv = qobject_cast<TZorvLexer*>(lexer())) {
    zorv->SetBaseFont(font);
  } else {
    setFont(font);
  }
  // The brace styles are not the lexer's and not the default's.
  const QByteArray family = font.family().toUtf8();
  for (int style : {STYLE_BRACELIGHT, STYLE_BRACEBAD}) {
    SendScintilla(SCI_STYLESETFONT, static_cast<unsigned long>(style), family.constData());
    // Fractional sizes are in hundredths of a point, so 10.5 points becomes 1050.
    Call(this, SCI_STYLESETSIZEFRACTIONAL, style, static_cast<long>(font.pointSizeF() * static_cast<int>(SC_FONT_SIZE_MULTIPLIER)));
  }
  QWidget::setFont(font);  // the current line's number is drawn in it
  setMarginsFont(font);
  // Cleared so that the next caret move still draws the number in the new font if the redraw below
  // returns early on a zero-size margin.
  numberLine_ = -1;
  int line = 0;
  int column = 0;
  getCursorPosition(&line, &column);
  ShowCurrentLineNumber(line);
}

void TCodeEditor::ApplyColours() {
  setColor(RgbColour(0xE8E8E8));
  setPaper(RgbColour(0x211E21));
  // The default style gets the same colours directly, because styles without colours of their own
  // take them from STYLE_DEFAULT.
  SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, RgbColour(0xE8E8E8));
  SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, RgbColour(0x211E21));
  setCaretForegroundColor(RgbColour(0xFFFFFF));
  setCaretLineVisible(true);
  setCaretLineBackgroundColor(RgbColour(0x404040));
  setSelectionBackgroundColor(RgbColour(0x264F78));
  setSelectionForegroundColor(RgbColour(0xFFFFFF));
  setMatchedBraceBackgroundColor(RgbColour(0x6F7277));
  setMatchedBraceForegroundColor(RgbColour(0xFFFFFF));
  Call(this, SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
  setUnmatchedBraceForegroundColor(RgbColour(0xFF5050));
  setWhitespaceForegroundColor(RgbColour(0x505050));
}

void TCodeEditor::SetupGutter() {
  setMarginsBackgroundColor(RgbColour(0x282828));
  setMarginsForegroundColor(RgbColour(0xA0A0A0));
  setMarginsFont(font());

  setMarginType(BreakpointMargin, SymbolMargin);
  setMarginWidth(BreakpointMargin, kBreakpointZoneWidth);
  // Each margin's mask admits only its own markers, so breakpoints, the line-number image and the
  // change bar never appear in each other's margins.
  setMarginMarkerMask(BreakpointMargin, 1 << BreakpointMarker);
  setMarginSensitivity(BreakpointMargin, true);
  markerDefine(Circle, BreakpointMarker);
  setMarkerBackgroundColor(RgbColour(0xE03030), BreakpointMarker);
  setMarkerForegroundColor(RgbColour(0xFF8080), BreakpointMarker);

  setMarginType(LineNumberMargin, NumberMargin);
  setMarginWidth(LineNumberMargin, QStringLiteral("00000"));
  // A number margin draws every number alike: the caret line's number is an
  // image marker drawn over it.
  setMarginMarkerMask(LineNumberMargin, 1 << CurrentLineNumberMarker);

  setMarginType(ChangeMargin, SymbolMargin);
  setMarginWidth(ChangeMargin, 4);
  setMarginMarkerMask(ChangeMargin, (1 << ModifiedLineMarker) | (1 << SavedLineMarker));
  markerDefine(FullRectangle, ModifiedLineMarker);
  setMarkerBackgroundColor(RgbColour(0xFFF35E), ModifiedLineMarker);
  setMarkerForegroundColor(RgbColour(0xFFF35E), ModifiedLineMarker);
  markerDefine(FullRectangle, SavedLineMarker);
  setMarkerBackgroundColor(RgbColour(0x66FF66), SavedLineMarker);
  setMarkerForegroundColor(RgbColour(0x66FF66), SavedLineMarker);

  // The execution line's band spans the whole width.
  markerDefine(Background, ExecLineMarker);
  setMarkerBackgroundColor(RgbColour(0x454500), ExecLineMarker);

  setFolding(BoxedTreeFoldStyle, FoldMargin);
  setFoldMarginColors(RgbColour(0x282828), RgbColour(0x282828));
  // Scintilla numbers the fold markers consecutively from SC_MARKNUM_FOLDEREND to
  // SC_MARKNUM_FOLDEROPEN. The selected back colour marks the fold block around the caret once
  // highlighting is enabled below.
  for (int marker = int{SC_MARKNUM_FOLDEREND}; marker <= int{SC_MARKNUM_FOLDEROPEN}; ++marker) {
    setMarkerForegroundColor(RgbColour(0x282828), marker);
    setMarkerBackgroundColor(RgbColour(0x909090), marker);
    SendScintilla(SCI_MARKERSETBACKSELECTED, static_cast<unsigned long>(marker), RgbColour(0xFFE666));
  }
  Call(this, SCI_MARKERENABLEHIGHLIGHT, 1);
}

void TCodeEditor::SetupIndicators() {
  auto define = [this](int indicator, IndicatorStyle style, uint32_t colour, bool under) {
    indicatorDefine(style, indicator);
    setIndicatorForegroundColor(RgbColour(colour), indicator);
    setIndicatorDrawUnder(under, indicator);
  };
  define(ErrorIndicator, SquiggleIndicator, 0xFF0000, false);
  define(WarningIndicator, SquiggleIndicator, 0xFFAF22, false);
  define(ExecLineIndicator, BoxIndicator, 0xFFFF00, false);
  Call(this, SCI_INDICSETALPHA, ExecLineIndicator, 255);
  define(LinkIndicator, SquiggleIndicator, 0x0080FF, false);
  define(LinkTextIndicator, TextColorIndicator, 0xFFAF22, false);
  // The fill is opaque, has no outline and is drawn under the text; the dotted frame comes from
  // the separate frame indicator.
  define(CaretWordIndicator, FullBoxIndicator, 0x404000, true);
  Call(this, SCI_INDICSETALPHA, CaretWordIndicator, 255);
  Call(this, SCI_INDICSETOUTLINEALPHA, CaretWordIndicator, 0);
  define(CaretWordFrameIndicator, DotBoxIndicator, 0x909000, false);
  define(SyncCellIndicator, BoxIndicator, 0x00FFFF, false);
  define(ParkedCaretIndicator, StraightBoxIndicator, 0x70D848, true);
  // Translucent, so the character under a parked caret stays visible.
  Call(this, SCI_INDICSETALPHA, ParkedCaretIndicator, 120);
}

// ---- text -----------------------------------------------------------------------------

std::string TCodeEditor::Utf8Text() const {
  // SCI_GETTEXT writes a terminating NUL, so the buffer is one byte longer than the text (6 bytes
  // for a 5-byte document); the resize drops that byte.
  long length = Call(this, SCI_GETLENGTH);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), static_cast<void*>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void TCodeEditor::LoadUtf8Text(const std::string& text) {
  // Set while the text is replaced, so that OnModified marks no line as changed.
  loading_ = true;
  // Keep the file's own line breaks for new lines too.
  size_t lf = text.find('\n');
  // The first LF decides: after a CR it means Windows breaks, otherwise Unix. With no LF, any CR
  // means Mac breaks, and a text with no breaks at all gets Unix.
  if (lf != std::string::npos) {
    setEolMode(lf > 0 && text[lf - 1] == '\r' ? EolWindows : EolUnix);
  } else if (text.find('\r') != std::string::npos) {
    setEolMode(EolMac);
  } else {
    setEolMode(EolUnix);
  }
  SendScintilla(SCI_SETTEXT, static_cast<unsigned long>(0), text.c_str());
  // The load cannot be undone and counts as the unmodified state. The change bar and the typed
  // lines are dropped because they refer to the old text.
  Call(this, SCI_EMPTYUNDOBUFFER);
  Call(this, SCI_SETSAVEPOINT);
  markerDeleteAll(ModifiedLineMarker);
  markerDeleteAll(SavedLineMarker);
  typedLines_.clear();
  loading_ = false;
  ShowCurrentLineNumber(0);
}

int32_t TCodeEditor::Count() const { return static_cast<int32_t>(Call(this, SCI_GETLINECOUNT)); }

std::string TCodeEditor::Line(int32_t line) const {
  if (line < 1 || line > Count()) return {};
  // The end position excludes the line break, and the extra buffer byte takes the NUL that
  // SCI_GETTEXTRANGE writes.
  long start = Call(this, SCI_POSITIONFROMLINE, line - 1);
  long end = Call(this, SCI_GETLINEENDPOSITION, line - 1);
  std::string text(static_cast<size_t>(end - start) + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, start, end, text.data());
  text.resize(static_cast<size_t>(end - start));
  return text;
}

int TCodeEditor::PositionOf(int line, int column) const {
  // Both coordinates are clamped. A line outside the document goes to the first or last line, and
  // the column stays within the line's text, so column 50 on an 8-byte line lands on its end.
  line = std::clamp(line, 1, std::max(1, Count()));
  long start = Call(this, SCI_POSITIONFROMLINE, line - 1);
  long end = Call(this, SCI_GETLINEENDPOSITION, line - 1);
  return static_cast<int>(std::clamp<long>(start + column - 1, start, end));
}

TTextPosition TCodeEditor::Caret() const {
  long position = Call(this, SCI_GETCURRENTPOS);
  long line = Call(this, SCI_LINEFROMPOSITION, position);
  long start = Call(this, SCI_POSITIONFROMLINE, line);
  return {static_cast<int32_t>(position - start + 1), static_cast<int32_t>(line + 1)};
}

void TCodeEditor::SetCaret(int line, int column) {
  Call(this, SCI_GOTOPOS, PositionOf(line, column));
}

int TCodeEditor::TopLine() const {
  // The first visible line is a display line; converting it gives the document line even when
  // lines above it are folded.
  return static_cast<int>(Call(this, SCI_DOCLINEFROMVISIBLE, Call(this, SCI_GETFIRSTVISIBLELINE))) + 1;
}

void TCodeEditor::SetTopLine(int line) {
  Call(this, SCI_SETFIRSTVISIBLELINE, Call(this, SCI_VISIBLEFROMDOCLINE, std::max(0, line - 1)));
}

int TCodeEditor::VisibleLineCount() const { return std::max(1, static_cast<int>(Call(this, SCI_LINESONSCREEN))); }

namespace {

// The width of a column in pixels (of "0" in the default style).
int ColumnWidth(const TCodeEditor* editor) {
  // At least 1, so the division in MoveCaretIntoView never divides by zero.
  return std::max(1, static_cast<int>(Call(editor, QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT,
                                           reinterpret_cast<long>("0"))));
}

}  // namespace

void TCodeEditor::SetFirstVisibleColumn(int column) { Call(this, SCI_SETXOFFSET, std::max(0, column - 1) * ColumnWidth(this)); }

void TCodeEditor::MoveCaretIntoView(int line, int column, bool centreColumn) {
  SetCaret(line, column);
  const int top = TopLine();
  const int visible = VisibleLineCount();
  if (line < top || line > top + visible - 1) SetTopLine(std::max(1, line - visible / 2));
  if (centreColumn) {
    // An 800-pixel viewport with 8-pixel columns holds 100 columns, so column 130 makes column 80
    // the first visible one.
    const int columns = std::max(1, viewport()->width() / ColumnWidth(this));
    SetFirstVisibleColumn(std::max(1, column - columns / 2));
  }
}

// ---- markups --------------------------------------------------------------------------

void TCodeEditor::ClearIndicator(int indicator) {
  // Scintilla's clear and fill act on the current indicator, so it is selected first, here and in
  // FillRange.
  Call(this, SCI_SETINDICATORCURRENT, indicator);
  Call(this, SCI_INDICATORCLEARRANGE, 0, Call(this, SCI_GETLENGTH));
}

void TCodeEditor::FillRange(int indicator, int start, int end) {
  if (end <= start) return;
  Call(this, SCI_SETINDICATORCURRENT, indicator);
  Call(this, SCI_INDICATORFILLRANGE, start, end - start);
}

void TCodeEditor::SetRanges(int indicator, const std::vector<TMarkRange>& ranges) {
  // Every range of the indicator is replaced, so callers pass the whole set each time.
  ClearIndicator(indicator);
  for (const TMarkRange& range : ranges) {
    int start = PositionOf(range.Line, range.Column);
    int end = PositionOf(range.EndLine, range.EndColumn);
    // A range that ends where it starts still marks one character.
    if (end <= start) end = std::min<int>(start + 1, static_cast<int>(Call(this, SCI_GETLENGTH)));
    FillRange(indicator, start, end);
  }
}

void TCodeEditor::SetErrorRanges(const std::vector<TMarkRange>& ranges) { SetRanges(ErrorIndicator, ranges); }

void TCodeEditor::SetWarningRanges(const std::vector<TMarkRange>& ranges) { SetRanges(WarningIndicator, ranges); }

std::vector<TMarkRange> TCodeEditor::IndicatorRanges(int indicator) const {
  std::vector<TMarkRange> ranges;
  long length = Call(this, SCI_GETLENGTH);
  long position = 0;
  while (position < length) {
    // SCI_INDICATOREND gives the end of the run of equal indicator value that holds the position.
    // Runs with a non-zero value are reported with a 1-based line and column and an exclusive end.
    long end = Call(this, SCI_INDICATOREND, indicator, position);
    if (Call(this, SCI_INDICATORVALUEAT, indicator, position) != 0) {
      auto at = [this](long pos) {
        long line = Call(this, SCI_LINEFROMPOSITION, pos);
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(line + 1),
                                           static_cast<int32_t>(pos - Call(this, SCI_POSITIONFROMLINE, line) + 1));
      };
      auto [line, column] = at(position);
      auto [endLine, endColumn] = at(end);
      ranges.push_back({line, column, endLine, endColumn});
    }
    // Stops when a run does not advance, so the loop cannot spin in place.
    if (end <= position) break;
    position = end;
  }
  return ranges;
}

void TCodeEditor::SetExecutionLine(int line) {
  ClearIndicator(ExecLineIndicator);
  markerDeleteAll(ExecLineMarker);
  execLine_ = 0;
  // An out-of-range line only clears the mark, so passing 0 removes it.
  if (line <= 0 || line > Count()) return;
  execLine_ = line;
  markerAdd(line - 1, ExecLineMarker);
  // Column 10000 is clamped to the line's end, so the box covers the whole line's text.
  FillRange(ExecLineIndicator, PositionOf(line, 1), PositionOf(line, 10000));
}

void TCodeEditor::SetLinkRange(const TMarkRange& range) {
  ClearIndicator(LinkIndicator);
  ClearIndicator(LinkTextIndicator);
  int start = PositionOf(range.Line, range.Column);
  int end = PositionOf(range.EndLine, range.EndColumn);
  // Both indicators cover the same span, one as an underline and one as a text colour. A line of 0
  // or less, or an empty span, only clears the link.
  if (range.Line <= 0 || end <= start) return;
  FillRange(LinkIndicator, start, end);
  FillRange(LinkTextIndicator, start, end);
}

void TCodeEditor::SetBreakpointLines(const std::vector<int32_t>& lines) {
  // Every gutter mark goes; only the breakpoints come back.
  markerDeleteAll(BreakpointMarker);
  for (int32_t line : lines) markerAdd(line - 1, BreakpointMarker);
}

std::vector<int32_t> TCodeEditor::MarkerLines(int marker) const {
  std::vector<int32_t> lines;
  // markerFindNext returns -1 once no later line holds the marker, so the result is ascending and
  // 1-based.
  int line = markerFindNext(0, 1u << marker);
  while (line >= 0) {
    lines.push_back(line + 1);
    line = markerFindNext(line + 1, 1u << marker);
  }
  return lines;
}

// ---- change bar -----------------------------------------------------------------------

void TCodeEditor::OnModified(int position, int modificationType, int length, int linesAdded) {
  // Only inserted or deleted text counts, and nothing counts while a file loads.
  if (loading_ || (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) == 0) return;
  int first = static_cast<int>(Call(this, SCI_LINEFROMPOSITION, position));
  // Each line the user typed on is remembered once, so it can be trimmed when the caret leaves it;
  // the editor's own trims are not recorded.
  if (!trimming_ && (modificationType & SC_PERFORMED_USER) != 0 &&
      std::find(typedLines_.begin(), typedLines_.end(), first) == typedLines_.end())
    typedLines_.push_back(first);
  // A deletion adds no lines, so only the line where it happened is marked.
  int last = first + std::max(0, linesAdded);
  // Whole lines inserted at a line's start leave the line they pushed down as it was.
  bool atLineStart = Call(this, SCI_POSITIONFROMLINE, first) == position;
  if (linesAdded > 0 && atLineStart && (modificationType & SC_MOD_INSERTTEXT) != 0 &&
      Call(this, SCI_POSITIONFROMLINE, last) == position + length) {
    --last;
  }
  for (int line = first; line <= last && line < Count(); ++line) {
    // A changed line loses its saved mark, and the modified marker is added only when absent, so
    // repeated edits do not stack markers.
    markerDelete(line, SavedLineMarker);
    if ((markersAtLine(line) & (1u << ModifiedLineMarker)) == 0) markerAdd(line, ModifiedLineMarker);
  }
}

// ---- caret line: its number in the gutter, trailing blanks -----------------------------

void TCodeEditor::OnCaretLine(int line) {
  // Blanks typed at a line's end stay while the caret is on the line and go
  // when it leaves.
  std::vector<int> typed;
  // The list is rebuilt: the caret's line stays in it and every other line is trimmed. Trimming
  // only shortens lines, so the line numbers still in the list stay valid.
  typed.swap(typedLines_);
  for (int left : typed) {
    if (left == line)
      typedLines_.push_back(left);
    else
      TrimTrailingBlanks(left);
  }
  if (line != numberLine_) ShowCurrentLineNumber(line);
}

void TCodeEditor::ShowCurrentLineNumber(int line) {
  // The image matches the number margin's width and the line's height. A hidden margin or a zero
  // height draws nothing and leaves numberLine_ unchanged.
  const int width = static_cast<int>(Call(this, SCI_GETMARGINWIDTHN, LineNumberMargin));
  const int height = static_cast<int>(Call(this, SCI_TEXTHEIGHT, std::max(0, line)));
  if (width <= 0 || height <= 0) return;
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(RgbColour(0x505050));
  {
    QPainter painter(&image);
    QFont numberFont = font();
    // Scintilla's zoom is a number of points added to every font size, so the drawn number follows
    // the zoom of the text.
    numberFont.setPointSizeF(numberFont.pointSizeF() + static_cast<double>(SendScintilla(SCI_GETZOOM)));
    painter.setFont(numberFont);
    painter.setPen(RgbColour(0xFFFFFF));
    painter.drawText(image.rect().adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
  }
  // Redefining the marker replaces its image; the one marker instance then moves to the new line.
  markerDefine(image, CurrentLineNumberMarker);
  markerDeleteAll(CurrentLineNumberMarker);
  markerAdd(line, CurrentLineNumberMarker);
  numberLine_ = line;
}

void TCodeEditor::TrimTrailingBlanks(int line) {
  if (line < 0 || line >= lines()) return;
  const int start = static_cast<int>(Call(this, SCI_POSITIONFROMLINE, line));
  const int end = static_cast<int>(Call(this, SCI_GETLINEENDPOSITION, line));
  int keep = end;
  // Walks back over spaces and tabs; any other byte ends the trailing blanks.
  while (keep > start) {
    const int c = static_cast<int>(Call(this, SCI_GETCHARAT, keep - 1));
    if (c != ' ' && c != '\t') break;
    --keep;
  }
  if (keep == end) return;
  // Blanks inside a string that runs on to the next line are the string's.
  static const int stringStyle = HighlightAttributeIndex("String");
  if (lexer() != nullptr) {
    // The line is styled first so that the style at the first trailing blank is current; without a
    // lexer there is no string style to check.
    Call(this, SCI_COLOURISE, start, end);
    if (Call(this, SCI_GETSTYLEAT, keep) == stringStyle) return;
  }
  // Set so that OnModified does not record this deletion as typing; the line still gets the
  // modified mark.
  trimming_ = true;
  Call(this, SCI_SETTARGETRANGE, keep, end);
  SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
  trimming_ = false;
}

void TCodeEditor::MarkLinesSaved() {
  // Every modified mark becomes a saved mark. MarkerLines returns 1-based lines, while markers
  // take 0-based ones.
  for (int32_t line : MarkerLines(ModifiedLineMarker)) {
    markerDelete(line - 1, ModifiedLineMarker);
    markerAdd(line - 1, SavedLineMarker);
  }
}

// ---- caret word -----------------------------------------------------------------------

void TCodeEditor::HighlightCaretWord() {
  ClearIndicator(CaretWordIndicator);
  ClearIndicator(CaretWordFrameIndicator);
  // Nothing is highlighted while text is selected.
  if (Call(this, SCI_GETSELECTIONEMPTY) == 0) return;
  long position = Call(this, SCI_GETCURRENTPOS);
  long start = Call(this, SCI_WORDSTARTPOSITION, position, 1);
  long end = Call(this, SCI_WORDENDPOSITION, position, 1);
  if (end <= start) return;
  std::string word(static_cast<size_t>(end - start) + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, start, end, word.data());
  word.resize(static_cast<size_t>(end - start));
  // The word's first byte must also pass IsWordByte before its occurrences are marked.
  if (word.empty() || !IsWordByte(word[0])) return;
  // The lines on screen are enough: the highlight is for the eye.
  int top = TopLine();
  long from = Call(this, SCI_POSITIONFROMLINE, top - 1);
  // The search covers the lines from the top line to one line past the last fully visible one,
  // clamped to the document's end.
  long to = Call(this, SCI_GETLINEENDPOSITION, std::min(Count(), top + VisibleLineCount()) - 1);
  Call(this, SCI_SETSEARCHFLAGS, SCFIND_WHOLEWORD | SCFIND_MATCHCASE);
  // Each whole-word, case-sensitive match gets both the fill and the dotted frame; the search
  // resumes at the end of the match.
  while (from < to) {
    Call(this, SCI_SETTARGETRANGE, from, to);
    long found = SendScintilla(SCI_SEARCHINTARGET, static_cast<uintptr_t>(word.size()), word.c_str());
    if (found < 0) break;
    long foundEnd = Call(this, SCI_GETTARGETEND);
    FillRange(CaretWordIndicator, static_cast<int>(found), static_cast<int>(foundEnd));
    FillRange(CaretWordFrameIndicator, static_cast<int>(found), static_cast<int>(foundEnd));
    from = foundEnd;
  }
}

// ---- multi-caret and synchronized edit ---------------------------------------------------

void TCodeEditor::ParkCaret() {
  int position = static_cast<int>(Call(this, SCI_GETCURRENTPOS));
  // A position is parked only once. A caret parked at the document's end has no character to mark
  // but is still kept.
  if (std::find(parked_.begin(), parked_.end(), position) != parked_.end()) return;
  parked_.push_back(position);
  int length = static_cast<int>(Call(this, SCI_GETLENGTH));
  if (position < length) FillRange(ParkedCaretIndicator, position, position + 1);
}

void TCodeEditor::ApplyParkedCarets() {
  long main = Call(this, SCI_GETCURRENTPOS);
  long anchor = Call(this, SCI_GETANCHOR);
  std::vector<int> carets;
  for (int position : parked_) {
    if (position != main) carets.push_back(position);
  }
  parked_.clear();
  ClearIndicator(ParkedCaretIndicator);
  if (carets.empty()) return;
  // Parked positions become empty selections, and SCI_SETSELECTION first drops any earlier
  // selections.
  Call(this, SCI_SETSELECTION, carets[0], carets[0]);
  for (size_t i = 1; i < carets.size(); ++i) Call(this, SCI_ADDSELECTION, carets[i], carets[i]);
  Call(this, SCI_ADDSELECTION, main, anchor);  // the main caret stays the main one
}

bool TCodeEditor::StartSynchronizedEdit() {
  long selectionStart = Call(this, SCI_GETSELECTIONSTART);
  long selectionEnd = Call(this, SCI_GETSELECTIONEND);
  // Without a selection nothing happens; returning false leaves the selections as they were.
  if (selectionEnd <= selectionStart) return false;
  long caret = Call(this, SCI_GETCURRENTPOS);
  long start = Call(this, SCI_WORDSTARTPOSITION, caret, 1);
  long end = Call(this, SCI_WORDENDPOSITION, caret, 1);
  // When no word spans the caret, the position one byte back is tried.
  if (end <= start && caret > 0) {
    start = Call(this, SCI_WORDSTARTPOSITION, caret - 1, 1);
    end = Call(this, SCI_WORDENDPOSITION, caret - 1, 1);
  }
  if (end <= start) return false;
  std::string word(static_cast<size_t>(end - start) + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, start, end, word.data());
  word.resize(static_cast<size_t>(end - start));

  // A word cut by an end of the selection belongs to it.
  selectionStart = std::min(selectionStart, Call(this, SCI_WORDSTARTPOSITION, selectionStart, 1));
  selectionEnd = std::max(selectionEnd, Call(this, SCI_WORDENDPOSITION, selectionEnd, 1));
  std::vector<std::pair<long, long>> cells;
  // Every whole-word, case-sensitive occurrence inside the widened selection becomes a cell, and
  // the search resumes after each match.
  Call(this, SCI_SETSEARCHFLAGS, SCFIND_WHOLEWORD | SCFIND_MATCHCASE);
  long from = selectionStart;
  while (from < selectionEnd) {
    Call(this, SCI_SETTARGETRANGE, from, selectionEnd);
    long found = SendScintilla(SCI_SEARCHINTARGET, static_cast<uintptr_t>(word.size()), word.c_str());
    if (found < 0) break;
    long foundEnd = Call(this, SCI_GETTARGETEND);
    cells.emplace_back(found, foundEnd);
    from = foundEnd;
  }
  // A single occurrence has nothing to keep in step with.
  if (cells.size() < 2) return false;
  ClearIndicator(SyncCellIndicator);
  Call(this, SCI_CLEARSELECTIONS);
  size_t mainIndex = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    FillRange(SyncCellIndicator, static_cast<int>(cells[i].first), static_cast<int>(cells[i].second));
    if (i == 0) {
      // Each cell is selected with its caret at the end and its anchor at the start, so typing
      // replaces the word in every cell at once.
      Call(this, SCI_SETSELECTION, cells[i].second, cells[i].first);
    } else {
      Call(this, SCI_ADDSELECTION, cells[i].second, cells[i].first);
    }
    // The cell that holds the caret's word becomes the main selection. For a selection over a = a
    // + b with the caret in the second a, that is cell 1.
    if (cells[i].first <= start && start < cells[i].second) mainIndex = i;
  }
  Call(this, SCI_SETMAINSELECTION, static_cast<long>(mainIndex));
  return true;
}

// ---- input ----------------------------------------------------------------------------

void TCodeEditor::keyPressEvent(QKeyEvent* event) {
  // Only Shift, Control and Alt count, so keypad and other modifier flags do not stop the
  // shortcuts from matching.
  Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_Insert && mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
    ParkCaret();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_J && mods == Qt::ControlModifier) {
    StartSynchronizedEdit();
    event->accept();
    return;
  }
  // Escape drops the parked carets and the cell marks, and the key still reaches Scintilla.
  if (event->key() == Qt::Key_Escape) {
    parked_.clear();
    ClearIndicator(ParkedCaretIndicator);
    ClearIndicator(SyncCellIndicator);
  } else if (!parked_.empty()) {
    // A printable character, Backspace, Delete or Enter turns the parked carets into selections
    // before Scintilla handles the key, so the edit happens at each of them.
    bool edits = !event->text().isEmpty() && event->text().at(0).isPrint();
    edits = edits || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
            event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (edits) ApplyParkedCarets();
  }
  QsciScintilla::keyPressEvent(event);
}

bool TCodeEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::MouseButtonPress) {
    // Recorded for the breakpoint margin's click signal; the event then goes on to the base filter
    // unchanged.
    lastPressX_ = static_cast<QMouseEvent*>(event)->position().toPoint().x();
  }
  return QsciScintilla::eventFilter(watched, event);
}
