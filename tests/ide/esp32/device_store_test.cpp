// The device profile store: editing and writing the document, what survives
// a round trip, new ids, and the record helpers.
#include "ide/esp32/store_support.h"

#include "ide/esp32/core/esp32_json.h"
#include "platform/json_reader.h"
#include "support/hostile_files.h"

namespace {

// If the open fails, the failure is reported and readAll returns empty bytes, so the later
// comparison fails too.
QByteArray Fixture(const char* name) {
  QFile file(QString(ZORV_TEST_SOURCE_DIR) + "/tests/ide/esp32/fixtures/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

TEST_F(Esp32StoreTest, EditsWriteTheExpectedLine) {
  auto store = makeStore();
  store->Load();
  EXPECT_EQ(Text(store->LastError()), "");
  EXPECT_EQ(store->Count(), 0);
  EXPECT_EQ(JsonLine(store->Document()), R"({"schema_version":1,"profiles":[]})");

  TESP32Device alpha = Device(" alpha ", "Alpha", "ESP32",
                              R"({"wifi":{"ssid":"home","password":"p1"},"audio":{"sample_rate":44100}})");
  alpha.last_com_port = "/dev/ttyUSB0";
  alpha.flash_size = "4 MB";
  TESP32Device beta = Device("", "Beta Board", "ESP32-S3");
  beta.flash_size = "Auto detect";
  TESP32Device gamma = Device("gamma", "Gamma", "ESP32-P4", "[1, 2.0]");
  gamma.source_hw_profile = "P4 kit";
  // The next random draw is 0xAB, which the id shows as "00AB". Every id in this fixture carries
  // the time part 20240102030405006.
  randoms = {0xAB};
  store->AddOrUpdate(alpha);
  store->AddOrUpdate(beta);
  store->AddOrUpdate(gamma);
  // beta had an empty id, so one is made from the slug of "Beta Board". alpha's " alpha " is
  // stored trimmed (see the next check).
  EXPECT_EQ(Text(beta.profile_id), "beta-board-20240102030405006-00AB");  // the caller's record gets the id
  ASSERT_EQ(store->Count(), 3);
  EXPECT_EQ(Text(store->GetDevice(0).profile_id), "alpha");
  // The config is stored compact: "[1, 2.0]" becomes "[1,2.0]", and the 2.0 is kept.
  EXPECT_EQ(Text(store->GetDevice(2).config), "[1,2.0]");

  // An update moves the profile to the end.
  TESP32Device first = store->GetDevice(0);
  first.last_com_port = "/dev/ttyACM1";
  // The record matches index 0 by its id and replaces it.
  store->AddOrUpdate(first);
  ASSERT_EQ(store->Count(), 3);
  EXPECT_EQ(Text(store->GetDevice(0).name), "Beta Board");
  EXPECT_EQ(Text(store->GetDevice(1).name), "Gamma");
  EXPECT_EQ(Text(store->GetDevice(2).name), "Alpha");

  // Index 1 is Gamma after the move; indexes 7 and -1 are out of range and change nothing.
  store->Delete(1);
  store->Delete(7);
  store->Delete(-1);
  ASSERT_EQ(store->Count(), 2);
  QString error;
  ASSERT_TRUE(store->Save(&error)) << Text(error);

  const QByteArray expected = Fixture("device_profiles_after_edits.json");
  EXPECT_EQ(readFile(), expected);
  auto again = makeStore();
  again->Load();
  EXPECT_EQ(Text(again->LastError()), "");
  ASSERT_EQ(again->Count(), 2);
  // The reloaded last profile equals the updated alpha record field by field.
  EXPECT_EQ(again->GetDevice(1), first);
  // Saving an unchanged reload writes the same bytes again.
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(readFile(), expected);
}

TEST_F(Esp32StoreTest, UnknownMembersSurviveUntilTheirProfileIsReplaced) {
  // Top-level unknown members, schema_version 7 and their order are kept. "one" is never replaced
  // and keeps "extra". "two", rewritten, loses "extra" and gains every known member, blank where
  // unset, with config {}. The tail's 1.50 is written as 1.5.
  writeFile(R"({ "note": "kept", "schema_version": 7,
                 "profiles": [ {"profile_id": "one", "name": "One", "extra": [1, 2], "chip": "ESP32"},
                               {"profile_id": "two", "name": "Two", "extra": true} ],
                 "tail": {"x": 1.50} })");
  auto store = makeStore();
  store->Load();
  ASSERT_EQ(Text(store->LastError()), "");
  TESP32Device two = store->GetDevice(1);
  two.name = "Second";
  store->AddOrUpdate(two);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(readFile(),
            R"({"note":"kept","schema_version":7,"profiles":[)"
            R"({"profile_id":"one","name":"One","extra":[1,2],"chip":"ESP32"},)"
            R"({"profile_id":"two","name":"Second","last_com_port":"","chip":"","flash_size":"",)"
            R"("source_hw_profile":"","config":{}}],"tail":{"x":1.5}})");
}

TEST_F(Esp32StoreTest, ReadingElements) {
  writeFile(R"({"profiles":[ 5,
      {"profile_id":" \tspaced\n ","name":7,"chip":"ESP32","flash_size":null,"config":"not an object"},
      {"profile_id":"noconfig","name":" Named "} ]})");
  auto store = makeStore();
  store->Load();
  ASSERT_EQ(Text(store->LastError()), "");
  EXPECT_EQ(store->Count(), 3);
  TESP32Device device = Device("x", "x", "x", "x");
  // A non-object element still counts, but reading it fails and resets the record to blank.
  EXPECT_FALSE(store->TryGetDevice(0, device));  // not an object: counted, read as blank
  EXPECT_EQ(device, TESP32Device());
  EXPECT_FALSE(store->TryGetDevice(3, device));
  EXPECT_FALSE(store->TryGetDevice(-1, device));
  ASSERT_TRUE(store->TryGetDevice(1, device));
  // The id is trimmed of tabs and newlines as well as spaces.
  EXPECT_EQ(Text(device.profile_id), "spaced");
  EXPECT_EQ(Text(device.name), "");  // not a string
  EXPECT_EQ(Text(device.flash_size), "");
  // A non-object config is kept as its JSON text, quotes included.
  EXPECT_EQ(Text(device.config), R"("not an object")");
  EXPECT_EQ(Text(store->GetDevice(2).config), "");  // no config member

