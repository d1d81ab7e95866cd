// zorv-esp32's board commands as a user runs them: a hardware profile applied
// to a project and its boot.cfg written, a profile exported and summarised,
// device names, and the defaults with their passwords masked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "board_support.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "tool_run.h"
#include "ide/support/qt_text.h"
#include "support/hostile_files.h"

namespace {

// Each test gets a fresh temporary folder with project Demo, whose Demo.zpr names chip ESP32 and
// no active profile. The tool runs as a child process against that folder, and the folder is
// removed together with the fixture.
class Esp32BoardToolTest : public ::testing::Test {
 protected:
  // temp_ is constructed before this body runs, so project() already points into it, and every
  // test starts from the same project file.
  Esp32BoardToolTest() {
    QDir().mkpath(project());
    QFile file(project() + "/Demo.zpr");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"projectname":"Demo","active_esp32_chip":"ESP32"})");
  }

  QString project() const { return temp_.path() + "/Demo"; }
  QString path(const QString& name) const { return temp_.path() + "/" + name; }

  // XDG_CONFIG_HOME points into the temporary folder, so the tool reads and writes its user
  // configuration there and not in the home folder of whoever runs the tests.
  ToolRun run(const QStringList& arguments) const {
    return RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", temp_.path() + "/config"}});
  }

  // A file that cannot be opened reads as "<missing>", so a failed comparison shows a readable
  // value instead of an empty one.
  QByteArray read(const QString& file) const {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
  }
  // The file is read again on each call, so it reflects whatever the latest tool run wrote to
  // Demo.zpr.
  OrderedJson projectFile() const { return ParseJsonText(read(project() + "/Demo.zpr").toStdString()); }

 private:
  QTemporaryDir temp_;
};

TEST_F(Esp32BoardToolTest, HardwareProfileAppliedThenBootCfgWritten) {
  const QString zhp = BoardFixturePath("bench_p4.zhp");
  // Apply prints three lines: the profile file applied, the saved profile's name, and the new
  // profile id, which the later commands need.
  const ToolRun applied = run({"zhp", "apply", zhp, "--project", project()});
  ASSERT_EQ(applied.exitCode, 0) << Text(applied.err);
  const QStringList lines = applied.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << Text(applied.out);
  EXPECT_EQ(Text(lines[0]), "Selected hardware profile applied: bench_p4.zhp");
  EXPECT_EQ(Text(lines[1]), "Device profile saved: ESP32-P4 profile");
  // The id is generated, so only its prefix is fixed; the rest is taken from the output.
  const QString id = lines[2];
  EXPECT_TRUE(id.startsWith("esp32-p4-profile-")) << Text(id);
  // Apply also makes the new profile active in the project file and switches the project's chip
  // from ESP32 to the profile's chip.
  EXPECT_EQ(projectFile()["active_esp32_profile_id"], Text(id));
  EXPECT_EQ(projectFile()["active_esp32_chip"], "ESP32-P4");

  // The profiles file is read directly through a store, checking what apply saved independently of
  // the tool's own messages.
  TESP32DeviceStore store(GetDeviceProfilesPath(project()));
  store.Load();
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(Text(store.GetDevice(0).source_hw_profile), "bench_p4");
  EXPECT_EQ(Text(store.GetDevice(0).chip), "ESP32-P4");

  // bootcfg is given no id: it uses the active profile that apply recorded in Demo.zpr.
  const ToolRun written = run({"bootcfg", "--project", project()});
  ASSERT_EQ(written.exitCode, 0) << Text(written.err);
  EXPECT_EQ(Text(written.out),
            Text("Deployment configuration generated from active device profile: " + GetBootConfigPath(project()) +
                 "\n"));
  // The written boot.cfg is compared byte for byte with the fixture, or replaces it when
  // ZORV_UPDATE_GOLDEN is 1.
  ExpectBoardFixture("zhp_apply.boot.cfg", read(GetBootConfigPath(project())));

  // Applied again to the same profile: updated in place.
  const ToolRun again = run({"zhp", "apply", zhp, "--project", project() + "/Demo.zpr", "--id", id});
  // --project also accepts the .zpr file itself, and --id names the existing profile, so the count
  // stays at one and the id is kept.
  ASSERT_EQ(again.exitCode, 0) << Text(again.err);
  // Load is called again on the same store object to pick up what the second run saved.
  store.Load();
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(Text(store.GetDevice(0).profile_id), Text(id));
}

