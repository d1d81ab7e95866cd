// The native type catalogue: 11 types with 89 methods, in catalogue order.
// Names, order and parameter texts are fixed (the parameter text drives the
// argument-count checks); an empty description is one still to be written.
#include "ide/language/core/native_types.h"

// Registers each native type in turn. AddType creates the type node t, and every AddMethod after
// it in the same braced block adds a method under that t, in call order. The braces scope t, so no
// later method can reach a previous type.
void TNativeTypeInfoManager::BuildCatalogue() {
  {
    TSymbolNode* t = AddType("Integer", "Native integer value methods.");
    // Every Integer method has a description. All take no arguments except toHex and toBinary,
    // each with one bracketed parameter.
    AddMethod(t, "toString", "()", "Converts the integer to a string.");
    AddMethod(t, "toByte", "()", "Converts the integer to an 8-bit value.");
    AddMethod(t, "toBool", "()", "Returns false if the integer is 0, otherwise true.");
    AddMethod(t, "toUnsigned", "()", "Returns the unsigned representation of the integer.");
    AddMethod(t, "toHex", "([numDigits])", "Returns a hexadecimal string representation.");
    AddMethod(t, "toBinary", "([numBits])", "Returns a binary string representation.");
    AddMethod(t, "isEven", "()", "Returns true if the integer is even.");
    AddMethod(t, "isOdd", "()", "Returns true if the integer is odd.");
    AddMethod(t, "toFloat", "()", "Converts the integer to a float.");
    AddMethod(t, "toInt", "()", "Returns the same integer value.");
  }
  {
    TSymbolNode* t = AddType("Float", "Native floating-point value methods.");
    // Float repeats Integer's conversion names toInt, toString, toBool and toFloat, but only toInt
    // has a description.
    AddMethod(t, "toInt", "()", "Converts the float to an integer by truncation.");
    AddMethod(t, "toString", "()", "");
    AddMethod(t, "toBool", "()", "");
    AddMethod(t, "toFloat", "()", "");
  }
  {
    TSymbolNode* t = AddType("String", "Native string methods.");
    AddMethod(t, "size", "()", "");
    // find and join are the only String methods with descriptions. find's startIndex is written in
    // brackets, and since the parameter text drives the argument-count checks, editing it changes
    // which counts are checked.
    AddMethod(t, "find", "(substr, [startIndex])", "Finds a substring and returns its position.");
    AddMethod(t, "lower", "()", "");
    AddMethod(t, "upper", "()", "");
    AddMethod(t, "replace", "(oldText, newText)", "");
    AddMethod(t, "leftStrip", "()", "");
    AddMethod(t, "rightStrip", "()", "");
    AddMethod(t, "strip", "()", "");
    AddMethod(t, "toInt", "()", "");
    AddMethod(t, "toFloat", "()", "");
    AddMethod(t, "split", "(separator)", "");
    AddMethod(t, "contains", "(substr)", "");
    AddMethod(t, "startsWith", "(prefix)", "");
    AddMethod(t, "endsWith", "(suffix)", "");
    AddMethod(t, "toBool", "()", "");
    AddMethod(t, "isAlpha", "()", "");
    AddMethod(t, "isDigit", "()", "");
    AddMethod(t, "isAlnum", "()", "");
    AddMethod(t, "count", "(substr)", "");
    AddMethod(t, "join", "(list)", "Joins the elements of a list using this string as separator.");
  }
  {
    TSymbolNode* t = AddType("List", "Native list methods.");
    AddMethod(t, "copy", "()", "");
    AddMethod(t, "clone", "()", "");
    AddMethod(t, "reverse", "()", "");
    AddMethod(t, "append", "(value)", "");
    AddMethod(t, "insert", "(index, value)", "");
    // List.pop takes an optional index, while Map.pop below requires a key and takes an optional
    // default. Each type carries its own text for a shared method name.
    AddMethod(t, "pop", "([index])", "Removes and returns the last item, or the item at a given index.");
    AddMethod(t, "remove", "(value)", "");
    AddMethod(t, "contains", "(value)", "");
    AddMethod(t, "size", "()", "");
    // sort and pop are the only List methods with descriptions.
    AddMethod(t, "sort", "()", "Sorts the list. Requires a homogeneous list of numbers or strings.");
    AddMethod(t, "clear", "()", "");
  }
  {
    TSymbolNode* t = AddType("Map", "Native map methods.");
    // Map.insert takes (key, value), while List.insert takes (index, value).
    AddMethod(t, "insert", "(key, value)", "");
    AddMethod(t, "size", "()", "");
    AddMethod(t, "keys", "()", "");
    AddMethod(t, "values", "()", "");
    AddMethod(t, "items", "()", "");
    AddMethod(t, "get", "(key, [defaultValue])", "Returns the value for a key, optionally with a default fallback.");
    AddMethod(t, "remove", "(key)", "");
    AddMethod(t, "contains", "(key)", "");
    AddMethod(t, "copy", "()", "");
    AddMethod(t, "clone", "()", "");
    AddMethod(t, "clear", "()", "");
    AddMethod(t, "pop", "(key, [defaultValue])", "Returns the value for a key and removes it from the map.");
  }
  {
    TSymbolNode* t = AddType("Array", "Native fixed-size array methods.");
    // array is listed as a method of Array with a dimensions argument. It is the only Array method
    // with a description.
    AddMethod(t, "array", "(dimensions)", "Creates or initializes an array using the provided dimensions descriptor.");
    AddMethod(t, "numdim", "()", "");
    AddMethod(t, "dim", "()", "");
    AddMethod(t, "fill", "(value)", "");
    AddMethod(t, "size", "()", "");
    AddMethod(t, "copy", "()", "");
    AddMethod(t, "clone", "()", "");
  }
  {
    TSymbolNode* t = AddType("Nil", "Native methods available on nil.");
    AddMethod(t, "toString", "()", "Returns the string \"nil\".");
  }
  {
    // Bitmap and File share names with the return classes given by Bitmap.load, Bitmap.new and
    // File.open in the module catalogue.
    TSymbolNode* t = AddType("Bitmap", "Native bitmap methods.");
    AddMethod(t, "width", "()", "");
    AddMethod(t, "height", "()", "");
    AddMethod(t, "bpp", "()", "");
    AddMethod(t, "size", "()", "");
    AddMethod(t, "tcolor", "(color)", "");
  }
  {
    TSymbolNode* t = AddType("File", "Native file object methods.");
    AddMethod(t, "write", "(text)", "");
    AddMethod(t, "writeLine", "(text)", "");
    AddMethod(t, "read", "()", "");
    AddMethod(t, "readLine", "()", "");
    AddMethod(t, "seek", "(offset, [origin])", "");
    AddMethod(t, "position", "()", "");
    AddMethod(t, "size", "()", "");
    AddMethod(t, "close", "()", "");
    AddMethod(t, "isEOF", "()", "");
    AddMethod(t, "isOpen", "()", "");
  }
  {
    // Instance's methods take at most two arguments, and setProperty is the only one with two.
    TSymbolNode* t = AddType("Instance", "Native helper methods available on runtime instances.");
    AddMethod(t, "methods", "()", "");
    AddMethod(t, "properties", "()", "");
    AddMethod(t, "hasAttribute", "(name)", "");
    AddMethod(t, "remove", "(name)", "");
    AddMethod(t, "copy", "()", "");
    AddMethod(t, "clone", "()", "");
    AddMethod(t, "setProperty", "(name, value)", "");
  }
  {
    TSymbolNode* t = AddType("Struct", "Native struct value methods.");
    // Struct's two descriptions tell copy (shallow) from clone (deep). copy and clone also appear,
    // with no description, on List, Map, Array and Instance.
    AddMethod(t, "copy", "()", "Returns a shallow copy of the struct (nested containers are shared).");
    AddMethod(t, "clone", "()", "Returns a deep copy of the struct (nested containers are duplicated).");
  }
}
