// The completion core tables: names, kinds, priorities and order are fixed.
// The constants are those the compiler predefines (every ERR_ code but
// ERR_NO_ERROR, the type tags with tFloat spelled as the compiler spells it),
// so a chosen entry always compiles.
#include "ide/language/core/features/completion_core.h"

namespace {

// One table entry. The fields point into string literals with static storage, so the tables need
// no setup at run time. The three fields fill the name, signature and description of a completion
// item in that order, which is the order of the brace initializers in AddStdFunctions and
// AddKeywords.
struct Row {
  // The inserted text. CompletionValue returns everything before the first " - " of an entry, so a
  // name must not contain that separator or the inserted text would be cut short.
  const char* name;
  // An empty signature makes EncodeCompletionEntry leave out that field. The entry then has three
  // pieces, and SplitCompletionEntry returns the description alone as the rest.
  const char* signature;
  // A description may hold " - ". SplitCompletionEntry joins the pieces after the third back with
  // the separator, so such text survives, though after four blanks.
  const char* description;
};

// Every row is added with kind "StdFunction" and priority 50, and only in general lists: FillList
// returns before the core tables when the caret follows a dot. VisibleItems adds "()" only for the
// kinds Function and Method, so each row here carries its own signature. No check against project
// symbols is made, so a project function of the same name appears twice.
const Row kStdFunctions[] = {
    {"print", "(value1, value2, ...)", "Prints one or more values to standard output"},
    {"println", "(value1, value2, ...)", "Prints values and appends a newline at the end"},
    {"readLine", "() : string", "Reads a line of text from standard input and returns it as a string"},
    {"chr", "(asciiCode) : string", "Returns the ASCII character for the given integer code"},
    {"int", "(value) : integer", "Converts a number or boolean to an integer type"},
    {"float", "(value) : float", "Converts a number or boolean to a float type"},
    {"len", "(value) : integer", "Returns the length of a string, the number of elements in a list, or keys in a map"},
    {"abs", "(number) : number", "Returns the absolute value of a number (integer or float)"},
    {"round", "(number) : number", "Returns the rounded value of a number"},
    {"sqrt", "(number) : float", "Returns the square root of a number"},
    {"vlenght", "(x, y) : float", "Returns the magnitude (length) of a 2D vector"},
    {"rgb", "(red, green, blue) : integer", "Converts R, G, B components (0-255) into a color integer (0xRRGGBB)"},
    {"randomize", "(seed)", "Sets the seed for the random number generator"},
    {"random", "([max] | [min, max]) : number",
     "Generates a random number. No args: full 32-bit. One arg: 0 to max. Two args: min to max"},
    {"clock", "() : integer", "Returns the number of milliseconds elapsed since the VM started"},
    {"pause", "(milliseconds)", "Pauses execution for the specified number of milliseconds"},
    {"time", "([format]) : string", "Returns the current date/time as a string. Optional format uses strftime patterns"},
    {"memUse", "() : integer", "Returns the total memory currently allocated by the ZORV VM"},
    {"memFree", "() : integer", "Returns the available free memory (ESP32 only, returns 0 on other platforms)"},
    {"vmerror", "() : integer", "Returns the last VM error code and resets it to no-error"},
    {"platform", "() : integer", "Returns the platform ID: 1=ESP32, 2=ESP32-S3, 4=Windows, 5=Web, 6=ESP32-P4, 0=Unknown"},
    {"ink", "(color)", "Sets the text (foreground) color for console output"},
    {"paper", "(color)", "Sets the background color for console output"},
    {"cls", "()", "Clears the console screen"},
    {"encode64", "(string) : string", "Encodes a string to Base64 format"},
    {"decode64", "(string) : string", "Decodes a Base64-encoded string back to its original form"},
};

// Keywords are added with priority 20, below the std functions (50) and the symbol kinds. The
// signature column holds a short caption shown in the entry's signature slot. The row for "and"
// has an empty caption, so its entry is "and - Keyword - Logical AND operator..." with three
// pieces.
const Row kKeywords[] = {
    {"and", "", "Logical AND operator that evaluates the conjunction of two boolean expressions"},
    {"break", "Exit a loop", "Interrupts the execution of the current loop"},
    {"case", "Switch branch", "Starts a branch of a switch that runs when its value matches"},
    {"class", "Class declaration", "Declares a class with its properties and methods"},
    {"const", "Constant declaration", "Declares a named value that cannot change"},
    {"continue", "Next iteration", "Skips the rest of the loop body and starts the next iteration"},
    {"def", "Method definition", "Defines a method or function within a class or module"},
    {"default", "Default branch", "Starts the branch of a switch that runs when no case matches"},
    {"div", "Integer division", "Performs integer division between two numbers"},
    {"do", "Start of loop body", "Marks the start of the body of a loop"},
    {"elfor", "Element of a for loop", "Represents the current element during an iteration in a loop"},
    {"else", "Else branch", "Starts the block that runs when no condition of the if holds"},
    {"elsif", "Else-if branch", "Tests another condition when the previous ones did not hold"},
    {"end", "End of block", "Closes a block, function, class or loop"},
    {"enum", "Enumeration declaration", "Declares a set of named integer constants"},
    {"exit", "Exit the program", "Ends the program at once"},
    {"false", "Boolean false", "The boolean value false"},
    {"for", "For loop", "Repeats a block with an initializer, a condition and a step"},
    {"foreach", "Foreach loop", "Repeats a block for every element of a list, map or range"},
    {"fn", "Anonymous function", "Defines an unnamed function for immediate use"},
    {"func", "Function definition", "Declares a function or method"},
    {"if", "Conditional", "Runs a block only when a condition holds"},
    {"import", "Import a file", "Makes the declarations of another source file available"},
    {"in", "Membership", "Names the collection a foreach loop walks"},
    {"mod", "Modulo operator", "Calculates the remainder of a division"},
    {"nil", "Null value", "Represents the absence of a value"},
    {"not", "Logical NOT", "Negates a boolean expression"},
    {"off", "Turn off or disable", "Deactivates or turns off a feature"},
    {"on", "Turn on or enable", "Activates or turns on a feature"},
    {"operator", "Operator overload declaration", "Allows defining or overloading operators in classes"},
    {"or", "Logical OR", "Logical OR operator that holds when either expression holds"},
    {"private", "Private member", "Makes the following members visible only inside the class"},
    {"ref", "Reference to a variable", "Indicates that a variable is passed by reference"},
    {"repeat", "Reserved word", "Reserved for loops; write the loop with until or while"},
    {"return", "Return from function", "Ends the function and hands back a value"},
    {"struct", "Struct declaration", "Declares a record type with named fields"},
    {"super", "Parent class", "Refers to the parent class, to call its constructor or methods"},
    {"switch", "Switch statement", "Chooses a branch by comparing a value with each case"},
    {"then", "Start of if body", "Marks the start of the block of an if or elsif"},
    {"this", "Current instance", "Refers to the instance the method was called on"},
    {"true", "Boolean true", "The boolean value true"},
    {"type", "Type of a value", "Gives the type tag of a value, to compare with tInteger, tString ..."},
    {"until", "Until loop", "Repeats a block until its condition holds"},
    {"use", "Use of modules or namespaces", "Incorporates a module or namespace into the program"},
    {"var", "Variable declaration", "Declares a variable, optionally with an initial value"},
    {"while", "While loop", "Repeats a block while its condition holds"},
    {"try", "Start of Try block", "Starts an exception handling block"},
    {"catch", "Start of Catch block", "Starts a block that handles the exception"},
};

// Unlike Row, each constant carries its own kind and priority, because this table mixes the kinds
// "Constant" and "Error code" and three priority levels.
struct ConstantRow {
  const char* name;
  const char* signature;
  const char* description;
  // Shown as the entry's second field. Neither value is "Function" or "Method", so VisibleItems
  // never gives these rows a default "()".
  const char* kind;
  // VisibleItems sorts by this number in descending order, then by the lowercased name. Example:
  // tInteger at 40 comes before ERR_UNKNOWN and HW_ESP32 at 30. HIGH, LOW, PI and SQRT2 at 50 tie
  // with the std functions and mix with them in name order.
  int priority;
};

// Type tags (Constant, 40), error codes (Error code, 30) in code order,
// hardware ids (Constant, 30), others (Constant, 50).
const ConstantRow kConstants[] = {
    {"tInteger", "Integer type", "Integer data type", "Constant", 40},
    {"tFloat", "Float type", "Floating-point data type", "Constant", 40},
    {"tBool", "Boolean type", "Boolean data type (true or false)", "Constant", 40},
    {"tNil", "Nil type", "Represents a null or non-existent value", "Constant", 40},
    {"tError", "Error type", "Error value returned by a failed operation", "Constant", 40},
    {"tString", "String type", "Text string data type", "Constant", 40},
    {"tClass", "Class type", "A class itself, as a value", "Constant", 40},
    {"tFunction", "Function type", "A function or closure value", "Constant", 40},
    {"tInstance", "Instance type", "An object created from a class", "Constant", 40},
    {"tNative", "Native type", "A built-in native function", "Constant", 40},
    {"tMethod", "Method type", "A method bound to its instance", "Constant", 40},
    {"tList", "List type", "Ordered list of values", "Constant", 40},
    {"tMap", "Map type", "Map from keys to values", "Constant", 40},
    {"tArray", "Array type", "Fixed-size array with one or more dimensions", "Constant", 40},
    {"tFile", "File type", "An open file object", "Constant", 40},
    {"tBitmap", "Bitmap type", "A bitmap image object", "Constant", 40},
    {"tModule", "Module type", "A native module such as Math or File", "Constant", 40},
    {"tAbstract", "Abstract type", "A native object such as a sprite or a byte buffer", "Constant", 40},
    {"tEnumerator", "Enumerator type", "An enumeration member value", "Constant", 40},
    {"ERR_UNKNOWN", "Unknown error", "Error whose cause is not known", "Error code", 30},
    {"ERR_OUT_OF_MEMORY", "Out of memory error", "Occurs when the VM cannot allocate more memory", "Error code", 30},
    {"ERR_RECURSION_DEPTH_EXCEEDED", "Recursion depth error", "Occurs when calls nest deeper than the VM allows",
     "Error code", 30},
    {"ERR_ASSERTION_FAILED", "Assertion error", "Occurs when a checked condition does not hold", "Error code", 30},
    {"ERR_NAME_NOT_FOUND", "Name not found error", "Occurs when a variable or function name is not defined",
     "Error code", 30},
    {"ERR_ATTRIBUTE_NOT_FOUND", "Attribute not found error", "Occurs when an object has no property or method of that name",
     "Error code", 30},
    {"ERR_TYPE_MISMATCH", "Type mismatch error", "Occurs when a value has the wrong type for an operation", "Error code",
     30},
    {"ERR_INVALID_VALUE", "Invalid value error", "Occurs when a value is outside the range an operation accepts",
     "Error code", 30},
    {"ERR_INVALID_ARG_NUMBER", "Invalid argument count error", "Error due to incorrect number of arguments",
     "Error code", 30},
    {"ERR_EMPTY_LIST", "Empty list error", "Occurs when an operation needs at least one element", "Error code", 30},
    {"ERR_INDEX_OUT_OF_RANGE", "Index out of range error", "Occurs when an index lies outside a list, string or array",
     "Error code", 30},
    {"ERR_KEY_NOT_FOUND", "Key not found error", "Occurs when a map has no entry for the key", "Error code", 30},
    {"ERR_INVALID_OPERATION", "Invalid operation error", "Occurs when an operation is not allowed on the value",
     "Error code", 30},
    {"ERR_DIVISION_BY_ZERO", "Division by zero error", "Occurs when a number is divided by zero", "Error code", 30},
    {"ERR_NOT_IMPLEMENTED", "Not implemented error", "Occurs when a feature is not available on this platform",
     "Error code", 30},
    {"ERR_MODULE_NOT_FOUND", "Module not found error", "Occurs when a used module does not exist", "Error code", 30},
    {"ERR_CIRCULAR_IMPORT", "Circular import error", "Occurs when files import each other in a cycle", "Error code", 30},
    {"ERR_FILE_NOT_FOUND", "File not found error", "Occurs when a file does not exist", "Error code", 30},
    {"ERR_FILE_EXISTS", "File exists error", "Occurs when a file or folder to create already exists", "Error code", 30},
    {"ERR_PERMISSION_DENIED", "Permission denied error", "Occurs when a file may not be read or written", "Error code",
     30},
    {"ERR_IS_A_DIRECTORY", "Is a directory error", "Occurs when a folder is used where a file is expected", "Error code",
     30},
    {"ERR_NOT_A_DIRECTORY", "Not a directory error", "Occurs when a file is used where a folder is expected",
     "Error code", 30},
    {"ERR_FILE_READ_FAIL", "File read error", "Occurs when reading from a file fails", "Error code", 30},
    {"ERR_FILE_WRITE_FAIL", "File write error", "Occurs when writing to a file fails", "Error code", 30},
    {"ERR_INVALID_FORMAT", "Invalid format error", "Occurs when data does not have the expected format", "Error code",
     30},
    {"ERR_NETWORK_UNAVAILABLE", "Network unavailable error", "Occurs when there is no network connection", "Error code",
     30},
    {"ERR_CONNECTION_REFUSED", "Connection refused error", "Occurs when the remote host refuses the connection",
     "Error code", 30},
    {"ERR_CONNECTION_RESET", "Connection reset error", "Occurs when the remote host closes the connection",
     "Error code", 30},
    {"ERR_TIME_OUT", "Timeout error", "Occurs when an operation exceeds the time limit", "Error code", 30},
    {"HW_ESP32", "Hardware ESP32", "Constant representing ESP32 boards", "Constant", 30},
    {"HW_ESP32S3", "Hardware ESP32-S3", "Constant representing ESP32-S3 boards", "Constant", 30},
    {"HW_ESP32P4", "Hardware ESP32-P4", "Constant representing ESP32-P4 boards", "Constant", 30},
    {"HW_WIN32", "Hardware Win32", "Constant representing 32-bit Windows systems", "Constant", 30},
    {"HW_WEB", "Hardware Web", "Constant for identifying web execution environments", "Constant", 30},
    {"HIGH", "Logic High", "Constant representing a high voltage level (logic 1)", "Constant", 50},
    {"LOW", "Logic Low", "Constant representing a low voltage level (logic 0)", "Constant", 50},
    {"PI", "Mathematical PI", "Mathematical constant representing the value of π (approximately 3.14159)", "Constant",
     50},
    {"SQRT2", "SQRT 2", "Mathematical constant representing the square root of 2 (approximately 1.41421)", "Constant",
     50},
};

}  // namespace

// Appends without clearing; FillList empties items_ before a fill, so each fill adds the table
// once. The rows keep the table's order here, but the popup order comes from VisibleItems and the
// table order only settles names equal ignoring case.
void TCodeCompletionCore::AddStdFunctions(std::vector<TCompletionItem>& items) const {
  for (const Row& row : kStdFunctions) items.push_back({row.name, row.signature, row.description, "StdFunction", 50});
}

// Each row supplies its own kind and priority, so type tags, error codes, hardware ids and the
// other constants sort at their own levels within the same list.
void TCodeCompletionCore::AddConstants(std::vector<TCompletionItem>& items) const {
  for (const ConstantRow& row : kConstants)
    items.push_back({row.name, row.signature, row.description, row.kind, row.priority});
}

// Called last by FillList, after the modules, std functions and constants. The order of the calls
// does not decide popup order, since VisibleItems re-sorts by priority and name. At 20, keywords
// come after the constants and functions with higher numbers.
void TCodeCompletionCore::AddKeywords(std::vector<TCompletionItem>& items) const {
  for (const Row& row : kKeywords) items.push_back({row.name, row.signature, row.description, "Keyword", 20});
}
