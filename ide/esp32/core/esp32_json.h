// JSON as the ESP32 tools keep it: nlohmann::ordered_json (member order and
// the difference between 1 and 1.0 survive a round trip), written as one
// line without blanks. Every text and file is read through the shared JSON
// reader (platform/json_reader.h): within its size, depth (256) and time
// limits, in time linear in its length, so writing and comparing what was
// read never runs out of stack.
#pragma once

#include <QString>

#include <string>

#include "ide/shell/core/json_text.h"

// Parses text (ReadJson); throws std::runtime_error with the reader's message.
OrderedJson ParseJsonText(const std::string& text);
// Reads a file (ReadJsonFile: a regular file within the size limit, then its
// JSON); false with the reader's message, which names the file, in error.
bool ReadJsonFileAt(const QString& path, OrderedJson& value, QString& error);
// One line, no blanks, as ordered_json::dump() writes it.
std::string JsonLine(const OrderedJson& value);

// Both absent: equal; one absent: unequal; different JSON types: unequal;
// objects: the same member names (case-sensitive, any order) with equal
// values; arrays: equal elements position by position; other values: equal
// JSON texts (so 1 and 1.0 differ).
bool SameJsonValue(const OrderedJson* x, const OrderedJson* y);
inline bool SameJsonValue(const OrderedJson& x, const OrderedJson& y) { return SameJsonValue(&x, &y); }

// Replaces the value of every member named "password", at any depth, with
// "********": configurations hold Wi-Fi and MQTT passwords in clear.
void MaskPasswordMembers(OrderedJson& value);
