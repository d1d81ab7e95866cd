/*
 * Turns the language services' results into stable plain text: escaped strings, token and
 * diagnostic lines, indented tree dumps, sorted type-table listings, and answers to editor-style
 * queries. DumpAnalysis and DumpCheck analyse the whole in-memory project before printing
 * anything. DumpQuery parses "KIND FILE LINE COL", turns the column into a caret position, then
 * hands it to the navigator, the hover resolver, a fresh completion manager or the call-hint
 * resolver. Node ids and generated foreach names are printed relative to the root or blanked, and
 * every listing is sorted, so the output does not depend on creation or iteration order.
 */
#include "ide/language/core/features/dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ide/language/core/features/call_hint.h"
#include "ide/language/core/features/code_navigator.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/features/error_list.h"
#include "ide/language/core/features/hover.h"
#include "ide/language/core/syntax/text_lines.h"
#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/core/analysis/type_inference_analyzer.h"

// Named escapes come first, then hex for anything else outside printable ASCII. A tab becomes \t,
// byte 0xE9 becomes \xE9, and a quote becomes \". The unsigned copy keeps bytes above 127 from
// testing as negative.
std::string EscapeText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      case '\t': result += "\\t"; break;
      case '\0': result += "\\0"; break;
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      default:
        // This branch covers the remaining control bytes and every byte from 127 up, so each byte
        // of a multi-byte UTF-8 character is escaped separately.
        if (byte < 32 || byte >= 127) {
          char buffer[8];
          // "\xNN" plus its terminator is five characters, well within the eight-byte buffer.
          std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
          result += buffer;
        } else {
          result += c;
        }
    }
  }
  return result;
}

std::string FormatToken(const TToken& token) {
  return std::to_string(token.Line) + ":" + std::to_string(token.Col) + "-" + std::to_string(token.EndLine) + ":" +
         std::to_string(token.EndCol) + " " + TokenTypeName(token.Kind) + " \"" + EscapeText(token.Text) + "\"";
}

// Any other value, including an unknown one, prints as "none".
const char* ErrorTypeName(TErrorType type) {
  switch (type) {
    case etSyntaxError: return "error";
    case etWarning: return "warning";
    case etInfo: return "info";
    default: return "none";
  }
}

// Records are printed in the order given, with only the last part of each file name; DumpCheck
// instead keeps project-relative paths.
std::string FormatDiagnostics(const std::vector<TErrorRecord>& records) {
  std::string out;
  for (const TErrorRecord& record : records) {
    out += std::string(FileNamePart(record.FileName)) + ":" + std::to_string(record.Line) + ":" +
           std::to_string(record.Column) + "-" + std::to_string(record.EndLine) + ":" +
           std::to_string(record.EndColumn) + " " + ErrorTypeName(record.ErrorType) + " " +
           DiagnosticStageName(record.Stage) + " \"" + EscapeText(record.Message) + "\"\n";
  }
  return out;
}

namespace {

// Prints one node per line, then recurses into Children, then the Left and Right operands, each
// one level deeper. Optional fields appear only when set, and ids are printed as offsets from
// baseId.
void DumpNode(const TSymbolNode& node, int32_t baseId, int depth, const char* label, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += label;
  std::string name = node.Name;
  // Names made from an id (the foreach literal's variable) are shown relative too.
  const std::string foreachPrefix = "@foreach_target_";
  if (name.rfind(foreachPrefix, 0) == 0 && name.size() > foreachPrefix.size())
    name = foreachPrefix + "#" + std::to_string(std::stoll(name.substr(foreachPrefix.size())) - baseId);
  out += EscapeText(name);
  out += " [";
  out += NodeTypeName(node.Kind);
  out += "] #" + std::to_string(node.Id - baseId);
  if (node.Token)
    out += " @" + std::to_string(node.Token->Line) + ":" + std::to_string(node.Token->Col) + "-" +
           std::to_string(node.Token->EndLine) + ":" + std::to_string(node.Token->EndCol);
  // The end position is printed only when at least one of its parts is nonzero.
  if (node.EndLine != 0 || node.EndCol != 0)
    out += " end=" + std::to_string(node.EndLine) + ":" + std::to_string(node.EndCol);
  if (!node.Value.empty()) out += " value=\"" + EscapeText(node.Value) + "\"";
  if (node.ValueType != vtNil) out += std::string(" ") + ValueTypeName(node.ValueType);
  if (!node.Operator.empty()) out += " op=\"" + EscapeText(node.Operator) + "\"";
  if (node.ParamCount != 0) out += " params=" + std::to_string(node.ParamCount);
  if (node.IsMethod) out += " method";
  if (!node.Signature.empty()) out += " sig=\"" + EscapeText(node.Signature) + "\"";
  if (!node.Description.empty()) out += " desc=\"" + EscapeText(node.Description) + "\"";
  if (!node.Documentation.empty()) out += " doc=\"" + EscapeText(node.Documentation) + "\"";
  out += '\n';
  for (const TNodePtr& child : node.Children)
    if (child) DumpNode(*child, baseId, depth + 1, "", out);
  if (node.Left) DumpNode(*node.Left, baseId, depth + 1, "L:", out);
  if (node.Right) DumpNode(*node.Right, baseId, depth + 1, "R:", out);
}

}  // namespace

