// Doc comments: documentation for the declarations of a parsed file, taken
// from the comments around them. A comment on the lines just above a function,
// method, class, enum or constant documents it (consecutive comment lines form
// one block); a comment at the end of a line that declares a variable, a
// constant or a this.member documents that. The text before the first @tag is
// the summary (a node's Description); the tag lines, rewritten ("@param x the
// column" -> "param x: the column", "@return" -> "returns: "), are its
// Documentation.
#pragma once

#include <cstdint>
#include <string>

class TSymbolNode;

void AttachDocComments(const std::string& source, TSymbolNode* root);
