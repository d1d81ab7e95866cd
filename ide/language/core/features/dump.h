// Plain-text forms of the language services' results, one line per item: what
// the zorv-lang tool prints and what the golden tests compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/token.h"
#include "ide/language/core/analysis/type_inference_table.h"

class TMemoryProject;

// Control characters and bytes of 128 and more as \r, \n, \t, \0 or \xNN;
// quotes and backslashes escaped.
std::string EscapeText(std::string_view text);

// "1:1-1:4 ttIdentifier "abc""
std::string FormatToken(const TToken& token);

// One line per record: "file:line:col-endline:endcol type stage "message"",
// with the file name reduced to its last part.
std::string FormatDiagnostics(const std::vector<TErrorRecord>& records);

const char* ErrorTypeName(TErrorType type);      // "error", "warning", "info", "none"

// The tree below `root`, one node per line, indented two blanks per level:
//   Name [kind] #id @line:col-endline:endcol end=L:C value="..." vtX op="+" params=N method
// followed by "desc" and "doc" texts when set. Ids are counted from the root's,
// so dumps do not depend on how many nodes were made before; a Left or Right
// operand is marked "L:" or "R:".
std::string DumpTree(const TSymbolNode& root);

// One line per inferred-type entry, sorted by name, file, position and scope:
//   name: TypeName (Kind) file@line:col in Scope.Path [range] instance elements=T (Kind)
// then one line per member type ("Class.member: Type (Kind) instance").
std::string DumpTypeTable(const TTypeInferenceTable& table);

// What `zorv-lang analyze` prints for a project: per file its return types and
// documented declarations, then the type table.
std::string DumpAnalysis(TMemoryProject& project);

// What `zorv-lang check` prints for a project: after an analysis of every file
// and a semantic check with `activeFile` first (by relative path; the first
// file when empty or absent), every diagnostic, sorted by file, position and
// message.
std::string DumpCheck(TMemoryProject& project, const std::string& activeFile);

// Answers one query about an analysed project, as the editor would ask it:
//   definition FILE LINE COL        where the name there is declared
//   hover FILE LINE COL             the hover word and the hint's text lines
//   hover-styled FILE LINE COL      the same with each run's colour and weight
//   complete FILE LINE COL [N]      the first N (default 12) ranked items for the
//                                   caret, filtered by the word typed before it
//   hint FILE LINE COL              the call around the caret, its callee and
//                                   the signature lines (the active one marked)
// FILE is relative to the project folder; LINE and COL count from 1; COL may
// also be /text/ or /text/+N: where text (with "~" for a blank) starts on the
// line, plus N.
std::string DumpQuery(TMemoryProject& project, const std::string& query);
