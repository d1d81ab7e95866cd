// The code of every expression: literals, names, calls, indexing, member
// access, operators, assignments, type queries and function literals.
#include <algorithm>

#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/compile_session.h"
#include "compiler/codegen/predefined.h"
#include "compiler/codegen/symbols.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/type_codes.h"

namespace {

struct InfixInstruction {
  const char* text;
  OpCode op;
};

// Both % and mod map to OP_MOD. The operators and, or and .. are handled in compileInfix, not
// through this table.
constexpr InfixInstruction kInfixInstructions[] = {
    {"+", OP_ADD},   {"-", OP_SUB},  {"*", OP_MULT}, {"/", OP_DIV},  {"div", OP_IDIV}, {"%", OP_MOD},
    {"mod", OP_MOD}, {"<<", OP_SHL}, {">>", OP_SHR}, {"==", OP_EQU}, {"!=", OP_NEQ},   {">", OP_GRT},
    {"<", OP_LES},   {">=", OP_GEQ}, {"<=", OP_LEQ}, {"|", OP_ORB},  {"^", OP_XOR},    {"&", OP_ANDB},
};

// The instruction of an infix operator text, or -1.
int infixInstructionOf(TokenText op) {
  // The linear search over the table runs once per distinct text, and TextMemo keeps the answer.
  static TextMemo instructions;
  return instructions.get(op, [](TokenText text) {
    for (const InfixInstruction& entry : kInfixInstructions) {
      if (text == entry.text) return (int32_t)entry.op;
    }
    return -1;
  });
}

}  // namespace

bool CompileSession::compileExpression(ASTNode* node) {
  switch (nodeKindOf(node)) {
    case nInteger: {
      int64_t value = static_cast<ASTInteger*>(node)->value;
      // Only the low 32 bits are kept: 0xFFFFFFFF becomes -1 and 0x100000001 becomes 1.
      emitConstant(IntValue((int32_t)(uint32_t)((uint64_t)value & 0xFFFFFFFFu)));
      return true;
    }
    case nFloat: emitConstant(DoubleValue(static_cast<ASTFloat*>(node)->value)); return true;
    case nBoolean: emitByte(static_cast<ASTBoolean*>(node)->value ? OP_TRUE : OP_FALSE); return true;
    case nNil: emitByte(OP_NIL); return true;
    case nString: {
      const std::string& text = static_cast<ASTString*>(node)->value;
      emitConstant(ObjValue(CopyString(text.data(), (int32_t)text.size())));
      return true;
    }
    case nList: {
      auto* list = static_cast<ASTList*>(node);
      // Elements are pushed in order, and OP_BUILD_LIST takes their count as a 16-bit operand.
      for (ASTNode* element : list->elements) compileNode(element);
      emitByte(OP_BUILD_LIST);
      emitShortOperand((uint16_t)list->elements.size());
      return true;
    }
    case nMap: {
      auto* map = static_cast<ASTMap*>(node);
      // Each key is followed by its value, so OP_BUILD_MAP receives pairs and the count of keys.
      for (size_t i = 0; i < map->keys.size(); i++) {
        compileNode(map->keys[i]);
        compileNode(i < map->values.size() ? map->values[i] : nullptr);
      }
      emitByte(OP_BUILD_MAP);
      emitShortOperand((uint16_t)map->keys.size());
      return true;
    }
    case nArrayDecl: {
      auto* declaration = static_cast<ASTArrayDecl*>(node);
      // Each dimension is pushed, and the number of dimensions is written as one byte.
      for (ASTNode* dimension : declaration->dimensions) compileNode(dimension);
      emitBytes(OP_BUILD_ARRAY, (uint8_t)declaration->dimensions.size());
      return true;
    }
    case nArray: compileArrayLiteral(static_cast<ASTArray*>(node)); return true;
    case nIdentifier: accessVariable(node); return true;
    case nCallExpr: compileCallOf(static_cast<ASTCallExpr*>(node)); return true;
    case nIndexExpr: compileIndex(static_cast<ASTIndexExpr*>(node), nullptr); return true;
    case nPrefixExpr: return compilePrefix(node);
    case nPostfixExpr: return compileIncrement(node, false);
    case nInfixExpr: return compileInfix(node);
    case nInfixDotExpr: compileDot(static_cast<ASTInfixDotExpr*>(node), nullptr); return true;
    case nTernaryExpression: return compileTernary(node);
    case nAssignExpr: compileAssignment(node); return true;
    case nTypeExpr: return compileTypeQuery(node);
    case nFunctionLiteral: {
      auto* literal = static_cast<ASTFunctionLiteral*>(node);
      // A function literal without a symbol scope is refused.
      if (!literal->symbolLink) {
        addErrorAtNode(node, ">> Compiler", "Lambda fn en una posicion no soportada (sin scope en la tabla de simbolos)");
        return false;
      }
      compileFunctionLiteral(literal);
      return true;
    }
    default:
      // An unknown node kind is reported, yet the method still returns true.
      addErrorDetail(">> Compiler", "Error inesperado : ", tokenTextOf(node));
      return true;
  }
}