  // Lookups trim and ignore ASCII case. A blank id matches nothing, not even the blank element 0.
  EXPECT_EQ(store->IndexOfId("SPACED"), 1);
  EXPECT_EQ(store->IndexOfId(" noConfig "), 2);
  EXPECT_EQ(store->IndexOfId("  "), -1);
  // A failed find also resets the record to blank.
  EXPECT_FALSE(store->FindById("absent", device));
  EXPECT_EQ(device, TESP32Device());
  ASSERT_TRUE(store->FindById("noconfig", device));
  EXPECT_EQ(Text(TESP32DeviceStore::DeviceDisplayName(device)), "Named");
}

TEST_F(Esp32StoreTest, IndexOfIdTrimsAndIgnoresAsciiCase) {
  auto store = makeStore();
  TESP32Device device = Device("abc", "A", "ESP32");
  store->AddOrUpdate(device);
  EXPECT_EQ(store->IndexOfId(" ABC "), 0);
  EXPECT_EQ(store->IndexOfId("abd"), -1);
  EXPECT_EQ(store->IndexOfId(""), -1);
}

TEST_F(Esp32StoreTest, IndexHintNamesTheElementToReplace) {
  auto store = makeStore();
  for (const char* id : {"a", "b", "c"}) {
    TESP32Device device = Device(id, id, "ESP32");
    store->AddOrUpdate(device);
  }
  TESP32Device renamed = Device("b2", "B", "ESP32");
  // The hint picks the element to replace. As with every update, the result moves to the end, so
  // "b2" lands at index 2.
  store->AddOrUpdate(renamed, 1);  // replaces "b" although the ids differ
  ASSERT_EQ(store->Count(), 3);
  EXPECT_EQ(store->IndexOfId("b"), -1);
  EXPECT_EQ(store->IndexOfId("b2"), 2);
  TESP32Device outOfRange = Device("a", "A again", "ESP32");
  // Index 9 is out of range, so "a" is matched by id, replaced and moved to the end.
  store->AddOrUpdate(outOfRange, 9);  // falls back to the id
  ASSERT_EQ(store->Count(), 3);
  EXPECT_EQ(Text(store->GetDevice(2).name), "A again");
}