TEST_F(Esp32BoardToolTest, ExportAndSummary) {
  const ToolRun applied = run({"zhp", "apply", BoardFixturePath("bench_p4.zhp"), "--project", project()});
  ASSERT_EQ(applied.exitCode, 0) << Text(applied.err);
  // The last output line of apply is the profile id.
  const QString id = applied.out.split('\n', Qt::SkipEmptyParts).last();

  const ToolRun exported = run({"zhp", "export", "--project", project(), "--id", id, path("Out.zhp")});
  ASSERT_EQ(exported.exitCode, 0) << Text(exported.err);
  // The message names the output by its file name only, although the command was given a full
  // path.
  EXPECT_EQ(Text(exported.out), "Hardware profile exported to: Out.zhp\n");
  const ToolRun summary = run({"zhp", "summary", path("Out.zhp")});
  ASSERT_EQ(summary.exitCode, 0) << Text(summary.err);
  EXPECT_EQ(Text(summary.out), "ESP32-P4 | Display: ST7703 720x720 MIPI_DSI | SD: on | Audio: i2s\n");

  // The exported profile keeps the stored indexes and the IDE-only text members such as
  // spi_host_text.
  const OrderedJson profile = ParseJsonText(read(path("Out.zhp")).toStdString());
  EXPECT_EQ(profile["boot_config"]["baud_rate_index"], 7);
  EXPECT_EQ(profile["tft"]["aux_ldo_chan"], 4);
  EXPECT_EQ(profile["tft"]["spi_host_text"], "SPI2");

}

// A profile without a summary: the message says why and names the file,
// quoting at most a short piece of what it read.
TEST_F(Esp32BoardToolTest, SummaryRefusalsSayWhy) {
  // Writes the content into the temporary folder and returns the full path, so each case's
  // expected message can name that file.
  auto write = [&](const QString& name, const QByteArray& content) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path(name);
  };
  const QString missing = path("missing.zhp");
  const QString array = write("array.zhp", "[1,2]");
  // This text is 15 characters long, so the parser reports column 16, just past its end.
  const QString cut = write("cut.zhp", "{\"target_chip\":");
  // 1 << 20 gives 1048576 sevens, a number too large to parse; the expected message quotes only
  // the first 40 of them followed by an ellipsis.
  const QString huge = write("huge.zhp", "{\"target_chip\":" + QByteArray(1 << 20, '7') + "}");
  const QString fifo = path("fifo.zhp");
  // A FIFO would block a plain read; the expected message shows it is refused as not a regular
  // file before any read.
  MakeFifo(fifo.toStdString());
  const struct {
    QString file;
    QString reason;  // after "zorv-esp32: Unable to read profile summary: "
  } cases[] = {
      {missing, "Hardware profile file not found: " + missing},
      {array, array + ": Hardware profile root is not a JSON object."},
      {cut, cut + ": [json.exception.parse_error.101] parse error at line 1, column 16: syntax error while parsing "
                  "value - unexpected end of input; expected '[', '{', or a literal"},
      {huge, huge + ": [json.exception.out_of_range.406] number overflow parsing '" + QString(40, QLatin1Char('7')) + "…'"},
      {fifo, "JSON file is not a regular file: " + fifo},
  };
  // Every case must exit with 1, write the prefixed reason on standard error, and print nothing on
  // standard output.
  for (const auto& c : cases) {
    const ToolRun summary = run({"zhp", "summary", c.file});
    EXPECT_EQ(summary.exitCode, 1) << Text(c.file);
    EXPECT_EQ(Text(summary.err), Text("zorv-esp32: Unable to read profile summary: " + c.reason + "\n"));
    EXPECT_TRUE(summary.out.isEmpty()) << Text(summary.out);
  }
}

// Export writes a regular file only: a FIFO or a folder in its place is
// refused at once and left as it was (never a real device here).
TEST_F(Esp32BoardToolTest, ExportRefusesWhatIsNotARegularFile) {
  const ToolRun applied = run({"zhp", "apply", BoardFixturePath("bench_p4.zhp"), "--project", project()});
  ASSERT_EQ(applied.exitCode, 0) << Text(applied.err);
  const QString id = applied.out.split('\n', Qt::SkipEmptyParts).last();

  const QString fifo = path("fifo.zhp");
  MakeFifo(fifo.toStdString());
  const QString folder = path("folder.zhp");
  ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
  // Each target is paired with a piece of its expected reason; only the start of the message and
  // that piece are checked, since the rest comes from the system's error text.
  for (const auto& [target, reason] : {std::pair{fifo, "not a regular file"}, std::pair{folder, "Is a directory"}}) {
    const ToolRun exported = run({"zhp", "export", "--project", project(), "--id", id, target});
    EXPECT_EQ(exported.exitCode, 1) << Text(target);
    EXPECT_TRUE(exported.err.startsWith("zorv-esp32: Could not write " + target + ": ")) << Text(exported.err);
    EXPECT_TRUE(exported.err.contains(QLatin1String(reason))) << Text(exported.err);
    EXPECT_TRUE(exported.out.isEmpty()) << Text(exported.out);
  }
  // The FIFO still exists as a non-regular file and the folder's contents are untouched, so a
  // refused export removed and replaced nothing.
  EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
  EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
}