// ---- calls ------------------------------------------------------------------

void CompileSession::compileCallOf(ASTCallExpr* call) {
  // Built-in names are checked by compileBuiltinCall, and a named callee is loaded by compileCall.
  // An indexed callee is loaded here, and compileCall then skips loading it.
  switch (nodeKindOf(call->callee)) {
    case nNativeStd: compileBuiltinCall(call); return;
    case nIdentifier: compileCall(call); return;
    case nIndexExpr:
      compileIndex(static_cast<ASTIndexExpr*>(call->callee), nullptr);
      compileCall(call);
      return;
    default:
      // A call's result, a function literal, a parenthesised expression: the
      // callee is an ordinary value.
      compileNode(call->callee);
      emitBytes(OP_CALL, (uint8_t)compileArguments(call));
      return;
  }
}

void CompileSession::compileCall(ASTCallExpr* call) {
  // Unless the callee is a foreach variable or an index, the call node itself goes to
  // accessVariable. That skips the predefined and foreach handling and lets emitVariable also look
  // the call's name up as a native module.
  ASTNode* callee = call->callee;
  // A foreach loop variable holds the iterator: the callee is its current item.
  if (nodeKindOf(callee) == nIdentifier && isForeachVariable(static_cast<ASTIdentifier*>(callee)->name))
    accessVariable(callee);
  else if (nodeKindOf(callee) != nIndexExpr)
    accessVariable(call);
  int argc = compileArguments(call);
  emitBytes(OP_CALL, (uint8_t)argc);
}

int CompileSession::compileArguments(ASTCallExpr* call) {
  // More than kProgramMaxArity arguments is reported, but all of them are compiled. The caller
  // writes the count as one byte.
  if (call->arguments.size() > (size_t)kProgramMaxArity) {
    addErrorAtNode(call, "Compiler", " Can't have more than 255 arguments.");
  }
  for (ASTNode* argument : call->arguments) compileNode(argument);
  return (int)call->arguments.size();
}

void CompileSession::compileBuiltinCall(ASTCallExpr* call) {
  if (compilePrint(call)) return;
  std::string name = variableNameOf(call);
  auto entry = builtinArityTable().find(name);
  // An empty list of counts in the table accepts any number of arguments. Otherwise the argument
  // count must equal one of the listed counts.
  if (entry != builtinArityTable().end() && !entry->second.empty()) {
    const std::vector<int>& counts = entry->second;
    if (std::find(counts.begin(), counts.end(), (int)call->arguments.size()) == counts.end())
      addErrorAtNode(call, "Compiler", " Numero de parametros incorrecto en funcion :" + name);
  }
  compileCall(call);
}

bool CompileSession::compilePrint(ASTCallExpr* call) {
  std::string name = variableNameOf(call);
  if (name != "print" && name != "println") return false;
  // Each argument is printed by its own OP_PRINT right after it is computed. The closing OP_NIL
  // gives the call a result, like any other call.
  for (ASTNode* argument : call->arguments) {
    compileNode(argument);
    emitByte(OP_PRINT);
  }
  if (name == "println") emitByte(OP_PRINTLN);
  emitByte(OP_NIL);
  return true;
}

// ---- indexing ---------------------------------------------------------------

// A name is loaded by its name; any other target (a literal, a call's result)
// is compiled as the expression it is.
void CompileSession::compileIndexTarget(ASTNode* target) {
  int kind = nodeKindOf(target);
  if (kind == nIdentifier || kind == nThis) accessVariable(target);
  else compileNode(target);
}

