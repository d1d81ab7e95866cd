// The I2C agent protocol, "zorv-i2c-agent-v1": what the IDE writes to the
// agent's standard input and how it reads the agent's standard output.
//   request: one JSON object on one line followed by CR LF, keys in this order:
//     protocol, task, request_id, driver {name, chip, address, category,
//     description, version}, options {include_read, include_write,
//     include_read_word, include_set_bit}, datasheet_text, user_notes,
//     target {board, bus};
//   output: any number of lines; a line that, trimmed, begins with
//     "@progress " is a progress message (the rest of the line); the first
//     line that, trimmed, begins with '{' is the reply:
//     {"ok": bool, "result": {driver_name, file_name, relative_path, category,
//      code, example, explanation, resolved_address, warnings: [text],
//      sources: [{title, url, source_type, confidence}],
//      validation: {metadata_ok, preview_only, fallback_used, passed}},
//      "error": {code, message}}.
// A member of another JSON type than these counts as missing.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/json_reader.h"

struct TZorvI2CAgentRequest {
  QString RequestId;
  QString Name;
  QString Chip;
  QString Address;
  QString Category;
  QString Description;
  QString Version;
  QString DatasheetText;
  QString UserNotes;
  QString Board;
  bool IncludeRead = false;
  bool IncludeWrite = false;
  bool IncludeReadWord = false;
  bool IncludeSetBit = false;
};

struct TZorvI2CAgentResponse {
  bool Ok = false;
  QString DriverName;
  QString FileName;
  QString RelativePath;
  QString Category;
  QString Code;
  QString Example;
  QString Explanation;
  QString Warnings;  // lines joined with CR LF
  QString Sources;   // lines joined with CR LF
  QString ResolvedAddress;
  bool MetadataOk = false;
  bool PreviewOnly = false;
  bool FallbackUsed = false;
  bool Passed = false;
  QString ErrorCode;
  QString ErrorMessage;
  QString RawOutput;
  QString CommandLine;
};

// The error codes the IDE sets itself.
inline constexpr const char* kAgentNotFound = "agent_not_found";
inline constexpr const char* kAgentTimeout = "agent_timeout";
inline constexpr const char* kAgentExited = "agent_exited";
inline constexpr const char* kAgentOutputError = "agent_output_error";
inline constexpr const char* kAgentProcessError = "agent_process_error";

// "new-i2c-driver-" + the local time as yyyyMMddhhmmsszzz.
QString NewI2CAgentRequestId(const QDateTime& now = QDateTime::currentDateTime());
// The request line, CR LF included.
QByteArray I2CAgentRequestLine(const TZorvI2CAgentRequest& request);

// The text of a progress line ("@progress Searching" -> "Searching"), its
// control characters escaped (EscapeControlCharacters), or a null string for
// any other line.
QString ProgressText(const QByteArray& line);
// True for the reply line (trimmed, it begins with '{').
bool IsReplyLine(const QByteArray& line);

// Reads a reply line into response (Ok and the result or error members; the
// line itself is appended to RawOutput) within the reader's limits (the
// runner passes the time left before its deadline). False with *error for a
// line that is not a JSON object within them, or ok true without a result
// object.
bool ReadI2CAgentReply(const QByteArray& line, TZorvI2CAgentResponse& response, QString* error,
                       const JsonLimits& limits = {});

// The reply names the file the dialog writes into the library's category
// folder: only a bare name that the IDE accepts and that ends in ".zrv" is
// kept. Any other is replaced by DriverFileName(driverName), and a warning
// line says so.
void KeepLibraryFileName(TZorvI2CAgentResponse& response, const QString& driverName);
