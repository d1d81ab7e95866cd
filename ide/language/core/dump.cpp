/*
 * Turns tokens, diagnostics and symbol trees into plain text with one line per item, for tests and
 * debugging. Every string goes through EscapeText, so line breaks, quotes and control bytes inside
 * a name or message cannot break a line or end a quoted field early. DumpTree walks a node, then
 * its children, then its Left and Right operands, indenting two spaces per level. It shows ids
 * relative to the root's id, so dumps of separate parses can be compared.
 */
#include "ide/language/core/dump.h"

#include <cstdio>

#include "ide/language/core/text_utils.h"

// Bytes below 32 or from 127 up, other than the named escapes, become \x and two upper-case hex
// digits, so a UTF-8 "é" comes out as "\xC3\xA9".
std::string EscapeText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    // The range test uses the unsigned byte, because a plain char may be signed and would then put
    // bytes from 128 up below zero.
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      case '\t': result += "\\t"; break;
      case '\0': result += "\\0"; break;
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      default:
        if (byte < 32 || byte >= 127) {
          // "\xHH" needs five bytes with its terminator, so eight is enough.
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
          result += buffer;
        } else {
          result += c;
        }
    }
  }
  return result;
}

// Gives "line:col-endLine:endCol Kind \"text\"", the same position layout that FormatDiagnostics
// and DumpNode use.
std::string FormatToken(const TToken& token) {
  return std::to_string(token.Line) + ":" + std::to_string(token.Col) + "-" + std::to_string(token.EndLine) + ":" +
         std::to_string(token.EndCol) + " " + TokenTypeName(token.Kind) + " \"" + EscapeText(token.Text) + "\"";
}

const char* ErrorTypeName(TErrorType type) {
  switch (type) {
    case etSyntaxError: return "error";
    case etWarning: return "warning";
    case etInfo: return "info";
    // Any other value, including an out-of-range one, prints as "none".
    default: return "none";
  }
}

const char* DiagnosticStageName(TDiagnosticStage stage) {
  switch (stage) {
    case dsLexer: return "Lexer";
    case dsParser: return "Parser";
    case dsSemantic: return "Semantic";
  }
  // Reached only by values outside the three stages, which print as an empty word.
  return "";
}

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

// `label` is "L:" or "R:" for an operand and empty for a child, and it goes straight after the
// indentation.
void DumpNode(const TSymbolNode& node, int32_t baseId, int depth, const char* label, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += label;
  std::string name = node.Name;
  // Names made from an id (the foreach literal's variable) are shown relative too.
  const std::string foreachPrefix = "@foreach_target_";
  // The rfind at position 0 tests for a prefix. With baseId 40, "@foreach_target_42" prints as
  // "@foreach_target_#2". The text after the prefix must start with digits, or std::stoll throws.
  if (name.rfind(foreachPrefix, 0) == 0 && name.size() > foreachPrefix.size())
    name = foreachPrefix + "#" + std::to_string(std::stoll(name.substr(foreachPrefix.size())) - baseId);
  out += EscapeText(name);
  out += " [";
  out += NodeTypeName(node.Kind);
  out += "] #" + std::to_string(node.Id - baseId);
  if (node.Token)
    out += " @" + std::to_string(node.Token->Line) + ":" + std::to_string(node.Token->Col) + "-" +
           std::to_string(node.Token->EndLine) + ":" + std::to_string(node.Token->EndCol);
  // An end of 0:0 means no end was set, and it is left out.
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
  // Null children are skipped. Children come before the operands, so in the output "L:" and "R:"
  // lines follow the child lines.
  for (const TNodePtr& child : node.Children)
    if (child) DumpNode(*child, baseId, depth + 1, "", out);
  if (node.Left) DumpNode(*node.Left, baseId, depth + 1, "L:", out);
  if (node.Right) DumpNode(*node.Right, baseId, depth + 1, "R:", out);
}

}  // namespace

std::string DumpTree(const TSymbolNode& root) {
  std::string out;
  // The root's own id is the base, so the root always shows as #0.
  DumpNode(root, root.Id, 0, "", out);
  return out;
}
