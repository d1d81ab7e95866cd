// JSON text in the IDE's own layout. Project files are one line with a blank
// on each side of every separator ({ "id" : 5, "name" : "a" }); rewritten
// example projects are indented by two spaces per level. Floating-point
// values always take the scientific form 1.0000000000000000E+000 (17
// significant digits, a signed three-digit exponent), so that a double member
// stays a double when read back; integers are written as integers.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/json_reader.h"

using OrderedJson = nlohmann::ordered_json;

enum class JsonLayout { SingleLine, Indented };

std::string JsonToText(const OrderedJson& value, JsonLayout layout = JsonLayout::SingleLine);

// The scientific form above ("-2.5000000000000000E-001"); NaN and infinities,
// which JSON cannot hold, are written as 0.
std::string JsonFloatText(double value);

// ReadJson (platform/json_reader.h) over bytes read by the IDE: false with the
// message in error (when given) and value null.
bool ReadJsonBytes(const QByteArray& bytes, OrderedJson& value, QString* error = nullptr, const JsonLimits& limits = {});

enum class JsonFileStatus { Ok, NotRead, NotJson };

// A JSON file read whole: ReadRegularFile (staged_write.h) with
// limits.maxBytes, then ReadJsonBytes. On failure value is null and error
// (when given) holds the reason without the path ("not a regular file",
// "larger than N bytes", the parser's message); the status tells a file that
// could not be read from one that is not JSON.
JsonFileStatus ReadJsonFromFile(const QString& path, OrderedJson& value, QString* error = nullptr,
                                const JsonLimits& limits = {});

// The text of a string member of an object; fallback when the member is
// missing or not a string.
QString JsonStringMember(const OrderedJson& object, const char* key, const QString& fallback = QString());
