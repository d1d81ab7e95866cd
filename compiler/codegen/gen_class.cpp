// Classes (methods, initializers, inheritance, this and super), structures
// and enumerations.
#include <algorithm>

#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/compile_session.h"
#include "compiler/codegen/symbols.h"
#include "vm/opcodes.h"
#include "vm/string.h"

void CompileSession::compileClass(ASTNode* node) {
  auto* declaration = static_cast<ASTClassDecl*>(node);
  // The name constant is made before the class is declared. defineName then binds the class that
  // OP_CLASS creates, either as a global or as the local just declared.
  uint16_t name = nameConstant(declaration->name);
  declareLocal(declaration->name);
  emitWithConstant(OP_CLASS, name);
  defineName(name);

  // klass lives in this stack frame. currentClass points to it only until this method ends, and
  // nested classes chain back through enclosing.
  ClassCompiler klass;
  klass.enclosing = currentClass;
  klass.declaration = declaration;
  currentClass = &klass;

  PQSymbolScope* previousScope = symbols->currentScope;
  ASTNode* superclass = declaration->superclass;
  if (superclass && nodeKindOf(superclass) != nNil) {
    // The superclass value is pushed first. It becomes the hidden local super, declared just after
    // in a new scope, so its slot matches the value's stack position.
    accessVariable(superclass);
    if (variableNameOf(superclass) == declaration->name)
      addErrorAtNode(node, ">> Compiler Error : ", "A class can't inherit from itself.");
    beginScope();
    if (declaration->symbolLink) symbols->currentScope = static_cast<PQSymbolScope*>(declaration->symbolLink);
    addLocal("super");
    markInitialized();
    // The class is loaded above super for OP_INHERIT.
    accessVariable(declaration);
    emitByte(OP_INHERIT);
    klass.hasSuperclass = true;
  }

  compileMethods(declaration);

  if (klass.hasSuperclass) {
    symbols->currentScope = previousScope;
    // Closing the scope pops super, or closes it if a method captured it.
    endScope();
  }
  currentClass = klass.enclosing;
}

void CompileSession::compileMethods(ASTClassDecl* declaration) {
  // The class stays below each closure so that OP_METHOD can bind the closure under its name. The
  // final OP_POP drops the class.
  accessVariable(declaration);
  for (ASTFunctionDecl* method : declaration->methods) {
    currentLine = nodeLine(method);
    uint16_t name = nameConstant(method->name);
    compileFunction(method, method->isConstructor ? TYPE_INITIALIZER : TYPE_METHOD);
    emitWithConstant(OP_METHOD, name);
  }
  emitByte(OP_POP);
}

bool CompileSession::compileSuper(ASTNode* node) {
  auto* super = static_cast<ASTSuper*>(node);
  // Errors are reported, but code is still emitted.
  if (!currentClass) addErrorAtNode(node, "Compiler", " Can't use 'super' outside of a class.");
  else if (!currentClass->hasSuperclass) addErrorAtNode(node, "Compiler", " Can't use 'super' in a class with no superclass.");

  ASTNode* member = super->member;
  int kind = member ? nodeKindOf(member) : -1;
  if (kind == nCallExpr) {
    auto* call = static_cast<ASTCallExpr*>(member);
    uint16_t name = nameConstant(variableNameOf(call));
    // A super call pushes this, then the arguments, then the superclass. OP_SUPER_INVOKE names the
    // method, and the byte after it gives the argument count.
    emitVariable("this", false, nullptr);
    int argc = compileArguments(call);
    emitVariable("super", false, nullptr);
    emitWithConstant(OP_SUPER_INVOKE, name);
    emitByte((uint8_t)argc);
    return true;
  }
  if (kind == nIdentifier || kind == nNativeStd) {
    uint16_t name = nameConstant(variableNameOf(member));
    emitVariable("this", false, nullptr);
    emitVariable("super", false, nullptr);
    emitWithConstant(OP_GET_SUPER, name);
    return true;
  }
  addErrorAtNode(node, "Compiler", " Expected identifier in metod name. ");
  return false;
}

bool CompileSession::isPrivateMember(const std::string& name) const {
  if (!currentClass) return false;
  const auto& names = currentClass->declaration->privateNames;
  return std::find(names.begin(), names.end(), name) != names.end();
}

void CompileSession::compileStruct(ASTNode* node) {
  auto* structure = static_cast<ASTStructDecl*>(node);
  // The field count is written as a single byte operand, which sets the limit of 255.
  if (structure->fields.size() > 255) {
    addErrorAtNode(node, ">> Compiler Error : ", "A struct can't have more than 255 fields.");
    return;
  }
  uint16_t name = nameConstant(structure->name);
  declareLocal(structure->name);
  // Each field pushes its name and then its default value, or nil when none is given.
  for (auto& field : structure->fields) {
    emitConstant(ObjValue(CopyString(field.name.data(), (int32_t)field.name.size())));
    if (field.defaultValue) compileNode(field.defaultValue);
    else emitByte(OP_NIL);
  }
  emitWithConstant(OP_STRUCT, name);
  emitByte((uint8_t)structure->fields.size());
  defineName(name);
}

void CompileSession::compileEnum(ASTNode* node) {
  auto* enumeration = static_cast<ASTEnumStatement*>(node);
  uint16_t name = nameConstant(enumeration->name);
  declareLocal(enumeration->name);
  emitWithConstant(OP_ENUM, name);
  // Each member's value is compiled and then stored under its name into the enum that OP_ENUM
  // created.
  for (auto& [member, value] : enumeration->members) {
    currentLine = nodeLine(node);
    uint16_t memberName = nameConstant(member);
    compileNode(value);
    emitWithConstant(OP_ENUMSETVALUE, memberName);
  }
  defineName(name);
}
