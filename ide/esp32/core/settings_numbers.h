// How the ESP32 window reads what is typed into it and what a configuration
// holds. Nothing here fails: every read has a fallback.
//   - Edits: the trimmed text as a decimal integer within 32 bits (an optional
//     sign, digits only), else the fallback.
//   - Audio edits: the same, except that a text longer than two characters
//     that starts with "0x" (either case) is read as hexadecimal.
//   - JSON members: a member of the wrong type counts as the member's
//     default; numbers must be whole and fit in 32 bits.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "ide/shell/core/json_text.h"

std::optional<int32_t> ParseDecimalText(const QString& text);
int32_t ReadDecimalText(const QString& text, int32_t fallback);
int32_t ReadAudioNumberText(const QString& text, int32_t fallback);

// The member, or nullptr when the object is no object or lacks it.
const OrderedJson* ConfigMember(const OrderedJson& object, const char* key);
int32_t JsonInt(const OrderedJson& object, const char* key, int32_t fallback);
bool JsonBool(const OrderedJson& object, const char* key, bool fallback);
QString JsonText(const OrderedJson& object, const char* key, const QString& fallback = QString());
