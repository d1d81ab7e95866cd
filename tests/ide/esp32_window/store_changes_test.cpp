// The window's writes of the device profiles: through the project folder the
// window read them from, so that a project swapped for a link meanwhile is
// not followed; and on top of what the file holds now, so that a change made
// on disk meanwhile (a real zorv-esp32 on the same project) is kept, and a
// profile changed on both sides is written over only on the user's Yes.
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>

#include <functional>

#include "ide/esp32/link_support.h"
#include "ide/esp32/tool_run.h"
#include "window_support.h"

namespace {

QStringList ProfileNames(const QJsonObject& store) {
  QStringList names;
  for (const QJsonValue& profile : store.value("profiles").toArray()) {
    names << profile.toObject().value("name").toString();
  }
  return names;
}

QJsonObject ProfileById(const QJsonObject& store, const QString& id) {
  for (const QJsonValue& profile : store.value("profiles").toArray()) {
    if (profile.toObject().value("profile_id").toString() == id) return profile.toObject();
  }
  return {};
}

QStringList ListedDevices(const TFormESP32& form) {
  QStringList names;
  for (int i = 0; i < form.CbDevices->count(); ++i) names << form.CbDevices->itemText(i);
  return names;
}

class StoreChangesTest : public Esp32WindowOverTwoProfiles {
 protected:
  // zorv-esp32 on the window's project, as a user runs it in a terminal.
  ToolRun RunTool(QStringList arguments) const {
    arguments << "--project" << project_.dir();
    const ToolRun run = RunEsp32Tool(arguments, {{"XDG_CONFIG_HOME", project_.root() + "/config"}});
    EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    return run;
  }

  // Another writer of the file (another IDE, a terminal's editor) changes
  // the profiles on disk; the project file stays as it is.
  void ChangeOnDisk(const std::function<void(TESP32DeviceStore&)>& change) const {
    TESP32DeviceStore store(ProfilesPath());
    store.Load();
    change(store);
    ASSERT_TRUE(store.Save());
  }
  static void ChangeBoardA(TESP32DeviceStore& store) {
    TESP32Device device;
    ASSERT_TRUE(store.FindById("board-a-1", device));
    device.flash_size = "16 MB";
    store.AddOrUpdate(device);
  }

  QString LastPrompt() const {
    return project_.prompter.prompts().empty() ? QString() : project_.prompter.prompts().back().text;
  }