// The last index of a write; for a foreach element over a map it becomes the
// key of the entry at that position, so no integer key is ever added to the map.
void CompileSession::compileLastIndex(ASTNode* index) {
  if (!writingForeachElement) {
    compileNode(index);
    return;
  }
  // The container is on the stack, and a copy of it is tested against the map type code. For a
  // map, the keys of another copy are listed and indexed by the position, so the key at that
  // position becomes the index. Otherwise the index is compiled as it is. Both paths leave the
  // container and one index.
  emitByte(OP_DUPTOP);
  emitByte(OP_TYPE);
  emitConstant(IntValue(ObjectTypeCode(OBJ_MAP)));
  emitByte(OP_EQU);
  int32_t notMap = emitJump(OP_JUMP_IF_FALSE_POP);
  emitByte(OP_DUPTOP);
  emitWithConstant(OP_INVOKE, nameConstant("keys"));
  emitByte(0);
  compileNode(index);
  emitByte(OP_LOAD_INDEX);
  int32_t done = emitJump(OP_JUMP);
  patchJump(notMap);
  compileNode(index);
  patchJump(done);
}

void CompileSession::compileIndex(ASTIndexExpr* index, ASTNode* value) {
  compileIndexTarget(index->target);
  size_t count = index->indices.size();
  if (!value) {
    // A read loads each index in turn and ends with OP_LOAD_INDEX_END and the count of indices.
    for (ASTNode* i : index->indices) {
      compileNode(i);
      emitByte(OP_LOAD_INDEX);
    }
    emitBytes(OP_LOAD_INDEX_END, (uint8_t)count);
    return;
  }
  // A write loads every index but the last to reach the inner container, then pushes the last
  // index and the value for OP_STORE_INDEX.
  for (size_t i = 0; i < count; i++) {
    if (i + 1 < count) {
      compileNode(index->indices[i]);
      emitByte(OP_LOAD_INDEX);
    } else {
      compileLastIndex(index->indices[i]);
    }
  }
  compileNode(value);
  emitByte(OP_STORE_INDEX);
  // For a one-index write on a named variable, the result of OP_STORE_INDEX is stored back into
  // that variable. A foreach variable is skipped, since its name holds the iterator.
  if (nodeKindOf(index->target) == nIdentifier && count == 1) {
    const TokenText name = static_cast<ASTIdentifier*>(index->target)->name;
    if (!isForeachVariable(name)) storeVariable(name);
  }
}

// ---- member access ----------------------------------------------------------

// Built-in function names (sqrt, abs, ...) name members like any identifier.
static bool isNameNode(ASTNode* node) { return nodeKindOf(node) == nIdentifier || nodeKindOf(node) == nNativeStd; }

ASTNode* CompileSession::memberIdentifier(ASTInfixDotExpr* dot) {
  ASTNode* member = dot->right;
  ASTNode* named = nullptr;
  // The member's name comes from the callee of a call, the operand of a postfix, the target of an
  // index, or the member itself. Anything that is not a plain name gives null.
  switch (nodeKindOf(member)) {
    case nCallExpr: named = static_cast<ASTCallExpr*>(member)->callee; break;
    case nIdentifier:
    case nNativeStd: named = member; break;
    case nPostfixExpr: named = static_cast<ASTPostfixExpr*>(member)->operand; break;
    case nIndexExpr: named = static_cast<ASTIndexExpr*>(member)->target; break;
    default: return nullptr;
  }
  return isNameNode(named) ? named : nullptr;
}

void CompileSession::compileObjectOf(ASTInfixDotExpr* dot) {
  ASTNode* object = dot->left;
  // Pushes the object the member belongs to; chained dots recurse through compileDot.
  switch (nodeKindOf(object)) {
    case nIdentifier:
    case nThis: accessVariable(object); return;
    case nCallExpr: compileCallOf(static_cast<ASTCallExpr*>(object)); return;
    case nIndexExpr: compileIndex(static_cast<ASTIndexExpr*>(object), nullptr); return;
    case nInfixDotExpr: compileDot(static_cast<ASTInfixDotExpr*>(object), nullptr); return;
    default: addErrorAtNode(dot, "Compiler", " Expected identifier in metod name. "); return;
  }
}