// The root's own id is the base, so the root prints as #0.
std::string DumpTree(const TSymbolNode& root) {
  std::string out;
  DumpNode(root, root.Id, 0, "", out);
  return out;
}

namespace {

// kNoScopeEnd prints as "max"; for example, Position(kNoScopeEnd, 5) gives "max:5".
std::string Position(int32_t line, int32_t column) {
  auto part = [](int32_t value) { return value == kNoScopeEnd ? std::string("max") : std::to_string(value); };
  return part(line) + ":" + part(column);
}

std::string DescribeType(const std::string& name, TInferredTypeKind kind) {
  return name + " (" + InferredKindToStr(kind) + ")";
}

}  // namespace

// Flattens the per-name entry lists and sorts them by name, file id, line, column and scope, so
// the listing does not depend on the table's iteration order. Member types are copied into a
// std::map, which sorts them by key.
std::string DumpTypeTable(const TTypeInferenceTable& table) {
  std::vector<const TTypeInferenceEntry*> entries;
  for (const auto& [name, list] : table.Entries())
    for (const TTypeInferenceEntry& entry : list) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const TTypeInferenceEntry* a, const TTypeInferenceEntry* b) {
    return std::tie(a->Name, a->FileId, a->Line, a->Column, a->ScopePath) <
           std::tie(b->Name, b->FileId, b->Line, b->Column, b->ScopePath);
  });
  std::string out;
  for (const TTypeInferenceEntry* entry : entries) {
    // The foreach literal's variable is named after a node id: not shown.
    std::string name = entry->Name;
    // The whole suffix is dropped here, unlike in DumpTree, because no base id is available to
    // make it relative.
    if (name.rfind("@foreach_target_", 0) == 0) name = "@foreach_target_#";
    out += name + ": " + DescribeType(entry->TypeName, entry->Kind) + " " +
           std::string(FileNamePart(entry->FileName)) + "@" + Position(entry->Line, entry->Column) + " in " +
           entry->ScopePath + " [" + Position(entry->ScopeStartLine, entry->ScopeStartColumn) + "-" +
           Position(entry->ScopeEndLine, entry->ScopeEndColumn) + "]";
    if (entry->IsInstance) out += " instance";
    if (!entry->ElementTypeName.empty()) out += " elements=" + DescribeType(entry->ElementTypeName, entry->ElementKind);
    if (!entry->IsCurrent) out += " stale";
    out += "\n";
  }
  std::map<std::string, const TTypeInferenceEntry*> members;
  for (const auto& [key, entry] : table.MemberTypes()) members[key] = &entry;
  for (const auto& [key, entry] : members) {
    out += "member " + key + ": " + DescribeType(entry->TypeName, entry->Kind);
    if (entry->IsInstance) out += " instance";
    out += "\n";
  }
  return out;
}

