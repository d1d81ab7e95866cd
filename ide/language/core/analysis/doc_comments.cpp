/*
 * Turns source comments into declaration docs. CollectBlocks lexes the source keeping comments,
 * cleans each one, splits it into a summary and tag-based details, merges consecutive line-start
 * comments into one block and marks comments that follow code on their line as trailing.
 * AttachDocComments then gives a leading block to a declaration starting on the next line, and a
 * trailing block to the nearest member to its left on its line. A node that already has a
 * description is never overwritten.
 */
#include "ide/language/core/analysis/doc_comments.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Lines are 1-based as the lexer counts them; endLine covers every line a multi-line comment
// spans, and trailing is true when code precedes the comment on its line.
struct DocBlock {
  bool trailing = false;
  int32_t startLine = 0;
  int32_t endLine = 0;
  int32_t column = 0;
  std::string summary;
  std::string details;
};

std::string NormaliseBreaks(std::string text) {
  // A \r\n pair becomes two breaks; ParseDocText skips the empty line this creates.
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

bool AtLineStart(const std::vector<std::string_view>& lines, const TToken& token) {
  if (token.Line < 1 || token.Line > static_cast<int32_t>(lines.size())) return false;
  const std::string_view line = lines[static_cast<size_t>(token.Line - 1)];
  // Col is 1-based; a column past the line end is clamped to it.
  const size_t before = std::min(line.size(), static_cast<size_t>(std::max(token.Col - 1, 0)));
  return Trim(line.substr(0, before)).empty();
}

std::string CleanComment(const std::string& text) {
  std::vector<std::string> kept;
  for (const std::string& raw : SplitText(NormaliseBreaks(text), '\n')) {
    std::string_view line = Trim(raw);
    // A leading '*' is removed from each line, as in a ' * text' line.
    if (!line.empty() && line.front() == '*') line = Trim(line.substr(1));
    if (kept.empty() && line.empty()) continue;  // leading empty lines
    kept.emplace_back(line);
  }
  return std::string(Trim(JoinTexts(kept, "\r\n")));
}

std::string AfterPrefix(std::string_view line, size_t length) { return std::string(Trim(line.substr(length))); }

void ParseDocText(const std::string& text, std::string& summary, std::string& details) {
  std::vector<std::string> summaryLines;
  std::vector<std::string> detailLines;
  for (const std::string& raw : SplitText(NormaliseBreaks(text), '\n')) {
    const std::string_view line = Trim(raw);
    if (line.empty()) continue;
    // Tags match case-insensitively; the number after each is the tag's length. Example: '@param
    // count  items' gives 'param count: items', and a bare '@param' gives 'param: '.
    if (StartsWithIgnoringCase(line, "@param")) {
      const std::string rest = AfterPrefix(line, 6);
      const size_t nameEnd = rest.find_first_of(" \t");
      const std::string name = rest.substr(0, nameEnd);
      const std::string description = nameEnd == std::string::npos ? std::string() : AfterPrefix(rest, nameEnd);
      detailLines.push_back(name.empty() ? "param: " + description : "param " + name + ": " + description);
    } else if (StartsWithIgnoringCase(line, "@return")) {
      detailLines.push_back("returns: " + AfterPrefix(line, 7));
    } else if (StartsWithIgnoringCase(line, "@note")) {
      detailLines.push_back("note: " + AfterPrefix(line, 5));
    } else if (StartsWithIgnoringCase(line, "@example")) {
      detailLines.push_back("example: " + AfterPrefix(line, 8));
    } else if (StartsWithIgnoringCase(line, "@see")) {
      detailLines.push_back("see: " + AfterPrefix(line, 4));
    } else if (line.front() == '@') {
      detailLines.emplace_back(line.substr(1));
    } else if (detailLines.empty()) {
      summaryLines.emplace_back(line);
    } else {
      detailLines.back() += ' ';
      detailLines.back() += line;
    }
  }
  summary = std::string(Trim(JoinTexts(summaryLines, "\n")));
  details = std::string(Trim(JoinTexts(detailLines, "\n")));
}

void AppendMerged(std::string& into, const std::string& text) {
  if (text.empty()) return;
  if (!into.empty()) into += "\r\n";
  into += text;
}

std::vector<DocBlock> CollectBlocks(const std::string& source) {
  std::vector<DocBlock> blocks;
  const std::vector<std::string_view> lines = SourceLines(source);
  TLexer lexer(nullptr, -1, std::string(), source, false);
  lexer.KeepComments = true;
  int current = -1;  // the leading block that the next comment line may extend
  for (;;) {
    const TToken& token = lexer.NextToken();
    if (token.Kind == ttEOF) break;
    // Any code token ends the run, so a comment separated from the previous one by code starts a
    // new block.
    if (token.Kind != ttCommentSingleLine && token.Kind != ttCommentMultiLine) {
      current = -1;
      continue;
    }
    const std::string text = CleanComment(token.Text);
    const bool leading = AtLineStart(lines, token);
    if (!leading) current = -1;
    if (text.empty()) {
      current = -1;
      continue;
    }
    DocBlock block;
    ParseDocText(text, block.summary, block.details);
    block.trailing = !leading;
    block.startLine = token.Line;
    block.endLine = token.Line + CountLineBreaks(token.Text);
    block.column = token.Col;
    if (leading && current >= 0 && token.Line <= blocks[static_cast<size_t>(current)].endLine + 1) {
      DocBlock& merged = blocks[static_cast<size_t>(current)];
      AppendMerged(merged.summary, block.summary);
      AppendMerged(merged.details, block.details);
      merged.endLine = block.endLine;
      continue;
    }
    blocks.push_back(std::move(block));
    // Only a leading block can be extended; a trailing one ends the run.
    current = leading ? static_cast<int>(blocks.size()) - 1 : -1;
  }
  return blocks;
}

bool TokenBefore(const TSymbolNode* a, const TSymbolNode* b) {
  return a->Token->Line < b->Token->Line || (a->Token->Line == b->Token->Line && a->Token->Col < b->Token->Col);
}

}  // namespace

