/*
 * Checks the two text forms of values: PrintValue writes to stdout and is captured one value at a
 * time, while ValueToCString returns text that must be released with FreeValueCString. The two
 * differ for some inputs: 0.1 is printed with 17 significant digits but converted to "0.1", and
 * nil prints "nil" but converts to "none". Other tests cover type names, single registration of
 * modules and natives, and the finite printing of self-referencing and deeply nested containers.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime_fixture.h"
#include "vm/print.h"

// Captures only what PrintValue writes; the flush moves any text still buffered in C stdio into
// the captured output before it is read.
static std::string Printed(Value value) {
  testing::internal::CaptureStdout();
  PrintValue(value);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The text is released through FreeValueCString with the value it came from, so it is copied into
// a std::string first.
static std::string Converted(Value value) {
  char* text = ValueToCString(value);
  std::string result = text;
  FreeValueCString(value, text);
  return result;
}

TEST_F(RuntimeTest, PrintsEveryKind) {
  ObjList* inner = NewList();
  // Both lists are pushed onto the VM stack and are popped at the end by lowering stackTop by two.
  Push(ObjValue(inner));
  ListAppend(inner, IntValue(1));
  ListAppend(inner, IntValue(2));
  ObjList* outer = NewList();
  Push(ObjValue(outer));
  ListAppend(outer, Str("a"));
  ListAppend(outer, ObjValue(inner));

  ObjMap* map = NewMap();
  TableSet(&map->entries, Str("x"), IntValue(1));
  TableSet(&map->entries, Str("y"), IntValue(2));
  // After x is deleted the map prints only y; the tombstone leaves no trace in the output.
  TableDelete(&map->entries, Str("x"));

  ObjArray* array = NewArray();
  // The dimensions are filled in by hand; the array prints them as 3*4*, with a star after each
  // one.
  array->dimCount = 2;
  array->dims = (Value*)std::malloc(sizeof(Value) * 2);
  array->dims[0] = IntValue(3);
  array->dims[1] = IntValue(4);

  ObjClass* klass = NewClass(CopyCString("Dog"));
  ObjFunction* function = NewFunction();
  function->name = CopyCString("speak");
  ObjClosure* closure = NewClosure(function);
  ObjFunction* top = NewFunction();

  ObjStructDef* definition = NewStructDef(CopyCString("Point"), 2);
  definition->fieldNames[0] = CopyCString("x");
  definition->fieldNames[1] = CopyCString("y");
  // Field x is set on the instance, while y shows the definition's default of 5.
  definition->defaults[1] = IntValue(5);
  ObjStruct* point = NewStruct(definition);
  point->values[0] = IntValue(1);

  ObjList* trace = NewList();
  // Printed as name, colon, message.
  ObjException* exception = NewException(CopyCString("ERR_DIVISION_BY_ZERO"), CopyCString("Division by zero."), trace);

  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {TRUE_VAL, "true"},
      {FALSE_VAL, "false"},
      {NIL_VAL, "nil"},
      {IntValue(7), "7"},
      {IntValue(-12), "-12"},
      {DoubleValue(0.1), "0.10000000000000001"},
      {DoubleValue(3.0), "3"},
      {ErrorValue(14), "Error 14"},
      {ObjValue(outer), "[a, [1, 2]]"},
      {ObjValue(NewMap()), "{}"},
      {ObjValue(map), "{y: 2}"},
      {ObjValue(array), "Array <3*4*>"},
      {ObjValue(klass), "Dog Class"},
      {ObjValue(closure), "<fn speak>"},
      {ObjValue(top), "<main>"},
      {ObjValue(NewBoundMethod(NIL_VAL, closure)), "<fn speak> Bound Method"},
      {ObjValue(NewInstance(klass)), "Dog instance"},
      {ObjValue(NewNative(nullptr, false)), "<native fn>"},
      {ObjValue(NewModuleObject(CopyCString("Math"))), "Math"},
      {ObjValue(NewUpvalue(nullptr)), "upvalue"},
      {ObjValue(NewIterator((Obj*)inner)), "<Obj Iterator>"},
      {ObjValue(NewEnum(CopyCString("Color"))), "<enum>"},
      {ObjValue(point), "Point{x: 1, y: 5}"},
      {ObjValue(definition), "<struct Point>"},
      {ObjValue(exception), "ERR_DIVISION_BY_ZERO: Division by zero."},
      {ObjValue(NewBitmap()), "<Obj Bitmap>"},
      {ObjValue(NewAbstract(ABSTRACT_BYTES, nullptr, nullptr, nullptr)), "<Obj Abstract>"},
      {EMPTY_VAL, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Printed(c.value), c.text);
  vm.stackTop -= 2;
}

TEST_F(RuntimeTest, ConvertsToText) {
  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {DoubleValue(0.1), "0.1"}, {IntValue(7), "7"},          {DoubleValue(3.0), "3"},
      {NIL_VAL, "none"},         {TRUE_VAL, "true"},           {Str("abc"), "abc"},
      {ObjValue(NewList()), "Object"}, {EMPTY_VAL, "Undefined"}, {ErrorValue(3), "Undefined"},
      {IntValue(0), "0"},        {IntValue(-45), "-45"},       {IntValue(INT32_MIN), "-2147483648"},
      {IntValue(INT32_MAX), "2147483647"}, {DoubleValue(-0.0), "-0"}, {DoubleValue(1e20), "1e+20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converted(c.value), c.text);
    // For numbers, NumberToText must write the same text into a kNumberTextSize buffer and return
    // its length, so that INT32_MIN and 1e+20 both fit.
    if (IsNumber(c.value)) {
      char buffer[kNumberTextSize];
      EXPECT_EQ(NumberToText(c.value, buffer), (int)std::strlen(c.text));
      EXPECT_STREQ(buffer, c.text);
    }
  }
}

TEST_F(RuntimeTest, TypeNames) {
  EXPECT_STREQ(TypeName(TRUE_VAL), "Bool");
  EXPECT_STREQ(TypeName(NIL_VAL), "Nil");
  EXPECT_STREQ(TypeName(IntValue(1)), "Integer");
  EXPECT_STREQ(TypeName(DoubleValue(1.5)), "Float");
  // Error codes have no type name of their own.
  EXPECT_STREQ(TypeName(ErrorValue(2)), "Unknown");
  EXPECT_STREQ(TypeName(Str("s")), "<String>");
  EXPECT_STREQ(TypeName(ObjValue(NewMap())), "<Map>");
  EXPECT_STREQ(TypeName(ObjValue(NewNative(nullptr, false))), "<Native Std>");
}

TEST_F(RuntimeTest, ModulesAreRegisteredOnce) {
  ObjString* name = CopyCString("Math");
  ObjModule* module = NewModule(name);
  // A second NewModule with the same name returns the first object.
  EXPECT_EQ(NewModule(name), module);
  Value file;
  // The module's members table is seeded with __file__, holding the module's name.
  ASSERT_TRUE(TableGet(&module->members, Str("__file__"), &file));
  EXPECT_EQ(AsString(file), name);
  EXPECT_TRUE(DefineNative(&module->members, "f", nullptr));
  // A second definition under the same name is refused.
  EXPECT_FALSE(DefineNative(&module->members, "f", nullptr));
}

TEST_F(RuntimeTest, CyclicAndVeryDeepContainersPrintFinitely) {
  ObjList* list = NewList();
  Push(ObjValue(list));
  ObjMap* map = NewMap();
  Push(ObjValue(map));
  ListAppend(list, IntValue(1));
  ListAppend(list, ObjValue(map));
  TableSet(&map->entries, Str("back"), ObjValue(list));  // list -> map -> list
  // A container met again while it is still being printed shows as [...] or {...}, so the list
  // shows the map, which in turn shows the list elided.
  EXPECT_EQ(Printed(ObjValue(list)), "[1, {back: [...]}]");
  EXPECT_EQ(Printed(ObjValue(map)), "{back: [1, {...}]}");

  ObjStructDef* definition = NewStructDef(CopyCString("Node"), 1);
  definition->fieldNames[0] = CopyCString("next");
  ObjStruct* node = NewStruct(definition);
  // A struct whose field points at itself is elided the same way.
  node->values[0] = ObjValue(node);
  EXPECT_EQ(Printed(ObjValue(node)), "Node{next: Node{...}}");

  // Nesting beyond 512 levels is elided; the same list side by side is no cycle.
  Value deep = ObjValue(list);
  for (int i = 0; i < 2000; i++) {
    ObjList* outer = NewList();
    ListAppend(outer, deep);
    deep = ObjValue(outer);
  }
  // 2000 wraps around the cyclic list, yet only 512 brackets open before the elision and 512 close
  // after it.
  EXPECT_EQ(Printed(deep), std::string(512, '[') + "[...]" + std::string(512, ']'));
  ObjList* twice = NewList();
  ListAppend(twice, IntValue(2));
  ObjList* pair = NewList();
  ListAppend(pair, ObjValue(twice));
  ListAppend(pair, ObjValue(twice));
  // The same list twice in a row prints in full both times: only a container still open on the
  // current path counts as a cycle.
  EXPECT_EQ(Printed(ObjValue(pair)), "[[2], [2]]");
  vm.stackTop -= 2;
}
