// Properties of modules and abstract objects (natives read and written as
// properties), and callbacks given as bound methods.
#include <string>

#include "tests/unit/interpreter/test_support.h"
#include "vm/errors.h"

using PropertiesTest = VMTest;

// This is the storage behind the "level" property. Each test loop resets it to 5 before every
// case, because the setter cases change it.
static int32_t g_level = 0;
// Getter: (0, the object's slot); setter: (1, [object, value]).
static Value LevelProperty(int argCount, Value* args) {
  if (argCount == 1) {
    if (!IsInt(args[1])) return ThrowRuntimeError(ERR_TYPE_MISMATCH, "%s", "level must be an integer");
    g_level = AsInt(args[1]);
    return NIL_VAL;
  }
  return IntValue(g_level);
}
// Returns twice an integer argument. A wrong count or type gives nil instead of an error.
static Value TwiceMethod(int argCount, Value* args) {
  return argCount == 1 && IsInt(args[1]) ? IntValue(2 * AsInt(args[1])) : NIL_VAL;
}

// A module "Dev" with a property native, a method native and a constant, at an unused index.
static ObjModule* RegisterDevModule() {
  // The module holds one member of each kind: a property native, a method native and a constant.
  // This lets each case trigger the error for using one kind as another.
  ObjModule* module = NewModule(CopyCString("Dev"));
  DefineNativeProperty(&module->members, "level", LevelProperty);
  DefineNative(&module->members, "twice", TwiceMethod);
  DefineConstant(&module->members, "limit", IntValue(9));
  return module;
}

struct PropertyCase {
  const char* label;
  void (*body)(Assembler&);
  // The expected text is compared with Outcome(), so an integer r appears as its decimal digits.
  const char* result;  // global "r" as text, or the error message
};

// The error message wins over r. Any r that is not an integer comes out as "?", which no case
// expects.
static std::string Outcome() {
  Value error = GlobalValue("errMessage");
  if (IsString(error)) return AsCString(error);
  Value r = GlobalValue("r");
  return IsInt(r) ? std::to_string(AsInt(r)) : "?";
}

// Runs the case's body in a try block (after USEMODULE when a module index is given).
static void RunCase(const PropertyCase& c, int moduleIndex) {
  Assembler main("<main>");
  // OP_USEMODULE opens the module at that index before the guarded body reads it with
  // OP_GETMODULE. A negative index skips this.
  if (moduleIndex >= 0) main.Op(OP_USEMODULE, (uint8_t)moduleIndex);
  Guarded(main, [&c](Assembler& a) {
    c.body(a);
    a.Global(OP_DEFGLOBAL, "r");
  });
  // Depth 1 after the block shows that a failing property access leaves no values on the stack.
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0) << c.label;
  EXPECT_EQ(Outcome(), c.result) << c.label;
  EXPECT_EQ(GlobalInt("depth0"), 1) << c.label;
}

TEST_F(PropertiesTest, ModuleMembersAsPropertiesAndMethods) {
  // The last native-module index is used, and the openers array is zero-initialized, so only that
  // slot has an opener.
  const int index = kNativeModuleCount - 1;
  ModuleOpenFn openers[kNativeModuleCount] = {};
  openers[index] = RegisterDevModule;
  const PropertyCase cases[] = {
      {"getter", [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_GET_PROPERTY, "level"); },
       "5"},
      {"setter then getter",
       [](Assembler& a) {
         // A property assignment leaves a value on the stack, which is popped before the getter
         // reads the new level.
         a.Op(OP_GETMODULE, kNativeModuleCount - 1).Int(8).Named(OP_SET_PROPERTY, "level").Op(OP_POP);
         a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_GET_PROPERTY, "level");
       },
       "8"},
      {"setter raising",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Str("x").Named(OP_SET_PROPERTY, "level"); },
       "level must be an integer"},
      {"constant", [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_GET_PROPERTY, "limit"); },
       "9"},
      {"method call", [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Int(4).Named(OP_INVOKE, "twice", 1); },
       "8"},
      {"method read as a property",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_GET_PROPERTY, "twice"); },
       "'twice' is a method, use call syntax: Module.twice()"},
      {"method assigned",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Int(1).Named(OP_SET_PROPERTY, "twice"); },
       "'twice' is a method, not a property. Use call syntax: Module.twice()"},
      {"property called",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_INVOKE, "level", 0); },
       "'level' is a property, use assignment syntax: obj.level = value"},
      {"constant assigned",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Int(1).Named(OP_SET_PROPERTY, "limit"); },
       "Module property 'limit' is not an assignable function."},
      {"missing function",
       [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_INVOKE, "nothing", 0); },
       "Module has no function 'nothing'."},
      {"property of a number", [](Assembler& a) { a.Int(1).Named(OP_GET_PROPERTY, "x"); },
       "Properties can only be assigned to instances, modules, and abstract objects."},
      {"assignment to a number", [](Assembler& a) { a.Int(1).Int(2).Named(OP_SET_PROPERTY, "x"); },
       "Properties can only be assigned to instances, modules, and abstract objects"},
      {"private assignment to a list",
       [](Assembler& a) { a.Op(OP_BUILD_LIST).Short(0).Int(2).Named(OP_SET_PROPERTY_PRIVATE, "x"); },
       "Cannot set private property on a non-instance type ('<List>')."},
  };
  for (const PropertyCase& c : cases) {
    Restart();
    // The openers are set after Restart, for each case. The local array outlives every RunCase
    // call in this loop.
    vm.moduleOpeners = openers;
    g_level = 5;
    RunCase(c, index);
  }
}

