// Call-signature hints without the window: the call around the caret, found
// by lexing the caret line alone; the argument the caret is in; the callee
// (project functions, methods and constructors, documented module functions,
// native value-type methods, the global standard functions) with the overload
// that fits; and the coloured lines that show every overload with the current
// parameter highlighted in the active one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/language/core/features/styled_text.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_lines.h"
#include "ide/language/core/syntax/token.h"

class TCodeFile;
class TCodeProject;

struct TCallHintContext {
  bool Found = false;
  int Kind = 0;  // 1: name( ; 2: qualifier.name( ; 0: none
  std::string FuncName;
  std::string Qualifier;
  std::string MemberName;
  int ParamIndex = 0;  // the argument the caret is in, from 0
  int32_t ParenColumn = 0;
  int32_t NameColumn = 0;
};

// The tokens of one line (a lexer of its own that reports nothing).
std::vector<TToken> TokenizeForHint(const std::string& line);
// The innermost call still open before the caret, and the argument it is in.
TCallHintContext FindCallContext(const std::vector<TToken>& tokens, int32_t caretX);

class TCallHintResolver {
 public:
  // `project` may be null: then imports and inferred types are not used.
  explicit TCallHintResolver(TCodeProject* project);

  // The declaration or documentation node of the callee; null when none.
  TSymbolNode* ResolveCallee(const TCallHintContext& context, TCodeFile* file, TTextPosition caret);

 private:
  TSymbolNode* FindCallable(const std::string& name);
  TSymbolNode* FindClassMethodForArgs(TSymbolNode* klass, const std::string& name);
  TSymbolNode* NativeMethodForCall(const std::string& typeName, const std::string& name) const;
  TSymbolNode* FindMethodOfInstance(const std::string& variable, const std::string& method);
  std::vector<TCodeFile*> ImportClosure() const;

  TCodeProject* project_;
  TCodeFile* file_ = nullptr;
  TSymbolNode* root_ = nullptr;
  TTextPosition caret_;
  int wanted_ = 1;  // the argument count the overload choice aims at
};

// The number of parameters of a callee: its parameter declarations, else the
// pieces of its parameter text.
int ParamCountOf(const TSymbolNode* node);
// Among the candidates, the first with `wanted` parameters, else the one with
// the fewest parameters above it, else the first; null for none.
TSymbolNode* ChooseOverload(const TNodeList& candidates, int wanted);

// The hint's lines: every overload of `callee` (the callee's own line in the
// bright colours, its parameter number `paramIndex` bold and highlighted).
TStyledText BuildSignatureHint(TSymbolNode* callee, int paramIndex);
