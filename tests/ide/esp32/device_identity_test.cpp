// MAC addresses read into 48-bit numbers and the device names made from them.
#include <gtest/gtest.h>

#include "ide/esp32/core/device_identity.h"

namespace {

// The id is "ESP32", then the first four MAC bytes reversed, then the last two reversed. For
// 24:6F:28:AB:CD:EF that gives AB 28 6F 24 and then EF CD. Lower case and the form without colons
// read the same, and the output is always upper case.
TEST(Esp32DeviceIdentity, NamesFromMacAddresses) {
  struct Case {
    const char* mac;
    const char* deviceId;
  };
  const Case cases[] = {
      {"24:6F:28:AB:CD:EF", "ESP32AB286F24EFCD"},
      {"24:6f:28:ab:cd:ef", "ESP32AB286F24EFCD"},
      {"00:00:00:00:00:01", "ESP32000000000100"},
      {"246F28ABCDEF", "ESP32AB286F24EFCD"},
      {"FF:FF:FF:FF:FF:FF", "ESP32FFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    QString error;
    const std::optional<uint64_t> mac = ParseMacAddress(QString::fromUtf8(c.mac), &error);
    ASSERT_TRUE(mac.has_value()) << c.mac << ": " << error.toStdString();
    EXPECT_EQ(MakeDeviceId(*mac).toStdString(), c.deviceId) << c.mac;
  }
  // The first MAC byte is the most significant of the 48 bits.
  EXPECT_EQ(ParseMacAddress("24:6F:28:AB:CD:EF"), std::optional<uint64_t>(0x246F28ABCDEFull));
}

// A wrong separator or a wrong number of groups gets the general format error. A bad character is
// quoted in the error, and a two-byte UTF-8 character is quoted whole.
TEST(Esp32DeviceIdentity, MalformedAddressesGiveAnError) {
  struct Case {
    const char* mac;
    const char* error;
  };
  const Case cases[] = {
      {"24-6F-28-AB-CD-EF", "Invalid MAC address format"},
      {"24:6F:28:AB:CD", "Invalid MAC address format"},
      {"", "Invalid MAC address format"},
      {"24:6F:28:AB:CD:EF:00", "Invalid MAC address format"},
      {"24:6G:28:AB:CD:EF", "Invalid MAC address: \"G\" is not a hexadecimal digit"},
      {" 4:6F:28:AB:CD:EF", "Invalid MAC address: \" \" is not a hexadecimal digit"},
      {"24:6F:28:AB:CD:\xC3\xA9" "F", "Invalid MAC address: \"\xC3\xA9\" is not a hexadecimal digit"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(ParseMacAddress(QString::fromUtf8(c.mac), &error).has_value()) << c.mac;
    EXPECT_EQ(error.toStdString(), c.error) << c.mac;
  }
  // The error pointer can be left out.
  EXPECT_FALSE(ParseMacAddress("zz:zz:zz:zz:zz:zz").has_value());
}

}  // namespace
