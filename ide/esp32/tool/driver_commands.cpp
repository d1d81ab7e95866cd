// driver: the I2C driver library (parser, cache, template) and the agent.
#include <QDate>
#include <QDir>

#include <cstdio>
#include <string>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/drivers/driver_cache.h"
#include "ide/esp32/drivers/driver_parser.h"
#include "ide/esp32/drivers/driver_template.h"
#include "ide/esp32/drivers/i2c_agent_runner.h"
#include "ide/esp32/drivers/new_driver_form.h"
#include "ide/esp32/tool/commands.h"
#include "ide/esp32/tool/console_output.h"
#include "ide/esp32/tool/ide_settings.h"
#include "ide/esp32/tool/tool_arguments.h"

namespace {

// The usage text for all four driver subcommands, printed after any refusal.
const char* const kDriverUsage =
    "driver parse FILE | driver scan FOLDER | "
    "driver template --name N --chip C --addr A [--category INDEX] [--version V] [--description TEXT] "
    "[--date yyyy-MM-dd] [--read] [--write] [--read-word] [--set-bit] | "
    "driver agent --name N --chip C [--addr A] [--category INDEX] [--datasheet TEXT] [--notes TEXT] [--timeout MS]";

// Always returns 1, so callers can write return usage(...). An error, when given, goes on the line
// above the usage text.
int usage(const QString& error = QString()) {
  PrintError((error.isEmpty() ? QString() : error + QLatin1Char('\n')) + QStringLiteral("usage: zorv-esp32 ") +
             QLatin1String(kDriverUsage));
  return 1;
}

// Copies the bytes as they are, with no encoding conversion; the parser's text fields are byte
// arrays.
std::string bytes(const QByteArray& text) { return text.toStdString(); }

void printJson(const OrderedJson& json) {
  // Indents by two spaces and keeps non-ASCII text as UTF-8. Invalid UTF-8 is replaced with U+FFFD
  // instead of throwing, so a driver file with odd bytes still prints.
  PrintLine(QString::fromStdString(json.dump(2, ' ', false, OrderedJson::error_handler_t::replace)));
}

// Keys come out in the order they are inserted here, so the output's field order is fixed. Each
// method carries its own array of parameters.
OrderedJson recordJson(const TDriverMetadata& driver) {
  OrderedJson methods = OrderedJson::array();
  for (const TMethodInfo& method : driver.Methods) {
    OrderedJson params = OrderedJson::array();
    for (const TMethodParam& param : method.Params) {
      params.push_back({{"Name", bytes(param.Name)}, {"ParamType", bytes(param.ParamType)}, {"Desc", bytes(param.Desc)}});
    }
    OrderedJson item = OrderedJson::object();
    item["Name"] = bytes(method.Name);
    item["ParamsText"] = bytes(method.ParamsText);
    item["Returns"] = bytes(method.Returns);
    item["Desc"] = bytes(method.Desc);
    item["Params"] = std::move(params);
    methods.push_back(std::move(item));
  }
  OrderedJson json = OrderedJson::object();
  json["DriverName"] = bytes(driver.DriverName);
  json["Version"] = bytes(driver.Version);
  json["Description"] = bytes(driver.Description);
  json["Category"] = bytes(driver.Category);
  json["Chip"] = bytes(driver.Chip);
  json["I2CAddrText"] = bytes(driver.I2CAddrText);
  json["I2CAddress"] = driver.I2CAddress;
  json["Author"] = bytes(driver.Author);
  json["Date"] = bytes(driver.Date);
  json["Hardware"] = bytes(driver.Hardware);
  json["Url"] = bytes(driver.Url);
  json["DefaultSDA"] = driver.DefaultSDA;
  json["DefaultSCL"] = driver.DefaultSCL;
  json["HasDefaultPins"] = driver.HasDefaultPins;
  json["FileName"] = driver.FileName.toStdString();
  json["FilePath"] = driver.FilePath.toStdString();
  // An invalid file date comes out as an empty string.
  json["FileDate"] = driver.FileDate.toString(Qt::ISODate).toStdString();
  json["FileSize"] = driver.FileSize;
  json["Methods"] = std::move(methods);
  json["ExampleTemplate"] = bytes(driver.ExampleTemplate);
  json["IsValid"] = driver.IsValid;
  json["ErrorMessage"] = driver.ErrorMessage.toStdString();
  return json;
}

OrderedJson responseJson(const TZorvI2CAgentResponse& response) {
  OrderedJson json = OrderedJson::object();
  json["Ok"] = response.Ok;
  // Walks the ten text fields as name and pointer pairs, so each one is converted without
  // repeating the same line; the pointers refer into response.
  for (auto [name, value] : {std::pair{"DriverName", &response.DriverName}, std::pair{"FileName", &response.FileName},
                             std::pair{"RelativePath", &response.RelativePath},
                             std::pair{"Category", &response.Category}, std::pair{"Code", &response.Code},
                             std::pair{"Example", &response.Example}, std::pair{"Explanation", &response.Explanation},
                             std::pair{"Warnings", &response.Warnings}, std::pair{"Sources", &response.Sources},
                             std::pair{"ResolvedAddress", &response.ResolvedAddress}}) {
    json[name] = value->toStdString();
  }
  json["MetadataOk"] = response.MetadataOk;
  json["PreviewOnly"] = response.PreviewOnly;
  json["FallbackUsed"] = response.FallbackUsed;
  json["Passed"] = response.Passed;
  json["ErrorCode"] = response.ErrorCode.toStdString();
  json["ErrorMessage"] = response.ErrorMessage.toStdString();
  json["RawOutput"] = response.RawOutput.toStdString();
  json["CommandLine"] = response.CommandLine.toStdString();
  return json;
}

// Prints the record even when the parse failed, so the JSON shows IsValid false. The error then
// goes to standard error and the exit code is 1.
int parseDriver(const QStringList& words) {
  if (words.size() != 1) return usage();
  TDriverParser parser;
  const TDriverMetadata driver = parser.ParseFile(words[0]);
  printJson(recordJson(driver));
  if (driver.IsValid) return 0;
  PrintError(driver.ErrorMessage);
  return 1;
}

int scanLibrary(const QStringList& words) {
  if (words.size() != 1) return usage();
  // A relative folder is resolved against the current directory before the cache sees it.
  TDriverCacheManager cache(QDir(words[0]).absolutePath());
  cache.EnsureLoaded();
  // A load error stops the command before the count line, so no partial list is printed.
  if (!cache.LastError().isEmpty()) {
    PrintError(cache.LastError());
    return 1;
  }
  // Prints the count line first, then one line per driver as "name | relative path" in cache
  // order.
  PrintLine(QString::number(cache.Count()) + QStringLiteral(" drivers"));
  for (int index = 0; index < cache.Count(); ++index) {
    const TDriverMetadata driver = cache.GetDriver(index);
    PrintLine(QString::fromUtf8(driver.DriverName) + QStringLiteral(" | ") + driver.RelativePath);
  }
  return 0;
}

// The value-less options, taken out of words.
struct MethodFlags {
  bool read = false;
  bool write = false;
  bool readWord = false;
  bool setBit = false;

