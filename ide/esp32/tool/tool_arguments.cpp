/*
 * ToolArguments splits a command's words in one pass into positional words and "--name VALUE"
 * options. A value is always the next word, and options may come in any order. CheckPlainWords
 * runs the same parse with no option names, so any "--" word fails, and then counts the words.
 */
#include "ide/esp32/tool/tool_arguments.h"

bool ToolArguments::parse(const QStringList& words, const QStringList& optionNames, QString* error) {
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    // A single-dash word such as "-5" is positional; a word taken as an option's value never
    // reaches this test, because the index is moved past it.
    if (!word.startsWith(QLatin1String("--"))) {
      positional_ << word;
      continue;
    }
    const QString name = word.mid(2);
    if (!optionNames.contains(name)) {
      *error = QStringLiteral("unknown option ") + word;
      return false;
    }
    if (i + 1 >= words.size()) {
      *error = word + QStringLiteral(" needs a value");
      return false;
    }
    if (options_.contains(name)) {
      *error = word + QStringLiteral(" is given twice");
      return false;
    }
    // ++i consumes the value even when it starts with "--": `--project --vm` sets project to
    // "--vm".
    options_.insert(name, words[++i]);
  }
  return true;
}

// Names are checked in the given order, and the first missing one is the one reported.
bool ToolArguments::require(const QStringList& names, QString* error) const {
  for (const QString& name : names) {
    if (!options_.contains(name)) {
      *error = QStringLiteral("--") + name + QStringLiteral(" is needed");
      return false;
    }
  }
  return true;
}

bool CheckPlainWords(const QStringList& words, qsizetype count, const QString& wrongCount, QString* error) {
  ToolArguments arguments;
  // No option names are given, so the first "--" word fails here as "unknown option".
  if (!arguments.parse(words, {}, error)) return false;
  if (words.size() == count) return true;
  *error = wrongCount;
  return false;
}
