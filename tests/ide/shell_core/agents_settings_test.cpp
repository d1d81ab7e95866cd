// The AI agent settings file: provider names normalised, unknown members kept,
// member order, and the API keys readable by the user only.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ide/shell/core/settings/agents_settings.h"

namespace {

// Each test gets a fresh temporary folder as the settings root, so ConfigPath points inside it and
// no test sees a file another test wrote; QTemporaryDir removes the folder when the fixture is
// destroyed.
class AgentsSettingsTest : public ::testing::Test {
 protected:
  // Reads the saved file raw so tests can compare exact bytes, member order included; a file that
  // cannot be opened gives an empty array instead of failing the test.
  QByteArray fileText() {
    QFile file(settings.ConfigPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void writeFile(const QByteArray& text) {
    // The folder above ConfigPath may not exist before a first save, so it is made here; without
    // it the open below would fail.
    QDir().mkpath(QFileInfo(settings.ConfigPath).absolutePath());
    QFile file(settings.ConfigPath);
    // Truncate makes the new text replace an older, longer file entirely instead of leaving its
    // tail behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  QTemporaryDir config;
  // Members are built in declaration order, so config must stay above settings: config.path() has
  // to name a real folder when settings is constructed from it.
  TZorvAgentsSettings settings{config.path()};
};

TEST_F(AgentsSettingsTest, DefaultsAndAFirstSave) {
  EXPECT_EQ(settings.ConfigPath, config.filePath(QStringLiteral("Agents/zorv-agents.json")));
  // There is no file yet, and loading still succeeds with the built-in defaults.
  ASSERT_TRUE(settings.LoadAgentsSettings());
  EXPECT_EQ(settings.DefaultProvider, QStringLiteral("fake"));
  EXPECT_EQ(settings.Providers[0].Model, QStringLiteral("gpt-5.1"));
  EXPECT_EQ(settings.Providers[1].Model, QStringLiteral("gemini-2.5-flash"));
  settings.Providers[0].ApiKey = QStringLiteral("sk-secret");
  // A blank model and a zero token limit are not written as entered: the expected file below shows
  // the default model and 4096 for this provider.
  settings.Providers[1].Model = QStringLiteral("   ");
  settings.Providers[1].MaxOutputTokens = 0;
  ASSERT_TRUE(settings.SaveAgentsSettings());
  // Compact JSON with a fixed member order, and an empty i2c_driver entry even though nothing was
  // set for that agent.
  EXPECT_EQ(fileText(),
            QByteArray(R"({"default_provider":"fake","providers":{"openai":{"model":"gpt-5.1","api_key":"sk-secret",)"
                       R"("max_output_tokens":4096},"gemini":{"model":"gemini-2.5-flash","api_key":"","max_output_tokens":4096}},)"
                       R"("agents":{"i2c_driver":{}}})"));
  // The keys are the user's alone.
  QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  // Masking with the group and other read/write bits must give zero, so only the owner may read or
  // write the file.
  EXPECT_EQ(QFileInfo(settings.ConfigPath).permissions() & others, 0);
  // The folder is checked the same way, with the execute bits added, so group and other users
  // cannot enter it either.
  EXPECT_EQ(QFileInfo(QFileInfo(settings.ConfigPath).absolutePath()).permissions() &
                (others | QFile::ExeGroup | QFile::ExeOther),
            0);
}

TEST_F(AgentsSettingsTest, ProviderNamesAreNormalised) {
  struct Case {
    const char* entered;
    const char* saved;
  };
  // Each entered name is trimmed and lowercased; a name that is not one of the known providers, or
  // an empty one, is saved as "fake", as the "claude" and "" cases show.
  for (Case c : {Case{" OpenAI ", "openai"}, Case{"GEMINI", "gemini"}, Case{"Fake", "fake"}, Case{"claude", "fake"},
                 Case{"", "fake"}}) {
    settings.DefaultProvider = QLatin1String(c.entered);
    ASSERT_TRUE(settings.SaveAgentsSettings());
    // A second object reads the file back, so the check sees what was written and not the value
    // held in memory.
    TZorvAgentsSettings reread(config.path());
    ASSERT_TRUE(reread.LoadAgentsSettings());
    EXPECT_EQ(reread.DefaultProvider, QLatin1String(c.saved)) << c.entered;
  }
  // "Inherit" and a blank model add no members: the i2c_driver entry is written empty.
  settings.I2CProvider = QStringLiteral("Inherit");
  settings.I2CModel = QStringLiteral("  ");
  ASSERT_TRUE(settings.SaveAgentsSettings());
  EXPECT_TRUE(fileText().contains(R"("agents":{"i2c_driver":{}})"));
  // The provider is trimmed and lowercased, while the model is only trimmed and keeps its case.
  settings.I2CProvider = QStringLiteral(" Gemini");
  settings.I2CModel = QStringLiteral(" gemini-pro ");
  ASSERT_TRUE(settings.SaveAgentsSettings());
  EXPECT_TRUE(fileText().contains(R"("agents":{"i2c_driver":{"provider":"gemini","model":"gemini-pro"}})"));
}

TEST_F(AgentsSettingsTest, UnknownMembersSurviveAndSetMembersMoveLast) {
  // One unknown top-level member, an unknown field in a known provider, a provider that is not an
  // object, an unknown provider and an unknown agent.
  writeFile(R"({"default_provider":"gemini","extra":[1,2],"providers":{"openai":{"api_key":"k1","temperature":0.5},)"
            R"("gemini":"not an object","other":{"x":1}},"agents":{"i2c_driver":{"model":"m","note":"keep"},"writer":{}}})");
  ASSERT_TRUE(settings.LoadAgentsSettings());
  EXPECT_EQ(settings.DefaultProvider, QStringLiteral("gemini"));
  EXPECT_EQ(settings.Providers[0].ApiKey, QStringLiteral("k1"));
  EXPECT_EQ(settings.I2CModel, QStringLiteral("m"));
  ASSERT_TRUE(settings.SaveAgentsSettings());
  // Unknown members keep their places, while the members the code sets are removed and appended:
  // default_provider moves to the end, temperature now comes before model, note comes before
  // model, and the non-object provider is replaced by its defaults.
  EXPECT_EQ(fileText(),
            QByteArray(R"({"extra":[1,2],"providers":{"openai":{"temperature":0.5,"model":"gpt-5.1","api_key":"k1",)"
                       R"("max_output_tokens":4096},"gemini":{"model":"gemini-2.5-flash","api_key":"","max_output_tokens":4096},)"
                       R"("other":{"x":1}},"agents":{"i2c_driver":{"note":"keep","model":"m"},"writer":{}},)"
                       R"("default_provider":"gemini"})"));
}

TEST_F(AgentsSettingsTest, AFileThatIsNotJsonIsReportedAndKept) {
  writeFile("{ broken");
  QString error;
  // A parse failure makes load return false and fills the error text.
  EXPECT_FALSE(settings.LoadAgentsSettings(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(settings.DefaultProvider, QStringLiteral("fake"));
  // Saving is refused after a failed parse, so the broken file stays byte for byte as the user
  // left it.
  EXPECT_FALSE(settings.SaveAgentsSettings(&error));
  EXPECT_EQ(fileText(), QByteArray("{ broken"));
  // Another JSON value counts as an empty object.
  writeFile("[1, 2]");
  EXPECT_TRUE(settings.LoadAgentsSettings());
  EXPECT_TRUE(settings.SaveAgentsSettings());
  // The array is not carried over; the file starts with default_provider because no earlier member
  // survives.
  EXPECT_TRUE(fileText().startsWith("{\"default_provider\""));
}

}  // namespace