// Analyses every file first. Then, per file, it lists the function return types sorted by path and
// every node that carries a description or documentation, and finally the shared type table.
std::string DumpAnalysis(TMemoryProject& project) {
  project.AnalyzeAll();
  std::string out;
  for (TCodeFile* file : project.CodeFiles()) {
    TSymbolNode* root = file->Code().AST.get();
    if (!root) continue;
    out += "== " + file->FilePathRelative() + "\n";
    // Analysing a file again changes no entry; it brings back its return types.
    project.TypeAnalyzer().AnalyzeFile(root, file->FullPath(), file->Id());
    // The analyzer's return map is copied into a std::map so the paths print in sorted order.
    std::map<std::string, TFunctionReturnInfo> returns(project.TypeAnalyzer().FunctionReturns().begin(),
                                                       project.TypeAnalyzer().FunctionReturns().end());
    for (const auto& [path, info] : returns) out += "returns " + path + ": " + DescribeType(info.TypeName, info.Kind) + "\n";
    // The description is printed even when empty, as long as the node has documentation.
    root->Walk([&out](TSymbolNode* node) {
      if (node->Description.empty() && node->Documentation.empty()) return;
      out += "doc " + node->Name + " [" + NodeTypeName(node->Kind) + "] @" + std::to_string(node->Line()) + ": \"" +
             EscapeText(node->Description) + "\"";
      if (!node->Documentation.empty()) out += " / \"" + EscapeText(node->Documentation) + "\"";
      out += "\n";
    });
  }
  out += "== types\n" + DumpTypeTable(project.TypeTable());
  return out;
}

std::string DumpCheck(TMemoryProject& project, const std::string& activeFile) {
  project.AnalyzeAll();
  TCodeFile* active = project.File(activeFile);
  // Falls back to the first code file when activeFile names none. With no files, no semantic check
  // runs and only the analysis diagnostics are listed.
  if (!active && !project.CodeFiles().empty()) active = project.CodeFiles().front();
  if (active) project.RunSemanticCheck(*active);
  std::vector<TErrorRecord> records = project.Errors().GetAllDiagnostics();
  // Strips the project folder from the front of each path: with folder "/p", "/p/src/a.x" becomes
  // "src/a.x". Paths outside the folder are kept whole.
  const std::string folder = project.ProjectFolder() + "/";
  for (TErrorRecord& record : records)
    if (record.FileName.rfind(folder, 0) == 0) record.FileName = record.FileName.substr(folder.size());
  // The stable sort keeps the store's order for records with equal keys.
  std::stable_sort(records.begin(), records.end(), [](const TErrorRecord& a, const TErrorRecord& b) {
    return std::tie(a.FileName, a.Line, a.Column, a.Message) < std::tie(b.FileName, b.Line, b.Column, b.Message);
  });
  std::string out;
  for (const TErrorRecord& record : records)
    out += record.FileName + ":" + std::to_string(record.Line) + ":" + std::to_string(record.Column) + "-" +
           std::to_string(record.EndLine) + ":" + std::to_string(record.EndColumn) + " " +
           ErrorTypeName(record.ErrorType) + " " + DiagnosticStageName(record.Stage) + " \"" +
           EscapeText(record.Message) + "\"\n";
  return out;
}

namespace {

// Uses "?" when the file is unknown and adds a position only when the node has a token.
std::string NodeLocation(TSymbolNode* node, TCodeFile* file) {
  std::string where = file ? file->FilePathRelative() : std::string("?");
  if (node->Token) where += ":" + std::to_string(node->Line()) + ":" + std::to_string(node->Col());
  return where + " " + EscapeText(node->Name) + " [" + NodeTypeName(node->Kind) + "]";
}

}  // namespace

