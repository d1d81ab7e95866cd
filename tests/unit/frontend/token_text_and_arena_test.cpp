// Shared token texts and the block allocation of tree nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/front/ast.h"
#include "compiler/front/node_arena.h"
#include "compiler/front/token.h"

namespace {

TEST(TokenText, EqualTextsAreOneTextAndReadBackWhole) {
  // The cases are the empty text, one past 15 characters, one with an embedded NUL (length given
  // explicitly), and a lone 0xFF byte.
  const std::string texts[] = {"", "x", "ab", "longer_name_than_fifteen_chars", std::string("a\0b", 3), "\xff"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TokenText one(text);
    // The same bytes built from a string and from a string_view must be equal; size counts the
    // embedded NUL.
    TokenText two(std::string_view(text.data(), text.size()));
    EXPECT_TRUE(one == two);
    EXPECT_EQ(one.str(), text);
    EXPECT_EQ(one.size(), text.size());
    EXPECT_EQ(one.empty(), text.empty());
    EXPECT_TRUE(one == text);
  }
  EXPECT_FALSE(TokenText("ab") == TokenText("abc"));
  EXPECT_FALSE(TokenText("a") == TokenText("b"));
  // A default-built text equals the empty one.
  EXPECT_TRUE(TokenText() == TokenText(""));
}

// The scanner hands words over with the hash it made while reading them, and single
// characters without the table: both are the texts a string makes.
TEST(TokenText, HashedAndOneCharacterTextsAreTheInternedOnes) {
  const std::string texts[] = {"a", "ab", "while", "name_with_more_than_sixteen_chars", "\xff\x01"};
  for (const std::string& text : texts) {
    // The hash is built from kHashStart with one hashStep per character. fromHashed with that hash
    // must give the very text that plain construction gives.
    uint64_t hash = TokenText::kHashStart;
    for (const char c : text) hash = TokenText::hashStep(hash, c);
    EXPECT_TRUE(TokenText::fromHashed(text, hash) == TokenText(text)) << text;
  }
  // All 256 byte values, NUL and 0xFF included.
  for (int c = 0; c < 256; c++) {
    const TokenText one = TokenText::character(static_cast<char>(c));
    EXPECT_TRUE(one == TokenText(std::string(1, static_cast<char>(c)))) << c;
    EXPECT_EQ(one.str(), std::string(1, static_cast<char>(c)));
  }
}

TEST(TokenText, ReadsAsAString) {
  TokenText name("init");
  // The reference is taken before 5000 more texts are made and read again after, so earlier texts
  // must stay valid as the table grows.
  const std::string& view = name;
  EXPECT_EQ(view, "init");
  EXPECT_EQ(name + '@' + "2", "init@2");
  EXPECT_EQ("super." + name, "super.init");
  EXPECT_EQ(std::string("(") + name + ")", "(init)");
  EXPECT_STREQ(name.c_str(), "init");
  // Texts kept earlier stay valid while many more are added.
  std::vector<TokenText> many;
  for (int i = 0; i < 5000; i++) many.emplace_back("name_" + std::to_string(i));
  EXPECT_EQ(view, "init");
  EXPECT_EQ(many[1234].str(), "name_1234");
}

// More texts than the table keeps at hand, met again in another order: each keeps its one number.
TEST(TokenText, TextsMetAgainKeepTheirNumbers) {
  std::vector<std::string> texts;
  // 20000 distinct texts ("t0", "t7919", "t15838", ...), then every third one is revisited from
  // the last backwards.
  for (int i = 0; i < 20000; i++) texts.push_back("t" + std::to_string(i * 7919));
  std::vector<uint32_t> numbers;
  for (const std::string& text : texts) numbers.push_back(TokenText(text).number());
  for (int i = 19999; i >= 0; i -= 3) {
    const TokenText again(texts[i]);
    EXPECT_EQ(again.number(), numbers[i]) << texts[i];
    EXPECT_EQ(again.str(), texts[i]);
  }
  // Neighbouring texts must never share a number.
  for (int i = 1; i < 20000; i++) ASSERT_NE(numbers[i], numbers[i - 1]);
}

TEST(NodeArena, HandsOutSeparateObjectsAndReusesItsBlocksOnceAllAreFreed) {
  NodeArena arena;
  std::vector<void*> objects;
  for (int i = 0; i < 20000; i++) {  // several blocks
    // Sizes cycle through 24, 32, 40, 48 and 56 bytes.
    auto* bytes = static_cast<unsigned char*>(arena.allocate(24 + (i % 5) * 8));
    // The first byte is stamped with i. Checking all stamps after every allocation shows no two
    // objects overlap.
    bytes[0] = static_cast<unsigned char>(i);
    objects.push_back(bytes);
  }
  for (int i = 0; i < 20000; i++) EXPECT_EQ(*static_cast<unsigned char*>(objects[i]), static_cast<unsigned char>(i));
  EXPECT_EQ(arena.liveCount(), 20000u);
  void* first = objects[0];
  arena.release(objects[5]);
  void* extra = arena.allocate(24);
  // With a single object freed, the next allocation still does not return the first address.
  EXPECT_NE(extra, first);  // one object freed: nothing is reused yet
  // Releasing a null pointer must leave the live count unchanged.
  arena.release(nullptr);
  EXPECT_EQ(arena.liveCount(), 20000u);
  for (std::size_t i = 0; i < objects.size(); i++) {
    if (i != 5) arena.release(objects[i]);
  }
  EXPECT_EQ(arena.liveCount(), 1u);
  arena.release(extra);
  EXPECT_EQ(arena.liveCount(), 0u);
  // Once every object is freed, the next allocation returns the very first address again.
  EXPECT_EQ(arena.allocate(40), first);
}

TEST(NodeArena, TreesCanBeBuiltAndFreedRepeatedly) {
  for (int round = 0; round < 3; round++) {
    // Each of three rounds builds 2000 statements with plain new, reads the last one back, and
    // deletes the program.
    auto* program = new ASTProgram();
    for (int i = 0; i < 2000; i++) {
      auto* infix = new ASTInfixExpr();
      infix->operatorText = "+";
      infix->left = new ASTInteger(i);
      auto* name = new ASTIdentifier();
      name->name = "x" + std::to_string(i);
      infix->right = name;
      program->statements.push_back(infix);
    }
    EXPECT_EQ(static_cast<ASTIdentifier*>(static_cast<ASTInfixExpr*>(program->statements[1999])->right)->name, "x1999");
    delete program;
  }
}

}  // namespace
