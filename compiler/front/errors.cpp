/*
 * Keeps the compile errors in the compile context's vector, capped at kMaxListedErrors records,
 * and builds the printed report from them. Every adder first asks listIsFull, which counts the
 * error as omitted once the cap is reached, so count() stays the true total while the vector stops
 * growing. report() builds the whole text with reportText() and writes it to stdout.
 */
#include "compiler/front/errors.h"

#include "compiler/compile_context.h"
#include "compiler/driver/stdout_queue.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<CompileError>& errorList() { return compileContext.errors; }

// Counts the refused error as a side effect, so call it only when about to add one; with 5000
// records stored, a 5001st add leaves 5000 records and count() at 5001.
bool listIsFull() {
  if (errorList().size() < CompileErrorList::kMaxListedErrors) return false;
  compileContext.omittedErrors++;
  return true;
}

// "Error List" under flames: eight lines, padded to 50 characters when printed.
const char* const kTitleArt[8] = {
    "  (         (     (            (        (         ",
    "  )\\ )      )\\ )  )\\ )         )\\ )     )\\ )   )  ",
    " (()/( (   (()/( (()/(  (     (()/( (  (()/(( /(  ",
    "  /(_)))\\   /(_)) /(_)) )\\     /(_)))\\  /(_))\\()) ",
    "  ___                         _    _    _         ",
    " | __|_ _ _ _ ___ _ _        | |  (_)__| |_       ",
    " | _|| '_| '_/ _ \\ '_|       | |__| (_-<  _|      ",
    " |___|_| |_| \\___/_|         |____|_/__/\\__|      ",
};

}  // namespace

void CompileErrorList::addAt(int32_t line, int32_t column, int32_t tokenKind, const std::string& tokenText,
                             const std::string& kind, const std::string& message) {
  if (listIsFull()) return;
  errorList().push_back(CompileError{message, kind, line, column, tokenKind, tokenText});
}

void CompileErrorList::add(const std::string& kind, const std::string& message) {
  if (listIsFull()) return;
  errorList().push_back(CompileError{message, kind, 0, 0, 8, std::string()});
}

void CompileErrorList::addDetail(const std::string& kind, const std::string& message, const std::string& detail) {
  add(kind, message + detail);
}

// Includes the omitted errors, so it can exceed listedCount().
std::size_t CompileErrorList::count() { return errorList().size() + compileContext.omittedErrors; }

std::size_t CompileErrorList::listedCount() { return errorList().size(); }

// at() throws std::out_of_range for an index not below listedCount().
const CompileError& CompileErrorList::record(std::size_t index) { return errorList().at(index); }

void CompileErrorList::clear() {
  errorList().clear();
  // Resetting the counter too keeps count() from still reporting errors that are gone.
  compileContext.omittedErrors = 0;
}

std::string CompileErrorList::reportText() {
  const std::vector<CompileError>& list = errorList();
  if (list.empty()) return std::string();
  std::string out;
  for (const char* art : kTitleArt) {
    std::string line(art);
    // resize pads shorter lines and cuts longer ones, so each art line is exactly 50 characters.
    line.resize(50, ' ');
    out += line + "\n";
  }
  const std::string rule(48, '_');
  out += rule + "\n\n";
  out += "Total errors found : " + std::to_string(count()) + "\n";
  out += rule + "\n";
  for (const CompileError& e : list) {
    out += "\n";
    out += e.kind + " Error " + "  | " + "L" + std::to_string(e.line) + " , " + "C" + std::to_string(e.column) +
           " | " + e.message + "  " + e.tokenText + "\n";
  }
  const std::size_t omitted = compileContext.omittedErrors;
  if (omitted > 0) out += "\n\u2026 " + std::to_string(omitted) + " more errors\n";
  return out;
}

void CompileErrorList::report() {
  const std::string text = reportText();
  // The report goes out in one write, so while the queue runs it joins as one piece after earlier
  // output; Flush then drains and flushes, so it is in the real stream before anything written
  // later, stderr included.
  std::fwrite(text.data(), 1, text.size(), stdout);
  stdout_queue::Flush();
}