  // Removes the four flags wherever they appear, so the argument parser sees only options that
  // take values. Repeating a flag just sets it again. Every other word is kept in its original
  // order.
  QStringList take(const QStringList& words) {
    QStringList rest;
    for (const QString& word : words) {
      if (word == QLatin1String("--read")) read = true;
      else if (word == QLatin1String("--write")) write = true;
      else if (word == QLatin1String("--read-word")) readWord = true;
      else if (word == QLatin1String("--set-bit")) setBit = true;
      else rest << word;
    }
    return rest;
  }
};

// The new-driver fields from the options; false (reported) when one is not usable.
bool readForm(const ToolArguments& arguments, const MethodFlags& flags, bool addressRequired, TNewDriverForm& form) {
  form.Name = arguments.option(QStringLiteral("name"));
  form.Chip = arguments.option(QStringLiteral("chip"));
  form.Address = arguments.option(QStringLiteral("addr"));
  form.Version = arguments.option(QStringLiteral("version"), QStringLiteral("1.0.0"));
  form.Description = arguments.option(QStringLiteral("description"));
  form.DatasheetText = arguments.option(QStringLiteral("datasheet"));
  form.UserNotes = arguments.option(QStringLiteral("notes"));
  bool number = true;
  // The category defaults to "2" and is trimmed before parsing, so " 3 " gives 3 and "x" is
  // refused. Any range check is left to CheckNewDriverForm.
  form.CategoryIndex = arguments.option(QStringLiteral("category"), QStringLiteral("2")).trimmed().toInt(&number);
  if (!number) {
    PrintError(QStringLiteral("--category needs a whole number"));
    return false;
  }
  form.IncludeRead = flags.read;
  form.IncludeWrite = flags.write;
  form.IncludeReadWord = flags.readWord;
  form.IncludeSetBit = flags.setBit;
  // addressRequired is true for template and false for agent, which may resolve the address
  // itself.
  const TNewDriverFormCheck check = CheckNewDriverForm(form, addressRequired);
  if (!check.Ok) PrintError(check.Message);
  return check.Ok;
}

int printTemplate(const QStringList& words) {
  MethodFlags flags;
  ToolArguments arguments;
  QString error;
  // The flags are taken out before parsing, so only the listed value options and no leftover words
  // are accepted.
  if (!arguments.parse(flags.take(words),
                       {QStringLiteral("name"), QStringLiteral("chip"), QStringLiteral("addr"), QStringLiteral("category"),
                        QStringLiteral("version"), QStringLiteral("description"), QStringLiteral("date")},
                       &error) ||
      !arguments.require({QStringLiteral("name"), QStringLiteral("chip"), QStringLiteral("addr")}, &error) ||
      !arguments.positional().isEmpty()) {
    return usage(error);
  }
  // Without --date the template carries the current day, so the output changes from day to day. A
  // day past the end of its month fails isValid and is refused.
  QDate date = QDate::currentDate();
  if (arguments.has(QStringLiteral("date"))) {
    date = QDate::fromString(arguments.option(QStringLiteral("date")), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return usage(QStringLiteral("--date needs yyyy-MM-dd"));
  }
  TNewDriverForm form;
  // readForm has already printed its reason, so this returns 1 without the usage text.
  if (!readForm(arguments, flags, true, form)) return 1;
  const QByteArray text = BuildNewDriverTemplate(DriverOptionsFromForm(form), date);
  // The template is written as raw bytes, with no newline added after it.
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  return 0;
}

int runAgent(const QStringList& words) {
  ToolArguments arguments;
  QString error;
  if (!arguments.parse(words,
                       {QStringLiteral("name"), QStringLiteral("chip"), QStringLiteral("addr"), QStringLiteral("category"),
                        QStringLiteral("version"), QStringLiteral("description"), QStringLiteral("datasheet"),
                        QStringLiteral("notes"), QStringLiteral("timeout")},
                       &error) ||
      !arguments.require({QStringLiteral("name"), QStringLiteral("chip")}, &error) ||
      !arguments.positional().isEmpty()) {
    return usage(error);
  }
  bool number = true;
  // The default timeout goes in as text and is parsed like a given value. Zero, negative and
  // non-numeric values are all refused.
  const int timeoutMs =
      arguments.option(QStringLiteral("timeout"), QString::number(kI2CAgentTimeoutMs)).trimmed().toInt(&number);
  if (!number || timeoutMs <= 0) return usage(QStringLiteral("--timeout needs a whole number of milliseconds"));
  MethodFlags flags;
  // The agent has no flag options, so read and write are always on and the other two are always
  // off.
  flags.read = flags.write = true;  // the dialog's start values
  TNewDriverForm form;
  if (!readForm(arguments, flags, false, form)) return 1;

  const ToolIdeSettings settings = ReadToolIdeSettings();
  // Missing settings are only reported; the agent still runs with the defaults.
  ReportMissingSettings(settings, {ToolSetting::Python, ToolSetting::I2CAgent});
  TZorvI2CAgentResponse response;
  // Each progress message is printed as a "progress: " line. The response is printed as JSON
  // whether or not the run succeeded, and the exit code follows the returned ok, not response.Ok.
  const bool ok = RunI2CAgent(settings.agent(), I2CAgentRequestFromForm(form), response, timeoutMs,
                              [](const QString& text) { PrintLine(QStringLiteral("progress: ") + text); });
  printJson(responseJson(response));
  return ok ? 0 : 1;
}

}  // namespace

int RunDriver(const QStringList& words) {
  // With no words, action is empty and only the usage text is printed, with no error line above
  // it.
  const QString action = words.value(0);
  const QStringList rest = words.mid(1);
  if (action == QLatin1String("parse")) return parseDriver(rest);
  if (action == QLatin1String("scan")) return scanLibrary(rest);
  if (action == QLatin1String("template")) return printTemplate(rest);
  if (action == QLatin1String("agent")) return runAgent(rest);
  return usage(action.isEmpty() ? QString() : QStringLiteral("unknown driver command ") + action);
}