// Splits on blanks and drops empty words, so extra blanks are harmless. Fewer than four words gets
// the usage line.
std::string DumpQuery(TMemoryProject& project, const std::string& query) {
  std::vector<std::string> words;
  for (std::string& word : SplitText(query, ' '))
    if (!word.empty()) words.push_back(std::move(word));
  if (words.size() < 4) return "usage: KIND FILE LINE COL\n";
  const std::string& kind = words[0];
  TMemoryCodeFile* file = project.File(words[1]);
  if (!file) return "no file " + words[1] + "\n";
  const TStringLines lines(file->Text());
  // The column as a number, or as /text/ or /text/+N: where text starts on the
  // line (plus N).
  const int32_t lineNumber = std::atoi(words[2].c_str());
  int32_t column = std::atoi(words[3].c_str());
  // A column like "/foo/+2" on the line "x = foo()" finds foo at index 4, giving column 4+1+2 = 7.
  // Without "+N", std::atoi of the empty rest adds 0.
  if (words[3].size() > 1 && words[3][0] == '/') {
    // The search starts at 1 so the opening slash is not taken as the closing one.
    const size_t close = words[3].find('/', 1);
    if (close == std::string::npos) return "bad column " + words[3] + "\n";
    std::string needle = words[3].substr(1, close - 1);
    std::replace(needle.begin(), needle.end(), '~', ' ');
    const size_t at = lines.Line(lineNumber).find(needle);
    if (at == std::string::npos) return "no \"" + needle + "\" on line " + words[2] + "\n";
    column = static_cast<int32_t>(at) + 1 + std::atoi(words[3].c_str() + close + 1);
  }
  const TTextPosition pos{column, lineNumber};
  std::string out;
  if (kind == "definition") {
    TCodeNavigator navigator(&project);
    TCodeFile* declFile = nullptr;
    TSymbolNode* found = navigator.FindDefinition(lines, pos, file, declFile);
    return found ? NodeLocation(found, declFile) + "\n" : "none\n";
  }
  if (kind == "hover" || kind == "hover-styled") {
    const std::string word = TCodeNavigator::GetHoverWordAt(lines, pos);
    out = "word \"" + EscapeText(word) + "\"\n";
    THoverResolver hover(&project);
    TSymbolNode* declaration = nullptr;
    std::string qualifier;
    if (!hover.Resolve(word, pos, lines, file, declaration, qualifier)) return out + "hidden\n";
    const TStyledText text = hover.Describe(declaration, qualifier, file, pos);
    if (kind == "hover-styled") return out + DescribeStyledText(text);
    for (const std::string& line : SplitText(PlainText(text), '\n')) out += "| " + line + "\n";
    return out;
  }
  if (kind == "complete") {
    // An optional fifth word caps the number of printed items; the default is 12.
    const size_t limit = words.size() > 4 ? static_cast<size_t>(std::atoi(words[4].c_str())) : 12;
    const std::string line = lines.Line(pos.Y);
    // The word being typed: the identifier right before the caret.
    size_t start = std::min(static_cast<size_t>(std::max(pos.X - 1, 0)), line.size());
    const size_t end = start;
    while (start > 0 && IsIdentifierChar(line[start - 1])) --start;
    const std::string typed = line.substr(start, end - start);
    // A fresh manager per query; its sources are refreshed before FillList builds the items.
    TCodeCompletionManager manager(&project, file->Id());
    manager.RefreshSources(file);
    manager.FillList(line, pos.X, pos.Y);
    const std::vector<TCompletionItem> visible = manager.VisibleItems(typed);
    // The header compares the items matching the typed word with all the items FillList produced.
    out = "typed \"" + typed + "\"" + (manager.Context().HasDot ? " member" : "") + ": " +
          std::to_string(visible.size()) + " of " + std::to_string(manager.Items().size()) + " items\n";
    if (visible.empty()) return out + "No matches\n";
    for (size_t i = 0; i < visible.size() && i < limit; ++i)
      out += std::to_string(visible[i].Priority) + " " + visible[i].Name + " [" + visible[i].Kind + "] " +
             visible[i].Signature + "\n";
    return out;
  }
  if (kind == "hint") {
    // Only the caret's line is tokenized, so a call whose opening parenthesis is on an earlier
    // line is reported as "no call".
    const TCallHintContext context = FindCallContext(TokenizeForHint(lines.Line(pos.Y)), pos.X);
    if (!context.Found) return "no call\n";
    out = "call " + std::string(context.Kind == 2 ? context.Qualifier + "." : "") + context.FuncName + " argument " +
          std::to_string(context.ParamIndex) + "\n";
    TCallHintResolver resolver(&project);
    TSymbolNode* callee = resolver.ResolveCallee(context, file, pos);
    if (!callee) return out + "hidden\n";
    out += "callee " + EscapeText(callee->Name) + " [" + NodeTypeName(callee->Kind) + "]\n";
    // One line per overload; the active one (the callee's) is the one whose
    // name is drawn in the bright colour.
    const TStyledText text = BuildSignatureHint(callee, context.ParamIndex);
    std::string current;
    bool active = false;
    auto flush = [&] {
      if (!current.empty()) out += std::string(active ? "> " : "  ") + current + "\n";
      current.clear();
    };
    // Groups runs into lines: a line starts at the first run or at any run with NewLine, and that
    // run's colour decides the marker. Bold runs are wrapped in asterisks. flush skips empty
    // lines.
    for (size_t i = 0; i < text.size(); ++i) {
      if (i == 0 || text[i].NewLine) {
        flush();
        active = text[i].Color == 0xFFC887;
      }
      current += text[i].Bold ? "*" + text[i].Text + "*" : text[i].Text;
    }
    flush();
    return out;
  }
  return "unknown query " + kind + "\n";
}
