// The native type catalogue: 11 types with 89 methods, in catalogue order.
// Names, order and parameter texts are fixed: the parameter text drives the
// argument-count checks of the checker and the call hints.
#include "ide/language/core/analysis/native_types.h"

// Each AddType call appends a type under the root and returns it. The AddMethod calls that follow
// hang that type's methods under it in the order written. That order is what GetTypeMethods
// returns and what FindMethod and FindMethodForArgs scan, taking the first name match.
// Descriptions are stored exactly as written here, with no trimming or cutting.
void TNativeTypeInfoManager::BuildCatalogue() {
  {
    // Every Integer method except toHex and toBinary has "()", which parses to 0 required and 0
    // total, so only a call with no arguments matches.
    TSymbolNode* t = AddType("Integer", "Native integer value methods.");
    AddMethod(t, "toString", "()", "Converts the integer to a string.");
    AddMethod(t, "toByte", "()", "Converts the integer to an 8-bit value.");
    AddMethod(t, "toBool", "()", "Returns false if the integer is 0, otherwise true.");
    AddMethod(t, "toUnsigned", "()", "Returns the unsigned representation of the integer.");
    // A bracketed parameter is optional: "([numDigits])" gives ParamCount 0 and admits 0 or 1
    // arguments. toBinary below works the same way.
    AddMethod(t, "toHex", "([numDigits])", "Returns a hexadecimal string representation.");
    AddMethod(t, "toBinary", "([numBits])", "Returns a binary string representation.");
    AddMethod(t, "isEven", "()", "Returns true if the integer is even.");
    AddMethod(t, "isOdd", "()", "Returns true if the integer is odd.");
    AddMethod(t, "toFloat", "()", "Converts the integer to a float.");
    AddMethod(t, "toInt", "()", "Returns the same integer value.");
  }
  {
    // Float repeats toInt, toString, toBool and toFloat from Integer. Each type holds its own
    // method nodes, so a lookup finds the entry of the type it was given.
    TSymbolNode* t = AddType("Float", "Native floating-point value methods.");
    AddMethod(t, "toInt", "()", "Converts the float to an integer by truncation.");
    AddMethod(t, "toString", "()", "Converts the float to a string.");
    AddMethod(t, "toBool", "()", "Returns false if the float is 0.0, otherwise true.");
    AddMethod(t, "toFloat", "()", "Returns the same float value.");
  }
  {
    // size and contains also appear on other types. A method lookup searches only the children of
    // the one type it is given, so these entries never clash.
    TSymbolNode* t = AddType("String", "Native string methods.");
    AddMethod(t, "size", "()", "Returns the length of the string in bytes.");
    // One required and one optional parameter: ParamCount 1, and either 1 or 2 arguments match.
    AddMethod(t, "find", "(substr, [startIndex])", "Finds a substring and returns its position.");
    AddMethod(t, "lower", "()", "Returns a copy of the string in lower case.");
    AddMethod(t, "upper", "()", "Returns a copy of the string in upper case.");
    AddMethod(t, "replace", "(oldText, newText)", "Returns a copy with every occurrence of oldText replaced by newText.");
    AddMethod(t, "leftStrip", "()", "Returns a copy without leading whitespace.");
    AddMethod(t, "rightStrip", "()", "Returns a copy without trailing whitespace.");
    AddMethod(t, "strip", "()", "Returns a copy without leading and trailing whitespace.");
    AddMethod(t, "toInt", "()", "Converts the string to an integer.");
    AddMethod(t, "toFloat", "()", "Converts the string to a float.");
    AddMethod(t, "split", "(separator)", "Splits the string at each separator and returns the parts as a list.");
    AddMethod(t, "contains", "(substr)", "Returns true if the string contains the substring.");
    AddMethod(t, "startsWith", "(prefix)", "Returns true if the string starts with the prefix.");
    AddMethod(t, "endsWith", "(suffix)", "Returns true if the string ends with the suffix.");
    AddMethod(t, "toBool", "()", "Returns false for the empty string, otherwise true.");
    AddMethod(t, "isAlpha", "()", "Returns true if every character is a letter.");
    AddMethod(t, "isDigit", "()", "Returns true if every character is a digit.");
    AddMethod(t, "isAlnum", "()", "Returns true if every character is a letter or a digit.");
    AddMethod(t, "count", "(substr)", "Returns how many times the substring occurs in the string.");
    AddMethod(t, "join", "(list)", "Joins the elements of a list using this string as separator.");
  }
  {
    // copy and clone differ only in their description text; both are "()" entries that accept no
    // arguments.
    TSymbolNode* t = AddType("List", "Native list methods.");
    AddMethod(t, "copy", "()", "Returns a shallow copy of the list (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the list (nested containers are duplicated).");
    AddMethod(t, "reverse", "()", "Reverses the order of the items in place.");
    AddMethod(t, "append", "(value)", "Adds a value at the end of the list.");
    AddMethod(t, "insert", "(index, value)", "Inserts a value at the given index.");
    // List pop admits 0 or 1 arguments, while Map pop below needs at least one.
    AddMethod(t, "pop", "([index])", "Removes and returns the last item, or the item at a given index.");
    AddMethod(t, "remove", "(value)", "Removes the first item equal to the value.");
    AddMethod(t, "contains", "(value)", "Returns true if the list holds the value.");
    AddMethod(t, "size", "()", "Returns the number of items in the list.");
    AddMethod(t, "sort", "()", "Sorts the list. Requires a homogeneous list of numbers or strings.");
    AddMethod(t, "clear", "()", "Removes every item from the list.");
  }
  {
    // Map's insert, remove, contains and pop share names with List methods but have their own
    // signatures and counts.
    TSymbolNode* t = AddType("Map", "Native map methods.");
    // Parses to 2 required and 2 total, the same counts as List insert.
    AddMethod(t, "insert", "(key, value)", "Stores a value under a key, replacing any previous value.");
    AddMethod(t, "size", "()", "Returns the number of keys in the map.");
    AddMethod(t, "keys", "()", "Returns the keys of the map as a list.");
    AddMethod(t, "values", "()", "Returns the values of the map as a list.");
    AddMethod(t, "items", "()", "Returns the entries of the map as a list of [key, value] pairs.");
    // "(key, [defaultValue])" gives ParamCount 1 and admits 1 or 2 arguments; Map pop below has
    // the same range.
    AddMethod(t, "get", "(key, [defaultValue])", "Returns the value for a key, optionally with a default fallback.");
    AddMethod(t, "remove", "(key)", "Removes a key and its value from the map.");
    AddMethod(t, "contains", "(key)", "Returns true if the map has the key.");
    AddMethod(t, "copy", "()", "Returns a shallow copy of the map (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the map (nested containers are duplicated).");
    AddMethod(t, "clear", "()", "Removes every key from the map.");
    AddMethod(t, "pop", "(key, [defaultValue])", "Returns the value for a key and removes it from the map.");
  }
  {
    // The only type here with a method named after the type itself. Its "(dimensions)" parses to
    // exactly one required argument.
    TSymbolNode* t = AddType("Array", "Native fixed-size array methods.");
    AddMethod(t, "array", "(dimensions)", "Creates or initializes an array using the provided dimensions descriptor.");
    AddMethod(t, "numdim", "()", "Returns the number of dimensions of the array.");
    AddMethod(t, "dim", "()", "Returns the size of each dimension as a list.");
    AddMethod(t, "fill", "(value)", "Sets every element of the array to the value.");
    AddMethod(t, "size", "()", "Returns the total number of elements of the array.");
    AddMethod(t, "copy", "()", "Returns a shallow copy of the array (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the array (nested containers are duplicated).");
  }
  {
    // Nil has a single method, so a lookup of any other method name on it finds nothing.
    TSymbolNode* t = AddType("Nil", "Native methods available on nil.");
    AddMethod(t, "toString", "()", "Returns the string \"nil\".");
  }
  {
    // Every Bitmap method takes no arguments except tcolor, which takes exactly one.
    TSymbolNode* t = AddType("Bitmap", "Native bitmap methods.");
    AddMethod(t, "width", "()", "Returns the width of the bitmap in pixels.");
    AddMethod(t, "height", "()", "Returns the height of the bitmap in pixels.");
    AddMethod(t, "bpp", "()", "Returns the number of bits per pixel of the bitmap.");
    AddMethod(t, "size", "()", "Returns the size of the bitmap's pixel data in bytes.");
    AddMethod(t, "tcolor", "(color)", "Sets the transparent colour (0xRRGGBB) of the bitmap.");
  }
  {
    TSymbolNode* t = AddType("File", "Native file object methods.");
    AddMethod(t, "write", "(text)", "Writes text to the file.");
    AddMethod(t, "writeLine", "(text)", "Writes text followed by a line break to the file.");
    AddMethod(t, "read", "()", "Reads the rest of the file and returns it as a string.");
    AddMethod(t, "readLine", "()", "Reads the next line without its line break; nil at the end of the file.");
    // seek takes 1 or 2 arguments. Among the other File methods only write and writeLine take an
    // argument, exactly one each.
    AddMethod(t, "seek", "(offset, [origin])", "Moves the read/write position to an offset from the origin.");
    AddMethod(t, "position", "()", "Returns the current read/write position in bytes.");
    AddMethod(t, "size", "()", "Returns the size of the file in bytes.");
    AddMethod(t, "close", "()", "Closes the file.");
    AddMethod(t, "isEOF", "()", "Returns true when the end of the file has been reached.");
    AddMethod(t, "isOpen", "()", "Returns true while the file is open.");
  }
  {
    // NativeTypeNameOf maps no inferred kind to Instance or Struct, so these two entries are found
    // only when a caller names them.
    TSymbolNode* t = AddType("Instance", "Native helper methods available on runtime instances.");
    AddMethod(t, "methods", "()", "Returns the names of the class's public methods as a list.");
    AddMethod(t, "properties", "()", "Returns the names of the instance's public properties as a list.");
    AddMethod(t, "hasAttribute", "(name)", "Returns true if the instance has a property or method of that name.");
    AddMethod(t, "remove", "(name)", "Removes a property from the instance.");
    AddMethod(t, "copy", "()", "Returns a shallow copy of the instance (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the instance (nested containers are duplicated).");
    // The only Instance method with two parameters; both are required, so exactly two arguments
    // match.
    AddMethod(t, "setProperty", "(name, value)", "Sets a property of the instance by name.");
  }
  {
    // Apart from Nil the smallest type: only copy and clone, both taking no arguments.
    TSymbolNode* t = AddType("Struct", "Native struct value methods.");
    AddMethod(t, "copy", "()", "Returns a shallow copy of the struct (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the struct (nested containers are duplicated).");
  }
}