TEST_F(PropertiesTest, AbstractObjectsUseTheirPropertyTable) {
  const PropertyCase cases[] = {
      {"getter", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Named(OP_GET_PROPERTY, "level"); }, "5"},
      {"setter then getter",
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "obj").Int(3).Named(OP_SET_PROPERTY, "level").Op(OP_POP);
         a.Global(OP_GETGLOBAL, "obj").Named(OP_GET_PROPERTY, "level");
       },
       "3"},
      {"method call", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Int(6).Named(OP_INVOKE, "twice", 1); }, "12"},
      {"method read", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Named(OP_GET_PROPERTY, "twice"); },
       "'twice' is a method, use call syntax: obj.twice()"},
      {"method assigned", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Int(1).Named(OP_SET_PROPERTY, "twice"); },
       "'twice' is a method, not a property. Use call syntax: obj.twice()"},
      {"missing read", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Named(OP_GET_PROPERTY, "nope"); },
       "The property or method 'nope' does not exist on the object."},
      {"missing assigned", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Int(1).Named(OP_SET_PROPERTY, "nope"); },
       "Property 'nope' cannot be assigned or does not exist."},
      {"missing method", [](Assembler& a) { a.Global(OP_GETGLOBAL, "obj").Named(OP_INVOKE, "nope", 0); },
       "Abstract object has no method 'nope'."},
  };
  for (const PropertyCase& c : cases) {
    Restart();
    g_level = 5;
    // As the media modules do: the object shares the entries of its subtype's table.
    DefineNativeProperty(&vm.BytesMethods, "level", LevelProperty);
    DefineNative(&vm.BytesMethods, "twice", TwiceMethod);
    ObjAbstract* object = NewAbstract(ABSTRACT_BYTES, nullptr, nullptr, nullptr);
    object->properties = vm.BytesMethods;
    // The object is placed in the globals directly, so the case bodies reach it with OP_GETGLOBAL
    // "obj".
    TableSet(&vm.globals, ObjValue(CopyCString("obj")), ObjValue(object));
    RunCase(c, -1);
  }
}

TEST_F(PropertiesTest, BoundMethodsKeepTheirReceiver) {
  Assembler get("get", 0);
  // The method reads v from its receiver in slot 0. Calling the bound method gives 17 only if the
  // receiver o was kept.
  get.GetLocal(0).Named(OP_GET_PROPERTY, "v").Return();
  Assembler main("<main>");
  main.Named(OP_CLASS, "C").Closure(get.function()).Named(OP_METHOD, "get").Call(0).Global(OP_DEFGLOBAL, "o");
  main.Global(OP_GETGLOBAL, "o").Int(17).Named(OP_SET_PROPERTY, "v").Op(OP_POP);
  // Reading a method name with OP_GET_PROPERTY yields a bound method, stored as the global
  // "bound".
  main.Global(OP_GETGLOBAL, "o").Named(OP_GET_PROPERTY, "get").Global(OP_DEFGLOBAL, "bound");
  main.Global(OP_GETGLOBAL, "bound").Call(0).Global(OP_DEFGLOBAL, "r");
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "o").Named(OP_GET_PROPERTY, "nope").Op(OP_POP); });
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("r"), 17);
  EXPECT_EQ(GlobalText("errMessage"), "Undefined property or method 'nope'.");
  // A bound method is a callback too; a closure of the wrong arity is not.
  Push(ObjValue(main.function()));
  // Calling main's closure makes frame 1 the caller, so a callback that succeeds pushes frame 2.
  ASSERT_TRUE(CallClosure(NewClosure(main.function()), 0));
  Value* top = vm.stackTop;
  // The bound method's callback must push a new frame whose slot 0 is the receiver o.
  EXPECT_TRUE(CallScriptCallback(nullptr, 0, GlobalValue("bound")));
  EXPECT_EQ(vm.frameCount, 2);
  EXPECT_EQ(vm.frames[1].slots[0], GlobalValue("o"));
  // The frame count and stack top are reset by hand, so the later callbacks start from the same
  // state.
  vm.frameCount = 1;
  vm.stackTop = top;
  Value arg = IntValue(1);
  // get takes no arguments, so a call with one argument is refused.
  EXPECT_FALSE(CallScriptCallback(&arg, 1, GlobalValue("bound")));
  EXPECT_FALSE(CallScriptCallback(nullptr, 0, ObjValue(CopyCString("o"))));  // a global that is no closure
  EXPECT_FALSE(CallScriptCallback(nullptr, 0, IntValue(3)));
  // An abstract object's entry bound as a method need not be a closure.
  Push(ObjValue(NewNative(TwiceMethod, false)));
  // A native is cast to ObjClosure* and bound to o. The callback must refuse it and leave the
  // frame count and the stack top unchanged.
  Value boundNative = ObjValue(NewBoundMethod(GlobalValue("o"), (ObjClosure*)AsObj(Peek(0))));
  Pop();
  EXPECT_FALSE(CallScriptCallback(nullptr, 0, boundNative));
  EXPECT_EQ(vm.frameCount, 1);
  EXPECT_EQ(vm.stackTop, top);
}
