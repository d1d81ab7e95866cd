// The words of one zorv-esp32 subcommand: positional words and "--name
// VALUE" options, in any order.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class ToolArguments {
 public:
  // Splits words; each name in optionNames (without "--") takes the next
  // word as its value. False with *error for another option, an option
  // without a value or one given twice.
  bool parse(const QStringList& words, const QStringList& optionNames, QString* error);

  const QStringList& positional() const { return positional_; }
  bool has(const QString& name) const { return options_.contains(name); }
  QString option(const QString& name, const QString& fallback = QString()) const {
    return options_.value(name, fallback);
  }
  // False with *error naming the missing option.
  bool require(const QStringList& names, QString* error) const;

 private:
  QStringList positional_;
  QMap<QString, QString> options_;
};

// The words of a command that takes no options: false with *error naming the
// first option among them, or being wrongCount when there are not count words.
bool CheckPlainWords(const QStringList& words, qsizetype count, const QString& wrongCount, QString* error);