TEST_F(Esp32StoreTest, ConfigurationTextsAreStoredAsJson) {
  struct Case {
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {"{not json", "{}"},
      {"", "{}"},
      {"   ", "{}"},
      {R"( {"b": 1, "a": 2.50} )", R"({"b":1,"a":2.5})"},
      {"[1,2]", "[1,2]"},
      {"42", "42"},
  };
  auto store = makeStore();
  for (const Case& c : cases) {
    TESP32Device device = Device("d", "D", "ESP32", c.text);
    // Every case uses the id "d", so each call replaces the same profile and the count stays 1.
    store->AddOrUpdate(device);
    EXPECT_EQ(Text(store->GetDevice(0).config), c.stored) << c.text;
  }
  EXPECT_EQ(store->Count(), 1);
}

// Slugs are lower case and each run of other characters becomes one hyphen. A leading run is kept
// ("-test") and a trailing one dropped. Non-ASCII letters are dropped without a hyphen: "Ñandú 5"
// gives "and-5", not "-and-5". An empty result becomes "profile".
TEST_F(Esp32StoreTest, NewIdsFromTheNameTimeAndRandomPart) {
  struct Case {
    const char* name;
    const char* slug;
  };
  const Case cases[] = {
      {"My Board_2!", "my-board-2"},
      {"  Test", "-test"},
      {"___", "profile"},
      {"", "profile"},
      {"a - _b--", "a-b"},
      {"Ñandú 5", "and-5"},
      {"ESP32-S3 (lab)", "esp32-s3-lab"},
  };
  auto store = makeStore();
  for (const Case& c : cases) {
    // Each id takes one draw, so the queue is refilled per case. Only the low four hex digits
    // appear: 0x1234F gives "234F".
    randoms = {0x1234F};
    EXPECT_EQ(Text(store->CreateDeviceProfileId(QString::fromUtf8(c.name))),
              std::string(c.slug) + "-20240102030405006-234F")
        << c.name;
  }
}

TEST_F(Esp32StoreTest, ACollidingIdIsDrawnAgain) {
  auto store = makeStore();
  TESP32Device taken = Device("board-20240102030405006-00AB", "Board", "ESP32");
  store->AddOrUpdate(taken);
  // The first draw, 0xAB, rebuilds the taken id, so the second draw, 0x0C, is used and shows as
  // "000C".
  randoms = {0xAB, 0x0C};
  clockReads = 0;
  randomDraws = 0;
  EXPECT_EQ(Text(store->CreateDeviceProfileId("Board")), "board-20240102030405006-000C");
  EXPECT_EQ(randomDraws, 2);
  EXPECT_EQ(clockReads, 2);  // the time is read again for the new draw
}

TEST(Esp32DeviceRecords, DisplayNameSummaryAndValidity) {
  // With a blank name, the display name falls back to the trimmed id, and then to "(unnamed
  // profile)". The summary shows the id untrimmed. Validity needs a name and a chip that are not
  // just blanks.
  TESP32Device device = Device(" id-1 ", "  ", "ESP32-S3");
  device.last_com_port = "/dev/ttyUSB0";
  EXPECT_EQ(Text(TESP32DeviceStore::DeviceDisplayName(device)), "id-1");
  EXPECT_EQ(Text(TESP32DeviceStore::DeviceDisplayName(TESP32Device())), "(unnamed profile)");
  EXPECT_EQ(Text(TESP32DeviceStore::DeviceSummary(device)),
            "Profile ID:  id-1  | Chip: ESP32-S3 | Last COM: /dev/ttyUSB0");
  EXPECT_FALSE(TESP32DeviceStore::IsDeviceValid(device));
  device.name = "Board";
  EXPECT_TRUE(TESP32DeviceStore::IsDeviceValid(device));
  device.chip = " ";
  EXPECT_FALSE(TESP32DeviceStore::IsDeviceValid(device));
}