void CompileSession::compileDot(ASTInfixDotExpr* dot, ASTNode* value) {
  compileObjectOf(dot);
  ASTNode* id = memberIdentifier(dot);
  if (!id) {
    addErrorAtNode(dot, "Compiler", " Expected identifier in property name. ");
    return;
  }
  std::string memberName = variableNameOf(id);
  uint16_t k = nameConstant(memberName);
  ASTNode* object = dot->left;
  int objectKind = nodeKindOf(object);
  // An object named after a native module never uses the private property instructions.
  bool objectIsModule =
      objectKind == nIdentifier && findNativeModule(static_cast<ASTIdentifier*>(object)->name.data(),
                                                    static_cast<ASTIdentifier*>(object)->name.size()) != -1;
  // Example: inside a class that lists secret as private, obj.secret is read with
  // OP_GET_PROPERTY_PRIVATE, while a module's member of the same name uses OP_GET_PROPERTY.
  bool isPrivate = currentClass && isPrivateMember(memberName) && !objectIsModule;
  ASTNode* member = dot->right;

  switch (nodeKindOf(member)) {
    case nIdentifier:
    case nNativeStd:
      if (!value) {
        emitWithConstant(isPrivate ? OP_GET_PROPERTY_PRIVATE : OP_GET_PROPERTY, k);
      } else {
        compileNode(value);
        emitWithConstant(isPrivate ? OP_SET_PROPERTY_PRIVATE : OP_SET_PROPERTY, k);
      }
      return;
    case nCallExpr: {
      auto* call = static_cast<ASTCallExpr*>(member);
      // Arguments are pushed above the object, and the invoke names the method and the count.
      int argc = compileArguments(call);
      if (!currentClass && objectKind == nThis) {
        addErrorAtNode(call->callee, "Compiler Error : ", "Out of class declaration call \"this\" with method");
        return;
      }
      // The inside form is used for this within a class, or for a call to a name that namesClass
      // accepts.
      bool inside = (currentClass && objectKind == nThis) ||
                    (objectKind == nCallExpr && namesClass(variableNameOf(object)));
      emitWithConstant(inside ? OP_INVOKE_INSIDE : OP_INVOKE, k);
      emitByte((uint8_t)argc);
      return;
    }
    case nIndexExpr: {
      auto* index = static_cast<ASTIndexExpr*>(member);
      size_t count = index->indices.size();
      // For a one-index write, a copy of the object is kept below, so OP_SET_PROPERTY can store
      // the changed property back after OP_STORE_INDEX.
      if (value && count == 1) emitByte(OP_DUPTOP);
      emitWithConstant(isPrivate ? OP_GET_PROPERTY_PRIVATE : OP_GET_PROPERTY, k);
      for (size_t i = 0; i + 1 < count; i++) {
        compileNode(index->indices[i]);
        emitByte(OP_LOAD_INDEX);
      }
      // Every index but the last is loaded. The last is pushed alone so it can serve either a read
      // or a store.
      if (count > 0) {
        if (value) compileLastIndex(index->indices[count - 1]);
        else compileNode(index->indices[count - 1]);
      }
      if (!value) {
        emitByte(OP_LOAD_INDEX);
        emitBytes(OP_LOAD_INDEX_END, (uint8_t)count);
        return;
      }
      compileNode(value);
      emitByte(OP_STORE_INDEX);
      if (count == 1) emitWithConstant(isPrivate ? OP_SET_PROPERTY_PRIVATE : OP_SET_PROPERTY, k);
      return;
    }
    default: addErrorAtNode(dot, "Compiler Error : ", "Expected identifier in metod name. "); return;
  }
}

// ---- operators --------------------------------------------------------------

bool CompileSession::compilePrefix(ASTNode* node) {
  auto* prefix = static_cast<ASTPrefixExpr*>(node);
  const std::string& op = prefix->operatorText;
  // Unary + compiles only its operand.
  if (op == "-") {
    compileNode(prefix->operand);
    emitByte(OP_NEGATE);
  } else if (op == "+") {
    compileNode(prefix->operand);
  } else if (op == "not" || op == "!") {
    compileNode(prefix->operand);
    emitByte(OP_NOT);
  } else if (op == "++" || op == "--") {
    return compileIncrement(node, true);
  } else if (op == "~") {
    compileNode(prefix->operand);
    emitByte(OP_NOTB);
  } else {
    addErrorAtNode(node, "Compiler Error : ", "Operador desconocido");
    return false;
  }
  return true;
}

