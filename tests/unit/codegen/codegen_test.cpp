// Golden checks of the generator: listings, the symbol dump, constants and the
// limits that are compile errors.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "codegen_fixture.h"
#include "vm/opcodes.h"

namespace {

// repeat(3, i → to_string(i), ", ") gives "0, 1, 2"; the separator goes only between items, and a
// count of 0 gives "".
std::string repeat(int count, const std::function<std::string(int)>& item, const std::string& separator) {
  std::string text;
  for (int i = 0; i < count; i++) text += (i ? separator : "") + item(i);
  return text;
}

// True when sequence appears in code as one unbroken run, at any offset.
bool containsSequence(const std::vector<uint8_t>& code, const std::vector<uint8_t>& sequence) {
  return std::search(code.begin(), code.end(), sequence.begin(), sequence.end()) != code.end();
}

}  // namespace

// The whole code of <main> is compared exactly: 6 and 7 are constants 0 and 1, then MULT, the
// print instructions, and the return with HALT at the end. The listing lines are matched in full,
// Spanish headings included.
TEST_F(CodegenTest, ExpressionProgramCode) {
  CompileOutcome out = compile("println(6 * 7)\n");
  ASSERT_TRUE(out.errors.empty());
  ASSERT_NE(out.main, nullptr);
  std::vector<uint8_t> expected = {OP_CONSTANT8, 0, OP_CONSTANT8, 1, OP_MULT, OP_PRINT, OP_PRINTLN,
                                   OP_NIL,       OP_POP, OP_NIL, OP_RETURN, OP_HALT};
  EXPECT_EQ(out.code, expected);
  EXPECT_TRUE(out.hasListingLine("|          Disassemble : <main>"));
  EXPECT_TRUE(out.hasListingLine("<main>:"));
  EXPECT_TRUE(out.hasListingLine("000001   000000 |  CONSTANT8            0 '6\tI '"));
  EXPECT_TRUE(out.hasListingLine("     |   000004 |  MULT"));
  EXPECT_TRUE(out.hasListingLine("|   Constantes del Chunk 2  |"));
  EXPECT_TRUE(out.hasListingLine("000000  I   6'"));
  EXPECT_TRUE(out.hasListingLine("[5] Compilación a Bytecode ZORV:"));
  EXPECT_TRUE(out.hasListingLine("    - 1 instrucciones compiladas"));
}

// Nesting is checked through indentation and the nivel value: f sits under @GLOBAL at level 1, its
// block at level 2, and the local a is indented inside that block.
TEST_F(CodegenTest, SymbolDump) {
  CompileOutcome out = compile("func f()\n  var a = 1\nend\nvar x = [1]\nconst c = 2\n");
  ASSERT_TRUE(out.errors.empty());
  EXPECT_TRUE(out.hasListingLine("+ @GLOBAL  Index : 0 Type : Program nivel: 0"));
  EXPECT_NE(out.listing.find("\n  + f  Index : "), std::string::npos);
  EXPECT_NE(out.listing.find(" Type : Function declaration nivel: 1\n    + @BLOCK  Index : "), std::string::npos);
  EXPECT_NE(out.listing.find(" Type : Block stmt nivel: 2\n      -a  Type : Error    (3)\n"), std::string::npos);
  EXPECT_TRUE(out.hasListingLine("  -x  Type : Error    (1)"));
  EXPECT_TRUE(out.hasListingLine("  -c  Type : Error    (1)"));
}

// A redeclared global gives exactly one error, of kind SymTab, and a compile with errors leaves
// main null.
TEST_F(CodegenTest, DuplicateVariableIsOneSymTabError) {
  CompileOutcome out = compile("var x = 1\nvar x = 2\n");
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].kind, "SymTab");
  EXPECT_EQ(out.errors[0].message, "Var symbol previously declared 'x' on keyword");
  EXPECT_EQ(out.main, nullptr);
}