  // An edit in the window that Save Device stores.
  void EditSsid(const QString& ssid) {
    window().Settings().wifiSsid = ssid;
    window().ShowSettings();
  }
  static QString SsidOf(const QJsonObject& profile) {
    return profile.value("config").toObject().value("wifi").toObject().value("ssid").toString();
  }
};

TEST_F(StoreChangesTest, AProfileAddedOnTheCommandLineMeanwhileIsKept) {
  const QString lab = RunTool({"profiles", "add", "Lab", "--chip", "ESP32"}).out.trimmed();
  EditSsid("home");
  const size_t prompts = project_.prompter.prompts().size();
  ASSERT_TRUE(window().SaveDevice());

  EXPECT_EQ(project_.prompter.prompts().size(), prompts);  // nothing asked
  const QJsonObject store = Profiles();
  EXPECT_EQ(ProfileNames(store), QStringList({"Board B", "Lab", "Board A"}));
  EXPECT_EQ(SsidOf(ProfileById(store, "board-a-1")), "home");
  EXPECT_FALSE(ProfileById(store, lab).isEmpty());
  EXPECT_EQ(ListedDevices(window()), QStringList({"Board B", "Lab", "Board A"}));
  EXPECT_EQ(window().CbDevices->currentText(), "Board A");
  EXPECT_TRUE(LogText().contains("Device profiles changed on disk were read again: " + ProfilesPath()))
      << LogText().toStdString();

  // Forget keeps what was added on disk meanwhile alike.
  const QString bench = RunTool({"profiles", "add", "Bench", "--chip", "ESP32-S3"}).out.trimmed();
  window().CbDevices->setCurrentIndex(0);  // Board B
  project_.prompter.answerYes();
  window().ForgetDeviceClick();
  EXPECT_EQ(ProfileNames(Profiles()), QStringList({"Lab", "Board A", "Bench"}));
  EXPECT_EQ(ListedDevices(window()), QStringList({"Lab", "Board A", "Bench"}));
  EXPECT_FALSE(ProfileById(Profiles(), bench).isEmpty());
}

TEST_F(StoreChangesTest, TheSameProfileChangedOnDiskIsWrittenOverOnlyOnYes) {
  ChangeOnDisk(ChangeBoardA);
  const QByteArray changed = ProfilesBytes();
  EditSsid("home");

  project_.prompter.answerNo();
  EXPECT_FALSE(window().SaveDevice());
  EXPECT_EQ(Text(LastPrompt()),
            "Device profile \"Board A\" has changed on disk. Do you want to overwrite it?");
  EXPECT_EQ(ProfilesBytes(), changed);
  EXPECT_TRUE(LogText().contains(ProfilesPath() + " changed on disk and was left as it is: device profile \"Board A\""
                                                  " is not saved; the ESP32 window keeps its settings"))
      << LogText().toStdString();
  EXPECT_TRUE(window().HasUnsavedChanges());
  EXPECT_EQ(Text(window().Settings().wifiSsid), "home");

  project_.prompter.answerYes();
  EXPECT_TRUE(window().SaveDevice());
  const QJsonObject written = ProfileById(Profiles(), "board-a-1");
  EXPECT_EQ(SsidOf(written), "home");
  EXPECT_EQ(written.value("flash_size").toString(), "4 MB");
  EXPECT_FALSE(window().HasUnsavedChanges());
}

TEST_F(StoreChangesTest, ForgettingAProfileChangedOnDiskAsks) {
  ChangeOnDisk(ChangeBoardA);
  const QByteArray changed = ProfilesBytes();

  project_.prompter.answerYes();  // Forget device "Board A"?
  project_.prompter.answerNo();   // ...changed on disk: forget it?
  window().ForgetDeviceClick();
  EXPECT_EQ(Text(LastPrompt()),
            "Device profile \"Board A\" has changed on disk. Do you want to forget it?");
  EXPECT_EQ(ProfilesBytes(), changed);
  EXPECT_TRUE(LogText().contains("device profile \"Board A\" is not forgotten")) << LogText().toStdString();
  EXPECT_FALSE(LogText().contains("Device profile forgotten"));

  project_.prompter.answerYes();
  project_.prompter.answerYes();
  window().ForgetDeviceClick();
  EXPECT_EQ(ProfileNames(Profiles()), QStringList({"Board B"}));
  EXPECT_EQ(ListedDevices(window()), QStringList({"Board B"}));
}

// A profile the command line deleted meanwhile: Forget has nothing left to
// do and asks nothing more; Save Device asks before it stores it again.
TEST_F(StoreChangesTest, AProfileDeletedOnDiskMeanwhile) {
  RunTool({"profiles", "delete", "board-b-2"});
  window().CbDevices->setCurrentIndex(1);  // Board B, as the window read it
  project_.prompter.answerYes();
  window().ForgetDeviceClick();
  EXPECT_EQ(project_.prompter.pendingAnswers(), 0u);
  EXPECT_EQ(ProfileNames(Profiles()), QStringList({"Board A"}));
  EXPECT_EQ(ListedDevices(window()), QStringList({"Board A"}));

  ChangeOnDisk([](TESP32DeviceStore& store) { store.Delete(store.IndexOfId("board-a-1")); });
  window().CbDevices->setCurrentIndex(0);
  EditSsid("home");
  project_.prompter.answerNo();
  EXPECT_FALSE(window().SaveDevice());
  EXPECT_EQ(ProfileNames(Profiles()), QStringList());
  project_.prompter.answerYes();
  EXPECT_TRUE(window().SaveDevice());
  EXPECT_EQ(SsidOf(ProfileById(Profiles(), "board-a-1")), "home");
}

// The project folder swapped for a link to another project after the window
// read the profiles: Save Device and Forget write in the project the window
// read, moved aside by the swap; the other project keeps its files and modes.
TEST_F(StoreChangesTest, AProjectSwappedForALinkAfterTheReadIsNotFollowed) {
  const QString another = project_.root() + "/another";
  WriteFileMakingFolders(another + "/Demo.zpr", R"({"projectname":"Demo"})");
  WriteFileMakingFolders(GetDeviceProfilesPath(another), R"({"schema_version":1,"profiles":[]})");
  WriteFileMakingFolders(another + "/Build/Flash/boot.cfg", "another project's boot.cfg");
  for (const char* folder : {"/Config", "/Config/ESP32", "/Build", "/Build/Flash"}) SetMode(another + folder, 0750);
  const auto before = Snapshot(another);
  const QString moved = project_.dir() + ".old";
  ASSERT_TRUE(QDir().rename(project_.dir(), moved));
  ASSERT_TRUE(QFile::link(another, project_.dir()));

  EditSsid("home");
  window().SaveDevice();
  EXPECT_EQ(Snapshot(another), before);
  TESP32DeviceStore store(GetDeviceProfilesPath(moved));
  store.Load();
  TESP32Device saved;
  ASSERT_TRUE(store.FindById("board-a-1", saved));
  EXPECT_TRUE(saved.config.contains("\"ssid\":\"home\"")) << Text(saved.config);

  window().CbDevices->setCurrentIndex(window().CbDevices->findText("Board B"));
  project_.prompter.answerYes();
  window().btForgetDevice->click();
  EXPECT_EQ(Snapshot(another), before);
  store.Load();
  EXPECT_EQ(store.IndexOfId("board-b-2"), -1);
}

}  // namespace