// Prefix and postfix ++ and --: on a name or on a property. Other targets (an
// indexed element) have no store and are refused rather than leave a stack
// the rest of the code does not expect.
bool CompileSession::compileIncrement(ASTNode* node, bool prefix) {
  ASTNode* operand;
  std::string op;
  if (prefix) {
    operand = static_cast<ASTPrefixExpr*>(node)->operand;
    op = static_cast<ASTPrefixExpr*>(node)->operatorText;
  } else {
    operand = static_cast<ASTPostfixExpr*>(node)->operand;
    op = static_cast<ASTPostfixExpr*>(node)->operatorText;
  }
  uint8_t step = op == "++" ? OP_INC : OP_DEC;
  int kind = nodeKindOf(operand);

  if (kind == nInfixDotExpr) {
    auto* dot = static_cast<ASTInfixDotExpr*>(operand);
    if (!isNameNode(dot->right)) {
      addErrorAtNode(node, "Compiler", "'++'/'--' solo se admite sobre una variable o una propiedad");
      return false;
    }
    std::string member = variableNameOf(dot->right);
    uint8_t store = currentClass && isPrivateMember(member) ? OP_SET_PROPERTY_PRIVATE : OP_SET_PROPERTY;
    // Postfix first pushes the old property value as the expression's result. Both forms then push
    // the object, load the property, step it and store it. Postfix drops what the store leaves, so
    // the old value remains.
    if (!prefix) compileDot(dot, nullptr);
    compileObjectOf(dot);
    compileDot(dot, nullptr);
    emitByte(step);
    emitWithConstant(store, nameConstant(member));
    if (!prefix) emitByte(OP_POP);
    return true;
  }
  if (kind != nIdentifier) {
    addErrorAtNode(node, "Compiler", "'++'/'--' solo se admite sobre una variable o una propiedad");
    return false;
  }
  const TokenText name = static_cast<ASTIdentifier*>(operand)->name;
  if (isForeachVariable(name)) {
    addErrorAtNode(node, "Compiler", "'++'/'--' no soportado sobre la variable de un foreach, usa 'x = x + 1'");
    return false;
  }
  // Example with x = 5: ++x loads 5, steps it to 6, stores it and leaves 6. x++ loads 5, keeps a
  // copy, stores 6 and pops it, leaving 5.
  if (prefix) {
    compileNode(operand);
    emitByte(step);
    storeVariable(name);
  } else {
    accessVariable(operand);
    emitByte(OP_DUPTOP);
    emitByte(step);
    storeVariable(name);
    emitByte(OP_POP);
  }
  return true;
}

bool CompileSession::compileInfix(ASTNode* node) {
  auto* infix = static_cast<ASTInfixExpr*>(node);
  static const TokenText kAnd("and");
  static const TokenText kOr("or");
  const TokenText op = infix->operatorText;
  // and and or leave true or false, never an operand's value. Each operand is tested with a
  // popping jump. For and, a false left operand skips the right one, and either false operand
  // leads to OP_FALSE; only two true operands reach OP_TRUE. or works the other way round.
  // Example: 1 and 0 tests 1, falls through, tests 0 and jumps to false.
  if (op == kAnd || op == kOr) {
    bool isAnd = op == kAnd;
    uint8_t test = isAnd ? OP_JUMP_IF_FALSE_POP : OP_JUMP_IF_TRUE_POP;
    compileNode(infix->left);
    int32_t a = emitJump(test);
    compileNode(infix->right);
    int32_t b = emitJump(test);
    emitByte(isAnd ? OP_TRUE : OP_FALSE);
    int32_t end = emitJump(OP_JUMP);
    patchJump(a);
    patchJump(b);
    emitByte(isAnd ? OP_FALSE : OP_TRUE);
    patchJump(end);
    return true;
  }
  const int instruction = infixInstructionOf(op);
  if (instruction >= 0) {
    compileNode(infix->left);
    compileNode(infix->right);
    emitByte((uint8_t)instruction);
    return true;
  }
  if (op == "..") {
    addErrorAtNode(node, "Compiler", "El operador de rango '..' no esta soportado en una expresion");
    return false;
  }
  addErrorAtNode(node, "Compiler Error : ", "Operador desconocido");
  return false;
}

bool CompileSession::compileTernary(ASTNode* node) {
  auto* ternary = static_cast<ASTTernaryExpression*>(node);
  // The false jump pops the condition, so each branch leaves only its own value.
  if (!compileNode(ternary->condition)) {
    addErrorDetail("Compiler", "Condicion incorrecta en operador ternario '?' ", tokenTextOf(ternary->condition));
    return false;
  }
  int32_t elseJump = emitJump(OP_JUMP_IF_FALSE_POP);
  compileNode(ternary->thenValue);
  int32_t end = emitJump(OP_JUMP);
  patchJump(elseJump);
  compileNode(ternary->elseValue);
  patchJump(end);
  return true;
}

