/*
 * Collects, in dependency order, every source file and native module a program needs, starting
 * from the main file. processText scans a text and sends each import to handleImport and each use
 * clause to handleUse. Imported files are scanned recursively, and a file's entry is appended only
 * after everything it imports, so the main file comes last. filesInProgress_ holds the chain of
 * files currently being scanned, which catches import cycles and bounds the nesting. Problems are
 * added to CompileErrorList and scanning goes on.
 */
#include "compiler/driver/preprocessor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "compiler/front/errors.h"
#include "compiler/front/scanner.h"

namespace fs = std::filesystem;

namespace {

const char* const kErrorKind = "Preprocesor";
const char* const kFileErrorKind = "Preprocessor";
// Imports nested deeper than this are refused: each level holds a scanner
// on the stack.
constexpr size_t kMaxImportNesting = 128;

std::string withForwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Absolute and normalised; the parts that exist have their links resolved.
fs::path canonicalAsFarAsExists(const std::string& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::path(path), error);
  // When weakly_canonical fails, the path is still made absolute and normalised lexically, without
  // resolving links. The error is ignored.
  if (error) result = fs::absolute(fs::path(path), error).lexically_normal();
  return result;
}

void addErrorAtToken(const PQScanner& scanner, const std::string& message) {
  const Token& token = scanner.token();
  CompileErrorList::addAt(static_cast<int32_t>(token.line), static_cast<int32_t>(token.column),
                          token.kind, token.text, kErrorKind, message);
}

void printResolved(const std::string& name) { std::printf("    - [%s]\n", name.c_str()); }

}  // namespace

std::string implicitModuleUses(const std::string& moduleName) {
  if (moduleName == "Display") return "use Draw\n";
  if (moduleName == "Draw") return "use Bitmap\n";
  return std::string();
}

std::string ensureSourceExtension(const std::string& name) {
  const std::string extension = ".zrv";
  // The name must be strictly longer than the extension, so ".zrv" becomes ".zrv.zrv" while
  // "a.zrv" stays as it is.
  bool endsWithExtension =
      name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
  return endsWithExtension ? name : name + extension;
}

std::string relativeToRoot(const std::string& path, const std::string& root) {
  fs::path relative = canonicalAsFarAsExists(path).lexically_relative(canonicalAsFarAsExists(root));
  // lexically_relative gives an empty path when no relative form exists, and then the path is
  // returned as given. Example: /p/src/a.zrv under root /p gives src/a.zrv.
  if (relative.empty()) relative = fs::path(path);
  return withForwardSlashes(relative.generic_string());
}

FileReadStatus readTextFile(const std::string& path, std::string* text) {
  // Folders, devices and pipes are refused without blocking: reading them
  // could wait or never end.
  const FileReadStatus status = ReadRegularFile(path, kMaxSourceBytes, *text);
  if (status.kind != FileReadStatus::Ok) return status;
  // Line ends CR LF become LF, in place.
  size_t kept = text->find('\r');
  if (kept == std::string::npos) return status;
  for (size_t i = kept; i < text->size(); ++i) {
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    (*text)[kept++] = (*text)[i];
  }
  text->resize(kept);
  return status;
}

std::string sourceReadError(const FileReadStatus& status, const std::string& path, const std::string& openError) {
  // Folders, devices and oversized files get a description naming what they are. Any other failure
  // gives openError followed by the path.
  if (status.kind == FileReadStatus::NotRegular || status.kind == FileReadStatus::TooLarge) {
    return DescribeFileRead(status, "Source file", path, kMaxSourceBytes);
  }
  return openError + path;
}

std::string readWholeFile(const std::string& path) {
  std::string text;
  const FileReadStatus status = readTextFile(path, &text);
  if (status.kind != FileReadStatus::Ok) {
    CompileErrorList::add(kFileErrorKind, sourceReadError(status, path, "Error opening the file: "));
    // An unreadable file and an empty file both return an empty text, and callers stop on it. Only
    // the unreadable file adds an error.
    return std::string();
  }
  return text;
}

bool Preprocessor::run(const std::string& inputPath, const std::string& root) {
  std::printf("[1] Dependency Verification:\n");
  printResolved(inputPath);
  std::string path;
  std::string entryName;
  // A relative input is joined to root and keeps its given name. An absolute one is named relative
  // to root, so entries are comparable by name.
  if (fs::path(withForwardSlashes(inputPath)).is_relative()) {
    path = root + "/" + inputPath;
    entryName = inputPath;
  } else {
    path = withForwardSlashes(inputPath);
    entryName = relativeToRoot(path, root);
  }
  std::string text = readWholeFile(path);
  if (text.empty()) return false;
  filesInProgress_.push_back(canonicalAsFarAsExists(path).string());
  TokenRecord tokens;
  processText(path, text, root, &tokens);
  filesInProgress_.pop_back();
  // The main entry is appended after processText, which has already appended everything it imports
  // and uses.
  sources_.push_back({0, entryName, std::string(), std::move(tokens)});
  return CompileErrorList::count() == 0;
}