// Each CONSTANT8 takes 2 bytes and the first starts at offset 0. Element 254 (constant index 255)
// therefore starts at 254 × 2 = 508, and element 255 (index 256) at 510. Index 256 no longer fits
// in one byte, so it uses CONSTANT with the two bytes 0x01 0x00, high byte first.
TEST_F(CodegenTest, ConstantIndex255UsesConstant8And256UsesConstant) {
  // Constant 0 is the name "xs"; the list elements 0..256 take indices 1..257.
  CompileOutcome out = compile("var xs = [" + repeat(257, [](int i) { return std::to_string(i); }, ", ") + "]\n");
  ASSERT_TRUE(out.errors.empty());
  EXPECT_TRUE(containsSequence(out.code, {OP_CONSTANT8, 0xFF, OP_CONSTANT, 0x01, 0x00}));
  EXPECT_TRUE(out.hasListingLine("     |   000508 |  CONSTANT8          255 '254\tI '"));
  EXPECT_TRUE(out.hasListingLine("     |   000510 |  CONSTANT           256 '255\tI '"));
}

// The predefined names turn straight into constants: there are exactly four constants and no
// OP_GETGLOBAL at all, so no name string is stored and no global lookup happens.
TEST_F(CodegenTest, PredefinedNameCompilesAsItsConstant) {
  CompileOutcome out = compile("println(PI)\nprintln(tEnumerator, ERR_TIME_OUT, HW_WIN32)\n");
  ASSERT_TRUE(out.errors.empty());
  ASSERT_EQ(out.constants.size(), 4u);
  EXPECT_EQ(out.constants[0], DoubleValue(3.141592653589793));
  EXPECT_EQ(out.constants[1], IntValue(22));
  EXPECT_EQ(out.constants[2], IntValue(29));
  EXPECT_EQ(out.constants[3], IntValue(4));
  EXPECT_EQ(std::count(out.code.begin(), out.code.end(), (uint8_t)OP_GETGLOBAL), 0);
}

// Both assignments are refused with the same message: k is a user const and PI is predefined. The
// test counts the two matching errors and ignores any others.
TEST_F(CodegenTest, AssignmentToConstantsIsRefused) {
  CompileOutcome out = compile("const k = 1\nk = 2\nPI = 3\n");
  EXPECT_EQ(std::count_if(out.errors.begin(), out.errors.end(),
                          [](const CompileError& e) {
                            return e.kind == "Compiler" && e.message == "No se puede hacer una asignacion a la constante";
                          }),
            2);
}

