#include "ide/language/core/dump.h"

#include <cstdio>

#include "ide/language/core/text_utils.h"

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
        if (byte < 32 || byte >= 127) {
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

std::string FormatToken(const TToken& token) {
  return std::to_string(token.Line) + ":" + std::to_string(token.Col) + "-" + std::to_string(token.EndLine) + ":" +
         std::to_string(token.EndCol) + " " + TokenTypeName(token.Kind) + " \"" + EscapeText(token.Text) + "\"";
}

const char* ErrorTypeName(TErrorType type) {
  switch (type) {
    case etSyntaxError: return "error";
    case etWarning: return "warning";
    case etInfo: return "info";
    default: return "none";
  }
}

const char* DiagnosticStageName(TDiagnosticStage stage) {
  switch (stage) {
    case dsLexer: return "Lexer";
    case dsParser: return "Parser";
    case dsSemantic: return "Semantic";
  }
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