TEST_F(Esp32BoardToolTest, Refusals) {
  struct Case {
    QStringList arguments;
    QString out;
    QString err;
  };
  QFile broken(path("broken.zhp"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The member tft holds a string, which apply refuses because it must be an object.
  broken.write(R"({"target_chip":"ESP32","tft":"round"})");
  broken.close();
  // The first case reports on standard output, not standard error, yet still exits with 1. With
  // --id nobody the unknown id is reported instead of the broken tft member, so the id is checked
  // first. Export without --id prints the usage text. Hyphen separators and a non-hex digit are
  // refused, the latter naming the digit.
  const Case cases[] = {
      {{"bootcfg", "--project", project()}, "Error: no active ESP32 device profile selected.\n", ""},
      {{"bootcfg", "--project", path("nowhere")}, "", "zorv-esp32: " + path("nowhere") + ": no such project folder or file\n"},
      {{"zhp", "apply", path("none.zhp"), "--project", project()}, "",
       "zorv-esp32: Hardware profile file not found: " + path("none.zhp") + "\n"},
      {{"zhp", "apply", path("broken.zhp"), "--project", project()}, "",
       "zorv-esp32: Error reading the profile: Hardware profile member \"tft\" is not a JSON object.\n"},
      {{"zhp", "apply", path("broken.zhp"), "--project", project(), "--id", "nobody"}, "",
       "zorv-esp32: no profile has the id nobody\n"},
      {{"zhp", "export", "--project", project(), path("x.zhp")}, "",
       "zorv-esp32: usage: zorv-esp32 zhp summary FILE | zhp apply FILE --project DIR [--id ID] | zhp export "
       "--project DIR --id ID OUT\n"},
      {{"device-id", "24-6F-28-AB-CD-EF"}, "", "zorv-esp32: Invalid MAC address format\n"},
      {{"device-id", "24:6F:28:AB:CD:XY"}, "",
       "zorv-esp32: Invalid MAC address: \"X\" is not a hexadecimal digit\n"},
  };
  for (const Case& c : cases) {
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 1) << Text(c.arguments.join(' '));
    EXPECT_EQ(Text(result.out), Text(c.out)) << Text(c.arguments.join(' '));
    EXPECT_EQ(Text(result.err), Text(c.err)) << Text(c.arguments.join(' '));
  }
  // None of the refused commands created the project's device profiles file.
  EXPECT_FALSE(QFileInfo::exists(GetDeviceProfilesPath(project())));
}

TEST_F(Esp32BoardToolTest, DeviceIdAndDefaults) {
  // A lower-case MAC is accepted and the id is upper case. Traced: 24:6f:28:ab:cd:ef gives ESP32,
  // then bytes four to one (AB 28 6F 24), then bytes six and five (EF CD).
  const ToolRun id = run({"device-id", "24:6f:28:ab:cd:ef"});
  ASSERT_EQ(id.exitCode, 0) << Text(id.err);
  EXPECT_EQ(Text(id.out), "ESP32AB286F24EFCD\n");

  const ToolRun defaults = run({"defaults"});
  ASSERT_EQ(defaults.exitCode, 0) << Text(defaults.err);
  // The expected output is the stored-defaults fixture with its password members masked, printed
  // as one JSON line.
  OrderedJson expected = ParseJsonText(ReadBoardFixture("defaults.stored.json").toStdString());
  MaskPasswordMembers(expected);
  EXPECT_EQ(Text(defaults.out), JsonLine(expected) + "\n");
  const OrderedJson shown = ParseJsonText(defaults.out.toStdString());
  EXPECT_EQ(shown["mqtt"]["password"], "********");
  EXPECT_EQ(shown["wifi"]["dns_primary"], "8.8.8.8");
  EXPECT_EQ(shown["wifi"]["dns_secondary"], "8.8.4.4");
  EXPECT_EQ(shown["mqtt"]["server"], "test.mosquitto.org");
  EXPECT_EQ(shown["mqtt"]["enable"], false);
  EXPECT_EQ(shown["ntp"], OrderedJson::parse(R"({"enable":false,"server":"pool.ntp.org"})"));
}

}  // namespace
