// zorv-esp32 COMMAND ... --help (or -h): the command's lines of the usage on
// standard output, exit 0, whatever else is given; a wrong option after the
// command is still refused by name.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ide/support/qt_text.h"
#include "support/usage_lines.h"
#include "tool_run.h"

namespace {

// Each case's first word must be a command named in the full usage, because
// EveryCommandHasAHelpCase compares the two sets.
struct HelpCase {
  QStringList words;       // the command and the words before --help
  bool namesSettingsFile;  // the command reads the IDE's settings: its help names this run's file
};

// Lets gtest print a case as its words in failure messages instead of raw bytes.
void PrintTo(const HelpCase& c, std::ostream* out) { *out << Text(c.words.join(' ')); }

// Every command, and commands given a subcommand or more.
const HelpCase kCases[] = {
    {{"paths"}, true},
    {{"flash-config"}, false},
    {{"flash-size"}, false},
    {{"profiles"}, false},
    {{"profiles", "add"}, false},
    {{"profiles", "add", "Board", "--chip", "ESP32", "--project", "Demo"}, false},
    {{"sample-rate"}, false},
    {{"chip-info"}, true},
    {{"mac"}, true},
    {{"driver"}, true},
    {{"driver", "template"}, true},
    {{"bootcfg"}, false},
    {{"defaults"}, false},
    {{"device-id"}, false},
    {{"zhp"}, false},
    {{"zhp", "apply"}, false},
    {{"ports"}, false},
    {{"partitions"}, true},
    {{"image"}, true},
    {{"storage"}, true},
    {{"flash-args"}, true},
    {{"firmware"}, true},
    {{"upload"}, true},
    {{"deploy"}, true},
};

class Esp32ToolHelp {
 protected:
  ToolRun run(const QStringList& arguments) const {
    // XDG_CONFIG_HOME points into the temporary folder, so the settings file named in the help is
    // under it and, since nothing creates it, reported as not present.
    return RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", temp_.path() + "/config"}});
  }
  QString settingsFileLine() const {
    return "This run's settings file: " + temp_.path() + "/config/ZorvIDE/ide_config.xml (not present)\n";
  }

  QTemporaryDir temp_;
};

class Esp32ToolUsage : public Esp32ToolHelp, public ::testing::Test {};

TEST_F(Esp32ToolUsage, EveryCommandHasAHelpCase) {
  const ToolRun full = run({"--help"});
  ASSERT_EQ(full.exitCode, 0) << Text(full.err);
  EXPECT_TRUE(full.out.endsWith(settingsFileLine())) << Text(full.out);
  const ToolRun shortForm = run({"-h"});
  EXPECT_EQ(shortForm.exitCode, 0);
  EXPECT_EQ(Text(shortForm.out), Text(full.out));

  std::set<std::string> commands;
  // Repeated first words collapse: the three profiles cases count as one command.
  for (const HelpCase& c : kCases) commands.insert(Text(c.words.first()));
  const std::vector<std::string> described = UsageLineCommands(Text(full.out));
  // A command in the usage without a case, or a case the usage does not describe, fails here.
  EXPECT_EQ(std::set<std::string>(described.begin(), described.end()), commands);

  const ToolRun unknown = run({"bogus", "--help"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(Text(unknown.out), "");
  EXPECT_TRUE(unknown.err.startsWith("zorv-esp32: unknown command bogus\n")) << Text(unknown.err);
}

class Esp32ToolCommandHelp : public Esp32ToolHelp, public ::testing::TestWithParam<HelpCase> {};

TEST_P(Esp32ToolCommandHelp, IsTheCommandsUsage) {
  const HelpCase& c = GetParam();
  const std::string line = Text(c.words.join(' '));
  // The full usage is what the command's own help is checked against.
  const ToolRun full = run({"--help"});
  const ToolRun help = run(c.words + QStringList{"--help"});
  EXPECT_EQ(help.exitCode, 0) << line << " --help";
  EXPECT_EQ(Text(help.err), "") << line << " --help";
  EXPECT_TRUE(help.out.startsWith("usage: zorv-esp32 COMMAND ...\n")) << line << " --help\n" << Text(help.out);
  EXPECT_TRUE(DescribesOnly(Text(help.out), Text(full.out), Text(c.words.first())))
      << line << " --help\n" << Text(help.out);
  EXPECT_EQ(help.out.endsWith(settingsFileLine()), c.namesSettingsFile) << line << " --help\n" << Text(help.out);

  QStringList helpFirst = c.words;
  // -h goes right after the command word: {"profiles","add"} becomes profiles -h add, showing help
  // is taken even before the subcommand.
  helpFirst.insert(1, "-h");
  const ToolRun shortHelp = run(helpFirst);
  EXPECT_EQ(shortHelp.exitCode, 0) << Text(helpFirst.join(' '));
  EXPECT_EQ(Text(shortHelp.out), Text(help.out)) << Text(helpFirst.join(' '));
  EXPECT_EQ(Text(shortHelp.err), "") << Text(helpFirst.join(' '));

  // The same words with --bogus must be refused with exit 1, and the message must name the option.
  const ToolRun wrong = run(c.words + QStringList{"--bogus"});
  EXPECT_EQ(wrong.exitCode, 1) << line << " --bogus";
  EXPECT_EQ(Text(wrong.out), "") << line << " --bogus";
  EXPECT_TRUE(wrong.err.startsWith("zorv-esp32: ") && wrong.err.contains("--bogus"))
      << line << " --bogus: " << Text(wrong.err);
}

// The words' letters and digits, a word to an underscore: profiles_add.
std::string CaseName(const ::testing::TestParamInfo<HelpCase>& info) {
  // Example: profiles add Board --chip ESP32 --project Demo gives
  // profiles_add_Board_chip_ESP32_project_Demo, with the dashes dropped so the name stays letters,
  // digits and underscores.
  std::string name;
  for (const QString& word : info.param.words) {
    if (!name.empty()) name += '_';
    for (const char letter : Text(word)) {
      if (std::isalnum(static_cast<unsigned char>(letter))) name += letter;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Esp32ToolCommandHelp, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