// source is a function, so the large texts are built only when that case runs. kind and message
// must match a CompileError exactly.
struct LimitCase {
  const char* name;
  std::function<std::string()> source;
  const char* kind;
  const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class CodegenLimitTest : public CodegenTest, public ::testing::WithParamInterface<LimitCase> {};

// Every limit is a failed compile, so main must stay null. The failure message shows the first
// error found, if any.
TEST_P(CodegenLimitTest, ReportsTheLimit) {
  CompileOutcome out = compile(GetParam().source());
  EXPECT_TRUE(out.hasError(GetParam().kind, GetParam().message))
      << GetParam().name << ": " << (out.errors.empty() ? "no error" : out.errors[0].message);
  EXPECT_EQ(out.main, nullptr);
}

// statements(3, "x = 1") gives the statement three times joined by newlines, with no newline at
// the end.
std::string statements(int count, const std::string& statement) {
  return repeat(count, [&](int) { return statement; }, "\n");
}

// A function with many locals whose inner function reads them all through upvalues.
std::string upvalueSource() {
  // f3 reads the 200 locals of f1 and the 200 of f2, so it captures 400 variables through
  // upvalues. The expected error has kind Parser, not Compiler.
  auto locals = [](const char* prefix) {
    return repeat(200, [prefix](int i) { return "var " + std::string(prefix) + std::to_string(i) + " = 0"; }, "\n");
  };
  auto reads = [](const char* prefix) {
    return repeat(200, [prefix](int i) { return "s = s + " + std::string(prefix) + std::to_string(i); }, "\n");
  };
  return "func f1()\n" + locals("a") + "\nfunc f2()\n" + locals("b") + "\nfunc f3()\nvar s = 0\n" + reads("a") + "\n" +
         reads("b") + "\nend\nend\nend\n";
}

// Most counts are 256, one more than the 255 named in the messages. Repeating 10000 assignments
// makes the if and while bodies longer than 65535 bytes.
INSTANTIATE_TEST_SUITE_P(
    Limits, CodegenLimitTest,
    ::testing::Values(
        LimitCase{"parameters",
                  [] { return "func f(" + repeat(256, [](int i) { return "p" + std::to_string(i); }, ", ") + ")\nend\n"; },
                  "Compiler", " Can't have more than 255 parameters."},
        LimitCase{"locals",
                  [] {
                    return "func f()\n" +
                           repeat(256, [](int i) { return "var v" + std::to_string(i) + " = 0"; }, "\n") + "\nend\n";
                  },
                  "Compiler", " Too many local variables in function."},
        LimitCase{"upvalues", upvalueSource, "Parser", " Too many closure variables in function."},
        LimitCase{"arguments",
                  [] { return "f(" + repeat(256, [](int i) { return std::to_string(i); }, ", ") + ")\n"; },
                  "Compiler", " Can't have more than 255 arguments."},
        LimitCase{"constants", [] { return "var x = 0\n" + statements(32768, "x = 1"); }, "Compiler",
                  " Too many constants in one chunk."},
        LimitCase{"jump", [] { return "var x = 0\nif (x) then\n" + statements(10000, "x = 1") + "\nend\n"; },
                  "Compiler", " Too much code to jump over. Max Jump 65535 bytes."},
        LimitCase{"loop", [] { return "var x = 0\nwhile (x)\n" + statements(10000, "x = 1") + "\nend\n"; },
                  "Compiler", " Loop body too large."},
        LimitCase{"duplicate local",
                  [] { return "func f()\nvar a = 1\nif (true) then\nvar b = 1\nvar b = 2\nend\nend\n"; }, "Compiler",
                  " Already a variable with this name in this scope."},
        LimitCase{"own initializer", [] { return "func f()\nvar a = a\nend\n"; }, "Compiler",
                  " Can't read local variable in its own initializer."}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
      // Test names may not hold spaces, so "duplicate local" becomes "duplicate_local".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// In main.zxr the record of f must come before the record of <main>. The listing gives <main>'s
// slot 0 an empty name and gives f's parameter a slot 1.
TEST_F(CodegenTest, InnerFunctionRecordPrecedesMain) {
  CompileOutcome out = compile("func f(a)\n  return a\nend\nf(1)\n");
  ASSERT_TRUE(out.errors.empty());
  std::ifstream file(outputDir_ + "/main.zxr", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t inner = text.find("FN f 0 1 <main> 1 0 ");
  size_t main = text.find("MN <main> 0 2 <NULL> 0 0 ");
  ASSERT_NE(inner, std::string::npos);
  ASSERT_NE(main, std::string::npos);
  EXPECT_LT(inner, main);
  EXPECT_TRUE(out.hasListingLine("000000 "));  // <main>'s slot 0 has the empty name
  EXPECT_TRUE(out.hasListingLine("000001 a"));
}

// A module that cannot be found stops compilation before <main> is disassembled and before
// main.zxr is written.
TEST_F(CodegenTest, FailedCompileWritesNoProgramFile) {
  CompileOutcome out = compile("use Nothing\nprintln(1)\n");
  EXPECT_TRUE(out.hasError("Compiler", "Module not found. Nothing"));
  EXPECT_EQ(out.listing.find("Disassemble : <main>"), std::string::npos);
  EXPECT_FALSE(std::ifstream(outputDir_ + "/main.zxr").good());
}

// A function's line table: one run per source line in order, a run never longer than 65,535
// bytes (a longer line goes on in a new run of the same line), every byte covered.
TEST_F(CodegenTest, LineRunsFollowTheSourceLines) {
  struct Case {
    std::string source;
    std::vector<std::pair<int, int>> runs;  // line, bytes; bytes -1: the rest
  };
  const std::string longList = "[" + repeat(30000, [](int i) { return std::to_string(i); }, ",") + "]";
  const Case cases[] = {
      {"func f(a)\n  var x = a\n  x = x + 1\n\n  return x\nend\n", {{2, -1}, {3, -1}, {5, -1}}},
      {"func f()\n  var big = " + longList + "\n  return big\nend\n", {{2, 65535}, {2, -1}, {3, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 40));
    CompileOutcome outcome = compile(c.source);
    ASSERT_TRUE(outcome.errors.empty());
    const std::vector<LineRun>& runs = outcome.lineRuns.at("f");
    ASSERT_EQ(runs.size(), c.runs.size());
    size_t bytes = 0;
    for (size_t i = 0; i < runs.size(); i++) {
      EXPECT_EQ(runs[i].line, c.runs[i].first) << i;
      if (c.runs[i].second >= 0) {
        EXPECT_EQ(runs[i].count, c.runs[i].second) << i;
      }
      bytes += runs[i].count;
    }
    EXPECT_EQ(bytes, outcome.functions.at("f").size());
  }
}