ASTNode* CompileSession::foreachElementOf(TokenText name) {
  PQSymbolNode* symbol = symbols->lookup(name);
  // Only a variable statement with an iterator has an element. The element is the dot or index
  // expression that the loop variable stands for.
  if (!symbol || symbol->nodeKind != 0 || !symbol->node || nodeKindOf(symbol->node) != nVarStatement) return nullptr;
  ASTIterator* iterator = iteratorOf(static_cast<ASTVarStatement*>(symbol->node));
  return iterator ? iterator->element : nullptr;
}

void CompileSession::compileAssignment(ASTNode* node) {
  auto* assign = static_cast<ASTAssignExpr*>(node);
  ASTNode* target = assign->target;
  int kind = nodeKindOf(target);
  if (kind == nInfixDotExpr) {
    compileDot(static_cast<ASTInfixDotExpr*>(target), assign->value);
    return;
  }
  if (kind == nIndexExpr) {
    compileIndex(static_cast<ASTIndexExpr*>(target), assign->value);
    return;
  }
  if (kind != nIdentifier) {
    addErrorAtNode(target, "Compiler", "Destino de asignacion no valido");
    return;
  }
  const TokenText name = static_cast<ASTIdentifier*>(target)->name;
  // Predefined names and constant symbols cannot be assigned.
  if (predefined.count(name) || isConstantSymbol(name)) {
    addErrorAtNode(target, "Compiler", "No se puede hacer una asignacion a la constante");
    return;
  }
  if (isForeachVariable(name)) {
    ASTNode* element = foreachElementOf(name);
    if (element) {
      // The write goes to the element the loop variable stands for. The flag makes
      // compileLastIndex turn a map position into a key, and it is reset right after.
      writingForeachElement = true;
      if (nodeKindOf(element) == nInfixDotExpr) compileDot(static_cast<ASTInfixDotExpr*>(element), assign->value);
      else compileIndex(static_cast<ASTIndexExpr*>(element), assign->value);
      writingForeachElement = false;
      return;
    }
  }
  // For a plain name, accessVariable compiles the value and then stores it.
  accessVariable(node);
}

bool CompileSession::compileTypeQuery(ASTNode* node) {
  if (!compileNode(static_cast<ASTTypeExpr*>(node)->operand)) addError("Compiler", " Can't compile \"type\" expression.");
  // OP_TYPE is emitted even when the operand fails, after the error is reported.
  emitByte(OP_TYPE);
  return true;
}

// ---- array literals ---------------------------------------------------------

void CompileSession::compileArrayLiteral(ASTArray* array) {
  std::vector<int> sizes;
  ASTNode* level = array;
  // Sizes are taken along the first element of each level. Example: [[1,2,3],[4,5,6]] gives sizes
  // 2 and 3, a capacity of 6, and OP_BUILD_ARRAY with 2 dimensions.
  while (level && nodeKindOf(level) == nArray) {
    auto* rows = static_cast<ASTArray*>(level);
    sizes.push_back((int)rows->elements.size());
    level = rows->elements.empty() ? nullptr : rows->elements[0];
  }
  int64_t capacity = 1;
  for (int size : sizes) {
    emitConstant(IntValue((int32_t)(uint16_t)size));
    capacity *= size;
  }
  emitBytes(OP_BUILD_ARRAY, (uint8_t)sizes.size());
  // The sizes come from the first row of every level: a longer row would write
  // past the end of the array.
  if (fillArrayElements(array, 0) > capacity)
    addErrorAtNode(array, "Compiler", "Las filas del array literal deben tener el tamano de la primera");
}

int CompileSession::fillArrayElements(ASTArray* array, int next) {
  // Elements are numbered row by row across nested rows, and each is written as position, value,
  // OP_SET_IN_ARRAY. The return is the next free position, which equals the count written.
  // Example: [[1,2],[3,4,5]] has a capacity of 4 but writes 5 elements, so it is refused.
  for (ASTNode* element : array->elements) {
    if (nodeKindOf(element) == nArray) {
      next = fillArrayElements(static_cast<ASTArray*>(element), next);
    } else {
      emitConstant(IntValue(next));
      compileNode(element);
      emitByte(OP_SET_IN_ARRAY);
      next++;
    }
  }
  return next;
}
