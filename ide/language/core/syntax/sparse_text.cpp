/*
 * Implements the setters of a text that owns a heap string only while it is non-empty: assigning
 * an empty value frees it, and appending allocates only when there is something to add, so empty()
 * tests the pointer alone.
 */
#include "ide/language/core/syntax/sparse_text.h"

#include <ostream>

TSparseText& TSparseText::operator=(std::string&& text) {
  if (text.empty())
    text_.reset();
  else if (text_)
    *text_ = std::move(text);
  else
    text_ = std::make_unique<std::string>(std::move(text));
  return *this;
}

TSparseText& TSparseText::operator=(std::string_view text) {
  if (text.empty())
    text_.reset();
  else if (text_)
    text_->assign(text);
  else
    text_ = std::make_unique<std::string>(text);
  return *this;
}

TSparseText& TSparseText::operator+=(std::string_view text) {
  if (text.empty()) return *this;
  if (!text_) text_ = std::make_unique<std::string>();
  text_->append(text);
  return *this;
}

const std::string& TSparseText::Empty() {
  // One shared empty string lets str() return a reference when nothing is allocated.
  static const std::string empty;
  return empty;
}

std::string TSparseText::Joined(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

std::ostream& operator<<(std::ostream& out, const TSparseText& text) { return out << text.str(); }
