/*
 * Turns a MAC address text into a 48-bit number, and builds a device id from that number by
 * reversing its bytes in two groups and printing each group as upper-case hexadecimal.
 */
#include "ide/esp32/core/device_identity.h"

namespace {

constexpr int kMacDigits = 12;

// The value of one hexadecimal digit in either case, or -1 for anything else; ParseMacAddress
// turns -1 into an error that names the character.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Reverses the low byteCount bytes of value and drops any higher ones: for 0x1234 with 2, the
// first pass gives 0x34 and the second 0x3412.
uint32_t reverseBytes(uint32_t value, int byteCount) {
  uint32_t reversed = 0;
  for (int i = 0; i < byteCount; ++i) {
    reversed = (reversed << 8) | (value & 0xFF);
    value >>= 8;
  }
  return reversed;
}

}  // namespace

std::optional<uint64_t> ParseMacAddress(const QString& text, QString* error) {
  const QString digits = QString(text).remove(QLatin1Char(':'));
  if (digits.size() != kMacDigits) {
    if (error != nullptr) *error = QStringLiteral("Invalid MAC address format");
    return std::nullopt;
  }
  uint64_t mac = 0;
  for (QChar c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) {
      if (error != nullptr) {
        *error = QStringLiteral("Invalid MAC address: \"") + c + QStringLiteral("\" is not a hexadecimal digit");
      }
      return std::nullopt;
    }
    // Each digit shifts in four bits, so twelve digits fill exactly 48 bits.
    mac = (mac << 4) | static_cast<uint64_t>(digit);
  }
  return mac;
}

QString MakeDeviceId(uint64_t mac) {
  const uint32_t high = reverseBytes(static_cast<uint32_t>(mac >> 16), 4);
  const uint32_t low = reverseBytes(static_cast<uint32_t>(mac & 0xFFFF), 2);
  return QStringLiteral("ESP32") + QStringLiteral("%1").arg(high, 8, 16, QLatin1Char('0')).toUpper() +
         QStringLiteral("%1").arg(low, 4, 16, QLatin1Char('0')).toUpper();
}