TEST(Esp32DeviceRecords, SameDevice) {
  struct Case {
    TESP32Device a;
    TESP32Device b;
    bool same;
  };
  TESP32Device renamed = Device("ABC", "Other", "ESP32");
  TESP32Device ported = Device("abc", "N", "ESP32");
  ported.last_com_port = "/dev/ttyUSB1";
  // Ids ignore case, and configs compare as JSON values. Member order does not count, but array
  // order, key case, value types and 1 against 1.0 do. "" and {} differ. Unparsable texts compare
  // trimmed: " {bad " and "{bad " are the same. Chip case counts.
  const Case cases[] = {
      {Device("ABC", "N", "ESP32", R"({"a":1,"b":[1,{"c":null}]})"),
       Device("abc", "N", "ESP32", R"( {"b":[1,{"c":null}],"a":1} )"), true},
      {Device("abc", "N", "ESP32", R"({"a":1})"), Device("abc", "N", "ESP32", R"({"a":1.0})"), false},
      {Device("abc", "N", "ESP32", "[1,2]"), Device("abc", "N", "ESP32", "[2,1]"), false},
      {Device("abc", "N", "ESP32", R"({"a":1})"), Device("abc", "N", "ESP32", R"({"a":1,"b":2})"), false},
      {Device("abc", "N", "ESP32", R"({"a":1})"), Device("abc", "N", "ESP32", R"({"A":1})"), false},
      {Device("abc", "N", "ESP32", R"({"a":"1"})"), Device("abc", "N", "ESP32", R"({"a":1})"), false},
      {Device("abc", "N", "ESP32", ""), Device("abc", "N", "ESP32", "{}"), false},
      {Device("abc", "N", "ESP32", "{bad"), Device("abc", "N", "ESP32", "{bad}"), false},
      {Device("abc", "N", "ESP32", " {bad "), Device("abc", "N", "ESP32", "{bad "), true},
      {Device("abc", "N", "ESP32"), renamed, false},
      {Device("abc", "N", "ESP32"), ported, false},
      {Device("abc", "N", "ESP32"), Device("abc", "N", "esp32"), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(TESP32DeviceStore::SameDevice(cases[i].a, cases[i].b), cases[i].same) << "case " << i;
    // Every case is also checked with the arguments swapped, so the comparison must be symmetric.
    EXPECT_EQ(TESP32DeviceStore::SameDevice(cases[i].b, cases[i].a), cases[i].same) << "case " << i;
  }
}

TEST(Esp32SameJsonValue, AbsentValuesAndKinds) {
  const OrderedJson one = 1;
  // Two null pointers are the same, and one null pointer is not. JSON null differs from an empty
  // object, and integers read from text equal integers built directly.
  EXPECT_TRUE(SameJsonValue(nullptr, nullptr));
  EXPECT_FALSE(SameJsonValue(&one, nullptr));
  EXPECT_FALSE(SameJsonValue(nullptr, &one));
  EXPECT_FALSE(SameJsonValue(OrderedJson(1), OrderedJson(true)));
  EXPECT_FALSE(SameJsonValue(OrderedJson(nullptr), OrderedJson::object()));
  EXPECT_TRUE(SameJsonValue(OrderedJson(-3), OrderedJson::parse("-3")));
  EXPECT_TRUE(SameJsonValue(OrderedJson::parse("3"), OrderedJson(3)));
}

// Objects of many members in another order (a pasted configuration, say):
// compared member by member in linear time, the last member told apart.
TEST(Esp32SameJsonValue, ManyMembersInAnyOrder) {
  constexpr int kMembers = 100000;
  // Read from text: adding members one by one to an ordered object is itself quadratic.
  auto objectText = [](int first, int step, int lastValue) {
    std::string text = "{";
    for (int n = 0, i = first; n < kMembers; ++n, i += step) {
      if (n > 0) text += ',';
      text += "\"m" + std::to_string(i) + "\":" + std::to_string(i == 0 ? lastValue : i);
    }
    return text + "}";
  };
  // The read's own time limit is lifted: a busy machine running the
  // sanitizer build may need seconds for these texts.
  JsonLimits limits;
  limits.maxTime = std::chrono::minutes(10);
  auto read = [&](const std::string& text) {
    OrderedJson value;
    std::string error;
    EXPECT_TRUE(ReadJson(text, value, error, limits)) << error;
    return value;
  };
  const OrderedJson forward = read(objectText(0, 1, 0));
  const OrderedJson backward = read(objectText(kMembers - 1, -1, 0));
  const OrderedJson changed = read(objectText(kMembers - 1, -1, -1));
  // The bounds only catch a quadratic comparison, which takes many minutes.
  bool same = false;
  ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { same = SameJsonValue(forward, backward); }));
  EXPECT_TRUE(same);
  ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { same = SameJsonValue(forward, changed); }));
  EXPECT_FALSE(same);
}

}  // namespace