void Preprocessor::reset() {
  sources_.clear();
  sources_.shrink_to_fit();
  filesInProgress_.clear();
}

bool Preprocessor::hasEntry(uint8_t isModule, const std::string& name) const {
  return std::any_of(sources_.begin(), sources_.end(), [&](const SourceEntry& entry) {
    return entry.isModule == isModule && entry.name == name;
  });
}

void Preprocessor::processText(const std::string& filePath, const std::string& text, const std::string& root,
                               TokenRecord* tokens) {
  PQScanner scanner;
  scanner.setSource(text);
  scanner.recordInto(tokens);
  scanner.nextToken();
  while (scanner.tokenKind() != tkEndOfText) {
    if (scanner.tokenKind() == tkImport) {
      scanner.nextToken();
      if (scanner.tokenKind() != tkString) {
        addErrorAtToken(scanner, "In " + filePath + " expected filename in import");
        continue;  // the token after import is examined like any other
      }
      handleImport(scanner, filePath, root);
    } else if (scanner.tokenKind() == tkUse) {
      scanner.nextToken();
      if (scanner.tokenKind() != tkIdentifier) {
        addErrorAtToken(scanner, "In " + filePath + " expected module name in 'use' clause");
        // As with import, the offending token is examined again on the next pass.
        continue;
      }
      if (!handleUse(scanner, root, filePath)) {
        CompileErrorList::add(kErrorKind, "In " + filePath + " failed to process 'use' clause");
      }
    }
    // Both handlers leave the scanner on the last token they used, so this step moves past the
    // clause.
    scanner.nextToken();
  }
}

void Preprocessor::handleImport(PQScanner& scanner, const std::string& filePath, const std::string& root) {
  std::string importName = ensureSourceExtension(withForwardSlashes(scanner.token().text));
  // An import is resolved against the folder of the importing file, not the project root.
  std::string candidate = (fs::path(filePath).parent_path() / importName).generic_string();
  std::error_code error;
  if (!fs::exists(candidate, error)) {
    addErrorAtToken(scanner, "Fatal Error: Imported file not found: " + candidate);
    // The missing file still gets an entry, under its unresolved path and without tokens.
    sources_.push_back({0, candidate, std::string()});
    return;
  }
  std::string name = relativeToRoot(candidate, root);
  printResolved(name);
  // A file that was already finished is not read again, so a file imported from two places is
  // scanned once.
  if (hasEntry(0, name)) return;
  std::string canonical = canonicalAsFarAsExists(candidate).string();
  if (std::find(filesInProgress_.begin(), filesInProgress_.end(), canonical) != filesInProgress_.end()) {
    addErrorAtToken(scanner, "In " + filePath + " circular import: " + name + " imports itself");
    return;
  }
  // The limit applies to the chain length: with 128 files open, a further import is refused.
  if (filesInProgress_.size() >= kMaxImportNesting) {
    addErrorAtToken(scanner, "In " + filePath + " imports nested too deeply at " + name);
    return;
  }
  std::string text = readWholeFile(candidate);
  if (text.empty()) return;
  filesInProgress_.push_back(canonical);
  TokenRecord tokens;
  processText(candidate, text, root, &tokens);
  filesInProgress_.pop_back();
  // The entry follows the entries of the file's own imports, keeping dependencies first.
  sources_.push_back({0, name, std::string(), std::move(tokens)});
}

bool Preprocessor::handleUse(PQScanner& scanner, const std::string& root, const std::string& filePath) {
  for (;;) {
    std::string moduleName = scanner.token().text;
    if (!hasEntry(1, moduleName)) {
      std::string text = implicitModuleUses(moduleName);
      // The module's implicit text is scanned with the module name as its file and no token
      // record, so the modules it uses are appended before it. "use Display" yields Bitmap, Draw,
      // Display in that order.
      if (!text.empty()) processText(moduleName, text, root);
      sources_.push_back({1, moduleName, text});
    }
    // peekToken checks for another name without consuming anything past the list.
    if (scanner.peekToken().kind != tkComma) return true;
    scanner.nextToken();
    if (scanner.peekToken().kind != tkIdentifier) {
      CompileErrorList::add(kErrorKind,
                            "In " + filePath + " an identifier was expected after the comma in the 'use' clause");
      // On false the scanner rests on the comma, and processText adds its own general error for
      // the clause.
      return false;
    }
    scanner.nextToken();
  }
}
