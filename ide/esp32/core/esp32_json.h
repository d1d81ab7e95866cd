// JSON as the ESP32 tools keep it: nlohmann::ordered_json (member order and
// the difference between 1 and 1.0 survive a round trip), written as one
// line without blanks. Documents nest at most kMaxJsonDepth levels, so that
// writing and comparing them never runs out of stack.
#pragma once

#include <string>

#include "ide/shell/core/json_text.h"

inline constexpr int kMaxJsonDepth = 256;

// Parses text; throws (std::exception) with the parser's message, or for a
// document nested deeper than kMaxJsonDepth.
OrderedJson ParseJsonText(const std::string& text);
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
