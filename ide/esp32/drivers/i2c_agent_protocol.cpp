/*
 * Speaks the line protocol of the I2C driver agent. A request goes out as one JSON line ending in
 * CR LF. Back come "@progress " lines and one JSON reply line, told apart by ProgressText and
 * IsReplyLine. ReadI2CAgentReply checks the reply's shape, and readResult copies its fields, joins
 * warnings and sources into CR LF-separated text and reads the validation flags.
 * KeepLibraryFileName then swaps an unusable file name for the template's naming rule. Because
 * member, text and flag fall back on missing or mistyped members, a partial reply never fails on a
 * type.
 */
#include "ide/esp32/drivers/i2c_agent_protocol.h"

#include <exception>
#include <string>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/drivers/driver_template.h"
#include "ide/esp32/drivers/driver_text.h"
#include "ide/shell/core/ide_utils.h"

namespace {

const QByteArray kProgressPrefix = "@progress ";

// A non-object gives null, so text and flag on it return their fallbacks.
const OrderedJson* member(const OrderedJson& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

QString text(const OrderedJson& object, const char* name) {
  const OrderedJson* value = member(object, name);
  // A member that is a number, array or null reads as an empty string.
  return value != nullptr && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

bool flag(const OrderedJson& object, const char* name, bool fallback) {
  const OrderedJson* value = member(object, name);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

void appendLine(QString& lines, const QString& line) {
  // The separator goes only between entries, so the text never starts with CR LF.
  if (!lines.isEmpty()) lines += QStringLiteral("\r\n");
  lines += line;
}

QString sourceLine(const OrderedJson& source) {
  const QString title = text(source, "title").trimmed();
  const QString url = text(source, "url").trimmed();
  const QString type = text(source, "source_type").trimmed();
  const QString confidence = text(source, "confidence").trimmed();
  // When there is no title, the URL stands in for it. For example, title "Datasheet", url "u",
  // type "pdf" and confidence "high" give "Datasheet - u [pdf] confidence=high".
  QString line = title.isEmpty() ? url : title;
  if (!title.isEmpty() && !url.isEmpty()) line += QStringLiteral(" - ") + url;
  if (!type.isEmpty()) line += QStringLiteral(" [") + type + QLatin1Char(']');
  if (!confidence.isEmpty()) line += QStringLiteral(" confidence=") + confidence;
  return line;
}

void readResult(const OrderedJson& result, TZorvI2CAgentResponse& response) {
  response.DriverName = text(result, "driver_name");
  response.FileName = text(result, "file_name");
  response.RelativePath = text(result, "relative_path");
  response.Category = text(result, "category");
  response.Code = text(result, "code");
  response.Example = text(result, "example");
  response.Explanation = text(result, "explanation");
  response.ResolvedAddress = text(result, "resolved_address");
  if (const OrderedJson* warnings = member(result, "warnings"); warnings != nullptr && warnings->is_array()) {
    for (const OrderedJson& warning : *warnings) {
      // Warnings that are not strings are skipped without notice.
      if (warning.is_string()) appendLine(response.Warnings, QString::fromStdString(warning.get<std::string>()));
    }
  }
  if (const OrderedJson* sources = member(result, "sources"); sources != nullptr && sources->is_array()) {
    for (const OrderedJson& source : *sources) {
      const QString line = source.is_object() ? sourceLine(source) : QString();
      // Non-object entries and sources with nothing to show are dropped.
      if (!line.isEmpty()) appendLine(response.Sources, line);
    }
  }
  const OrderedJson* validation = member(result, "validation");
  // A missing or non-object validation becomes an empty object, so every flag takes its fallback.
  const OrderedJson checks = validation != nullptr && validation->is_object() ? *validation : OrderedJson::object();
  response.MetadataOk = flag(checks, "metadata_ok", false);
  response.PreviewOnly = flag(checks, "preview_only", false);
  response.FallbackUsed = flag(checks, "fallback_used", false);
  // If the agent omits "passed", it is the opposite of FallbackUsed. With no validation at all,
  // FallbackUsed is false, so Passed is true.
  response.Passed = flag(checks, "passed", !response.FallbackUsed);
}

}  // namespace

QString NewI2CAgentRequestId(const QDateTime& now) {
  // The id is precise to the millisecond, so two requests made within the same millisecond share
  // an id.
  return QStringLiteral("new-i2c-driver-") + now.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

QByteArray I2CAgentRequestLine(const TZorvI2CAgentRequest& request) {
  OrderedJson json = OrderedJson::object();
  // The fixed protocol and task strings name the request kind. The other values are copied from
  // the request as UTF-8.
  json["protocol"] = "zorv-i2c-agent-v1";
  json["task"] = "generate_i2c_driver";
  json["request_id"] = request.RequestId.toStdString();
  OrderedJson driver = OrderedJson::object();
  driver["name"] = request.Name.toStdString();
  driver["chip"] = request.Chip.toStdString();
  driver["address"] = request.Address.toStdString();
  driver["category"] = request.Category.toStdString();
  driver["description"] = request.Description.toStdString();
  driver["version"] = request.Version.toStdString();
  json["driver"] = std::move(driver);
  OrderedJson options = OrderedJson::object();
  options["include_read"] = request.IncludeRead;
  options["include_write"] = request.IncludeWrite;
  options["include_read_word"] = request.IncludeReadWord;
  options["include_set_bit"] = request.IncludeSetBit;
  json["options"] = std::move(options);
  // The datasheet text is sent whole, with no size limit here.
  json["datasheet_text"] = request.DatasheetText.toStdString();
  json["user_notes"] = request.UserNotes.toStdString();
  OrderedJson target = OrderedJson::object();
  target["board"] = request.Board.toStdString();
  target["bus"] = "i2c";
  json["target"] = std::move(target);
  // The CR LF closes the request line, so the agent can read one request per line.
  return QByteArray::fromStdString(JsonLine(json)) + "\r\n";
}

QString ProgressText(const QByteArray& line) {
  const QByteArray trimmed = TrimControls(line);
  // The test is made on the trimmed line, so leading spaces are allowed. Any other line gives an
  // empty string.
  if (!trimmed.startsWith(kProgressPrefix)) return QString();
  return EscapeControlCharacters(QString::fromUtf8(trimmed.mid(kProgressPrefix.size())));
}

// Any line whose first byte above 32 is '{' is taken as the reply.
bool IsReplyLine(const QByteArray& line) { return TrimControls(line).startsWith('{'); }

bool ReadI2CAgentReply(const QByteArray& line, TZorvI2CAgentResponse& response, QString* error,
                       const JsonLimits& limits) {
  const QByteArray reply = TrimControls(line);
  // The raw line is recorded before parsing, so even a reply that fails to parse stays visible in
  // RawOutput.
  appendLine(response.RawOutput, QString::fromUtf8(reply));
  OrderedJson root;
  std::string message;
  if (!ReadJson(std::string_view(reply.constData(), static_cast<size_t>(reply.size())), root, message, limits)) {
    *error = QStringLiteral("Agent response is not valid JSON: ") + QString::fromStdString(message);
    return false;
  }
  if (!root.is_object()) {
    *error = QStringLiteral("Agent response is not a JSON object.");
    return false;
  }
  // An "ok" that is missing or not a boolean counts as false.
  response.Ok = flag(root, "ok", false);
  if (response.Ok) {
    const OrderedJson* result = member(root, "result");
    if (result == nullptr || !result->is_object()) {
      // Ok is cleared again so that a reply without a result never reads as a success.
      response.Ok = false;
      *error = QStringLiteral("Agent response missing result object.");
      return false;
    }
    readResult(*result, response);
    return true;
  }
  const OrderedJson* failure = member(root, "error");
  if (failure != nullptr && failure->is_object()) {
    response.ErrorCode = text(*failure, "code");
    response.ErrorMessage = text(*failure, "message");
  } else {
    response.ErrorMessage = QStringLiteral("Agent returned ok=false without an error object.");
  }
  // A well-formed failure reply is still a successful read. The failure shows as Ok false with
  // ErrorMessage set, and error is written only when false is returned.
  return true;
}

void KeepLibraryFileName(TZorvI2CAgentResponse& response, const QString& driverName) {
  const QString& name = response.FileName;
  // The name is kept only when it is a valid file name ending in ".zrv" and is not just ".zrv". So
  // "bme280.zrv" stays, while "bme280.txt" or an empty name is replaced.
  if (IsValidFileName(name) && name.endsWith(QLatin1String(".zrv")) && name != QLatin1String(".zrv")) return;
  // The replacement comes from the trimmed driver name by the template's rule. The warning quotes
  // both names so the user sees the change.
  const QString replacement = DriverFileName(driverName.trimmed());
  appendLine(response.Warnings, QStringLiteral("The agent's file name \"") + name +
                                    QStringLiteral("\" is not a plain .zrv file name; the driver is saved as ") +
                                    replacement + QStringLiteral(" instead."));
  response.FileName = replacement;
}
