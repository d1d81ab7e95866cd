// The IDE's tokenizer for .zrv source: one token of look-ahead, optional
// comment tokens and written number text, byte positions, and its errors
// reported into the diagnostics store (stage dsLexer).
//
// Line breaks are LF, CR LF and a lone CR alike; the character after one is in
// column 1. Columns count bytes; a tab is one column. A NUL byte is an ordinary
// (unknown) character: only the end of the text ends it.
//
// Token lifetime: a token returned by NextToken stays valid until NextToken has
// been called twice more (it is the previous token in between); the peeked
// token stays valid until it has become current and then previous. Callers that
// keep a token longer copy it.
//
// Errors: the lexer and the parser reading from it share one error budget
// (kMaxFileErrors). The report that exceeds it is recorded as kTooManyErrors
// and ends the text there: every later token is ttEOF and nothing more is
// reported, so a file of junk is read no further.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ide/language/core/syntax/token.h"

#include "ide/language/core/analysis/error_manager.h"

class TLexer {
 public:
  // `errors` may be null: reports are then dropped (as for file id -1).
  TLexer(TErrorManager* errors, int32_t fileId, std::string fileName, std::string source, bool keepNumberText);

  // When set before the first token is read, comments come back as tokens of
  // kinds ttCommentSingleLine and ttCommentMultiLine instead of being skipped.
  bool KeepComments = false;

  // Makes the next token current and returns it; past the end, a new ttEOF
  // token every time. An unknown token is reported when it becomes current.
  const TToken& NextToken();
  // The token after the current one, scanned once and kept until NextToken.
  const TToken& PeekToken();

  // The current token; a placeholder (kind ttUnknown, empty text,
  // position 0:0) before the first NextToken.
  const TToken& CurrentToken() const { return Slot(current_); }
  // The token that was current before the current one; the placeholder when
  // there was none.
  const TToken& PreviousToken() const { return Slot(previous_); }
  bool HasPreviousToken() const { return previous_ >= 0; }

  // Records a diagnostic of the file within the error budget; warnings and
  // notes are not counted. Dropped once the budget is spent.
  void Report(TErrorType type, TDiagnosticStage stage, int32_t line, int32_t column, int32_t endLine,
              int32_t endColumn, const std::string& message);
  // True once the budget is spent and the text ended early.
  bool Stopped() const { return budget_.Exhausted(); }

  int32_t FileId() const { return fileId_; }
  const std::string& FileName() const { return fileName_; }

 private:
  void ReadChar();
  char PeekChar() const { return next_ < source_.size() ? source_[next_] : '\0'; }
  bool AtEnd() const { return atEnd_; }
  bool StartsComment() const { return ch_ == '/' && (PeekChar() == '/' || PeekChar() == '*'); }
  bool IsLineBreak() const { return !atEnd_ && (ch_ == '\r' || ch_ == '\n'); }

  void ScanToken(TToken& token);
  void SkipBlanks();
  void ScanIdentifier(TToken& token);
  void ScanNumber(TToken& token);
  void ScanHexNumber(TToken& token);
  void ScanString(TToken& token);
  void ScanComment(TToken& token);
  void ScanOperator(TToken& token);
  void Report(int32_t line, int32_t column, int32_t endLine, int32_t endColumn, const std::string& message);
  void ReportUnknown(const TToken& token);

  const TToken& Slot(int index) const { return index >= 0 ? slots_[index] : None(); }
  int FreeSlot() const;
  static const TToken& None();

  TErrorManager* errors_;
  TErrorBudget budget_;
  int32_t fileId_;
  std::string fileName_;
  std::string source_;
  bool keepNumberText_;

  size_t next_ = 0;     // index of the next unread byte
  size_t at_ = 0;       // index of the current character
  char ch_ = '\0';      // the current character; '\0' at the end (and for a NUL byte)
  bool atEnd_ = false;  // the text is exhausted
  int32_t line_ = 0;
  int32_t col_ = 0;

  std::array<TToken, 3> slots_;
  int current_ = -1;
  int previous_ = -1;
  int peeked_ = -1;
};