void AttachDocComments(const std::string& source, TSymbolNode* root) {
  if (!root || source.empty()) return;
  const std::vector<DocBlock> blocks = CollectBlocks(source);
  if (blocks.empty()) return;
  TNodeList declarations;
  TNodeList members;
  root->Walk([&](TSymbolNode* node) {
    if (!node->Token) return;
    const TNodeType kind = node->Kind;
    if (kind == ntConstant || kind == ntFunction || kind == ntClass || kind == ntMethod || kind == ntEnum)
      declarations.push_back(node);
    // Constants are collected as both, so they can take a leading or a trailing block.
    if (kind == ntConstant || kind == ntVarDeclaration || IsThisFieldAssignment(node)) members.push_back(node);
  });
  std::stable_sort(declarations.begin(), declarations.end(), TokenBefore);
  // Stable ordering makes the tie-break below follow walk order for members at the same position.
  std::stable_sort(members.begin(), members.end(), TokenBefore);
  // One pass each way: leading blocks by the line they end on (the first such
  // block serves), members by the line they start on.
  std::unordered_map<int32_t, const DocBlock*> leadingByEnd;
  for (const DocBlock& block : blocks)
    if (!block.trailing) leadingByEnd.emplace(block.endLine, &block);
  // Leading blocks: the declaration must start on the very next line.
  for (TSymbolNode* declaration : declarations) {
    if (!declaration->Description.empty()) continue;
    auto found = leadingByEnd.find(declaration->Token->Line - 1);
    if (found == leadingByEnd.end()) continue;
    declaration->Description = found->second->summary;
    declaration->Documentation = found->second->details;
  }
  std::unordered_map<int32_t, TNodeList> membersByLine;
  for (TSymbolNode* member : members) membersByLine[member->Token->Line].push_back(member);
  // Trailing blocks: the nearest member to the comment's left on its line.
  for (const DocBlock& block : blocks) {
    if (!block.trailing) continue;
    auto line = membersByLine.find(block.startLine);
    if (line == membersByLine.end()) continue;
    TSymbolNode* chosen = nullptr;
    for (TSymbolNode* member : line->second)
      if (member->Description.empty() && member->Token->Col < block.column &&
          (!chosen || member->Token->Col > chosen->Token->Col))
        chosen = member;
    if (!chosen) continue;
    chosen->Description = block.summary;
    if (chosen->Documentation.empty()) chosen->Documentation = block.details;
  }
}
