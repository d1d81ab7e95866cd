/*
 * Runs the string natives in vm.StringMethods through the BuiltinsTest fixture. Each CallCase row
 * gives a method name, the receiver followed by the arguments, and the expected shown result or
 * error text, and ExpectMethods checks every row of a table. Arg::Of passes a Value that already
 * exists and Arg::Nil passes a nil. Plain literals stand for strings, integers, floats and
 * booleans, so 1 and 1.0 are different arguments. Some tests compare Values directly rather than
 * their shown text, to check which object comes back, and one table checks the global encode64
 * through ExpectGlobals.
 */
#include "tests/unit/builtins/builtins_fixture.h"

namespace {

using StringMethodsTest = BuiltinsTest;

// The optional integer of find picks the nth non-overlapping match, counted from 1. For
// "abcabcabc" and "bc", 2 gives index 4 and 3 gives 7. Asking for 4 gives -1 because there are
// only three matches. count also skips overlaps, so "aaaa" holds "aa" twice. An empty needle
// counts 0 for count but is true for contains and endsWith.
TEST_F(StringMethodsTest, SearchesAndCounts) {
  // The find row with both an integer substring and a float index expects the index error, so the
  // index is checked before the substring. Arity errors name the method and the number of
  // arguments after the receiver.
  const CallCase cases[] = {
      {"size", {"abc"}, "3"},
      {"size", {"abc", 1}, "ERR_INVALID_ARG_NUMBER: Method 'size()' takes no arguments, but got 1."},
      {"find", {"abcabcabc", "bc"}, "1"},
      {"find", {"abcabcabc", "bc", 1}, "1"},
      {"find", {"abcabcabc", "bc", 2}, "4"},
      {"find", {"abcabcabc", "bc", 3}, "7"},
      {"find", {"abcabcabc", "bc", 4}, "-1"},
      {"find", {"abcabcabc", "zz", 0}, "0"},
      {"find", {"aaaa", "aa", 2}, "2"},  // occurrences do not overlap
      {"find", {"abc", "", 2147483647}, "0"},  // at once, not after 2^31 empty matches
      {"find", {"abc", "bc", 1.0}, "ERR_TYPE_MISMATCH: Index passed to 'find()' must be an integer."},
      {"find", {"abc", 5, 1.0}, "ERR_TYPE_MISMATCH: Index passed to 'find()' must be an integer."},
      {"find", {"abc", 5}, "ERR_TYPE_MISMATCH: Substring passed to 'find()' must be a string."},
      {"find", {"abc"}, "ERR_INVALID_ARG_NUMBER: Method 'find()' takes 1 or 2 arguments, but got 0."},
      {"contains", {"hello", "ell"}, "true"},
      {"contains", {"hello", ""}, "true"},
      {"contains", {"hello", "elo"}, "false"},
      {"contains", {"hello", 1}, "ERR_TYPE_MISMATCH: Argument for 'contains()' must be a string."},
      {"startsWith", {"hello", "he"}, "true"},
      {"startsWith", {"hello", "hello!"}, "false"},
      {"startsWith", {"hello", "lo"}, "false"},
      {"endsWith", {"hello", "lo"}, "true"},
      {"endsWith", {"hello", ""}, "true"},
      {"endsWith", {"lo", "hello"}, "false"},
      {"endsWith", {"hello"}, "ERR_INVALID_ARG_NUMBER: Method 'endsWith()' takes 1 argument, but got 0."},
      {"count", {"aaaa", "aa"}, "2"},
      {"count", {"abcabc", "c"}, "2"},
      {"count", {"abc", ""}, "0"},
      {"count", {"abc", Arg::Nil()}, "ERR_TYPE_MISMATCH: Argument for 'count()' must be a string."},
  };
  ExpectMethods(vm.StringMethods, cases);
}

// replace works left to right without overlap, so "aaaa" with "aa"→"b" gives "bb", and an empty
// search text is refused. split keeps empty fields between separators and at the end, and an empty
// receiver still gives one empty field. An empty separator cuts the text into single bytes, and
// for an empty receiver that gives an empty list. strip removes tab, newline, vertical tab, form
// feed, carriage return and space.
TEST_F(StringMethodsTest, NewTexts) {
  const CallCase cases[] = {
      {"lower", {"AbC-1z"}, "\"abc-1z\""},
      {"upper", {"AbC-1z"}, "\"ABC-1Z\""},
      {"upper", {"a", 1}, "ERR_INVALID_ARG_NUMBER: Method 'upper()' takes no arguments, but got 1."},
      {"replace", {"aaaa", "aa", "b"}, "\"bb\""},
      {"replace", {"a-b-c", "-", "--"}, "\"a--b--c\""},
      {"replace", {"a-b-c", "-", ""}, "\"abc\""},
      {"replace", {"abc", "x", "y"}, "\"abc\""},
      {"replace", {"abc", "", "y"}, "ERR_INVALID_VALUE: Text to replace in 'replace()' must not be empty."},
      {"replace", {"abc", "a", 1}, "ERR_TYPE_MISMATCH: Arguments for 'replace()' must be strings."},
      {"replace", {"abc", "a"}, "ERR_INVALID_ARG_NUMBER: Method 'replace()' takes 2 arguments, but got 1."},
      {"strip", {"  x  "}, "\"x\""},
      {"strip", {"\t\n\v\f\r x y \r\n"}, "\"x y\""},
      {"leftStrip", {"   "}, "\"\""},
      {"rightStrip", {"   "}, "\"\""},
      {"leftStrip", {"  a "}, "\"a \""},
      {"rightStrip", {"  a "}, "\"  a\""},
      {"split", {"a,,b", ","}, "[\"a\", \"\", \"b\"]"},
      {"split", {"abc", ","}, "[\"abc\"]"},
      {"split", {"", ","}, "[\"\"]"},
      {"split", {"a,b,", ","}, "[\"a\", \"b\", \"\"]"},
      {"split", {"a::b", "::"}, "[\"a\", \"b\"]"},
      {"split", {"abc", ""}, "[\"a\", \"b\", \"c\"]"},
      {"split", {"", ""}, "[]"},
      {"split", {"abc", 1}, "ERR_TYPE_MISMATCH: Argument for 'split()' must be a string."},
  };
  ExpectMethods(vm.StringMethods, cases);
}

// The result is compared as a Value, not as text, so a replace that finds nothing must hand back
// the receiver itself.
TEST_F(StringMethodsTest, ReplaceWithoutMatchReturnsTheReceiver) {
  Value text = Str("abc");
  EXPECT_EQ(Method(vm.StringMethods, "replace", {Arg::Of(text), "x", "y"}), text);
}

// toInt accepts leading whitespace but not trailing whitespace, reads hex and exponents, and
// truncates toward zero (-3.9 gives -3). Out-of-range input and "nan" give -2147483648. toFloat
// shows 0.1 as 0.10000000149011612, which is 0.1 held in single precision, and 1e39 is beyond that
// range, so it gives inf. toBool is false only for the empty string in these rows, and every is*
// test is false on "".
TEST_F(StringMethodsTest, NumbersAndTests) {
  const CallCase cases[] = {
      {"toInt", {"12"}, "12"},
      {"toInt", {" 12"}, "12"},
      {"toInt", {"0x1A"}, "26"},
      {"toInt", {"3.9"}, "3"},
      {"toInt", {"-3.9"}, "-3"},
      {"toInt", {"1e3"}, "1000"},
      {"toInt", {"3000000000"}, "-2147483648"},
      {"toInt", {"nan"}, "-2147483648"},
      {"toInt", {"12 "}, "ERR_TYPE_MISMATCH: Can not convert '12 ' to a number."},
      {"toInt", {""}, "ERR_TYPE_MISMATCH: Can not convert '' to a number."},
      {"toFloat", {"0.1"}, "0.10000000149011612"},
      {"toFloat", {"2"}, "2.0"},
      {"toFloat", {"1e39"}, "inf"},
      {"toFloat", {"abc"}, "Error(7)"},  // returned, not raised
      {"toFloat", {"1", 2}, "ERR_INVALID_ARG_NUMBER: Method 'toFloat()' takes no arguments, but got 1."},
      {"toBool", {""}, "false"},
      {"toBool", {"0"}, "true"},
      {"isAlpha", {""}, "false"},
      {"isAlpha", {"abc"}, "true"},
      {"isAlpha", {"abc1"}, "false"},
      {"isDigit", {"0123"}, "true"},
      {"isDigit", {"12a"}, "false"},
      {"isDigit", {""}, "false"},
      {"isAlnum", {"abc1"}, "true"},
      {"isAlnum", {"ab c"}, "false"},
      {"isAlnum", {""}, "false"},
      {"isAlpha", {"\xc3\xa9"}, "false"},  // bytes above 127 are not letters
  };
  ExpectMethods(vm.StringMethods, cases);
}

// Each element is turned into text before joining: nil shows as none and a nested list as Object.
// The separator goes only between elements, so an empty list gives "" and a single element gives
// just that element.
TEST_F(StringMethodsTest, JoinConvertsEveryElement) {
  Value mixed = List({1, 2.5, Arg::Nil(), true, "x"});
  const CallCase cases[] = {
      {"join", {",", Arg::Of(mixed)}, "\"1,2.5,none,true,x\""},
      {"join", {" and ", Arg::Of(List({"a", "b"}))}, "\"a and b\""},
      {"join", {"-", Arg::Of(List({}))}, "\"\""},
      {"join", {"-", Arg::Of(List({"only"}))}, "\"only\""},
      {"join", {"-", Arg::Of(List({Arg::Of(List({1}))}))}, "\"Object\""},
      {"join", {",", "abc"}, "ERR_TYPE_MISMATCH: Argument for 'join()' must be a list."},
      {"join", {","}, "ERR_INVALID_ARG_NUMBER: Method 'join()' takes 1 argument (a list), but got 0."},
  };
  ExpectMethods(vm.StringMethods, cases);
}

// Every native that builds a longer string checks the result against the
// string size limit (lowered here) before it allocates.
TEST_F(StringMethodsTest, LongerResultsStopAtTheStringLimit) {
  // With a limit of 8, a result of exactly 8 bytes is allowed and 9 is refused. "abc--def" has 8
  // bytes and passes, while "abc--defg" has 9 and fails. "1234--5678" has 10 bytes once its
  // elements become text.
  ScopedStringLengthLimit limit(8);
  const char* tooLong = "ERR_OUT_OF_MEMORY: String too long: the limit is 8 bytes.";
  const CallCase methods[] = {
      {"replace", {"abcd", "b", "bbb"}, "\"abbbcd\""},
      {"replace", {"abcd", "b", "bbbbbb"}, tooLong},
      {"join", {"--", Arg::Of(List({"abc", "def"}))}, "\"abc--def\""},
      {"join", {"--", Arg::Of(List({"abc", "defg"}))}, tooLong},
      {"join", {"--", Arg::Of(List({1234, 5678}))}, tooLong},  // elements turned into text
  };
  ExpectMethods(vm.StringMethods, methods);
  // encode64 turns each 3 input bytes into 4 characters. So "abcdef" (6 bytes) gives 8 characters
  // and fits, while "abcdefg" (7 bytes) needs 12 and fails.
  const CallCase globals[] = {
      {"encode64", {"abcdef"}, "\"YWJjZGVm\""},
      {"encode64", {"abcdefg"}, tooLong},
  };
  ExpectGlobals(globals);
}

// Bytes builds strings with an explicit length, so zero bytes are real characters here. Splitting
// on "\0" gives three parts and count finds 2 zeros. contains finds no "a\0c" run. upper changes
// the letters and keeps the zeros, which are shown as \0.
TEST_F(StringMethodsTest, ZeroBytesTakePartInSearches) {
  Value text = Bytes("a\0b\0c", 5);
  Value zero = Bytes("\0", 1);
  EXPECT_EQ(Show(Method(vm.StringMethods, "split", {Arg::Of(text), Arg::Of(zero)})), "[\"a\", \"b\", \"c\"]");
  EXPECT_EQ(Show(Method(vm.StringMethods, "count", {Arg::Of(text), Arg::Of(zero)})), "2");
  EXPECT_EQ(Show(Method(vm.StringMethods, "contains", {Arg::Of(text), Arg::Of(Bytes("a\0c", 3))})), "false");
  EXPECT_EQ(Show(Method(vm.StringMethods, "upper", {Arg::Of(text)})), "\"A\\0B\\0C\"");
}

// Both results must be the very Value made by Str("abc"), so a computed string equal to an
// existing one comes back as that same object.
TEST_F(StringMethodsTest, ResultsAreInterned) {
  Value existing = Str("abc");
  EXPECT_EQ(Method(vm.StringMethods, "lower", {"ABC"}), existing);
  EXPECT_EQ(Method(vm.StringMethods, "strip", {" abc "}), existing);
}

}  // namespace
