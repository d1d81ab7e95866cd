// The wiring file changed on disk after the window read it (a pull, an editor
// in a terminal): the window's saves keep that change unless the wiring
// changed in the window too, and then ask before writing over it. A project
// folder swapped for a link to another project after the read is never
// written through.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "ide/shell/core/file_version.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/support/file_bytes.h"
#include "ide/support/log_recorder.h"
#include "sim_window_support.h"

namespace {

using Kind = ScriptedPrompter::Kind;

const QByteArray kRead = R"({"pins": [{"gpio": 3, "connectedTo": "Switch"}]})";
const QByteArray kFromTerminal = R"({"pins": [{"gpio": 7, "connectedTo": "Red LED"}]})";

std::vector<int> GpiosOf(const std::vector<WiringEntry>& entries) {
  std::vector<int> gpios;
  for (const WiringEntry& entry : entries) gpios.push_back(entry.gpio);
  return gpios;
}

std::vector<int> GpiosOnDisk(const SimWindow& w) { return GpiosOf(ReadWiringFile(w.project.dir()).entries); }

std::vector<int> GpiosShown(const SimWindow& w) {
  std::vector<int> gpios;
  for (const TPinRow& row : w.form->Pins().Rows()) gpios.push_back(row.gpio);
  return gpios;
}

// The window read kRead and, when `edit`, got pin 4 added; then the file was
// rewritten from outside.
void ReadThenChangedOutside(SimWindow& w, bool edit) {
  w.Wiring(kRead);
  w.form->LoadProjectConfig();
  if (edit) {
    w.project.prompter.answerText("4");
    w.form->AddPinClicked();
  }
  w.Wiring(kFromTerminal);
  w.project.prompter.clear();
}

// Each way the IDE saves the wiring: the close round, the project's close,
// the window's own close.
TEST(SimWiringChangedOnDisk, AChangeMadeOnDiskAloneIsKept) {
  SimWindow w;
  ReadThenChangedOutside(w, false);
  EXPECT_TRUE(w.form->QueryClose());
  w.form->SaveProjectConfig();
  w.form->close();
  EXPECT_EQ(w.project.read("Config/zorv_sim.json"), kFromTerminal);
  EXPECT_TRUE(w.project.prompter.prompts().empty());
}

TEST(SimWiringChangedOnDisk, AChangeInTheWindowTooAsksOnceBeforeWritingOverIt) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "answered Yes" : "answered No");
    SimWindow w;
    LogRecorder console;
    ReadThenChangedOutside(w, true);
    const QString path = w.project.path("Config/zorv_sim.json");
    yes ? w.project.prompter.answerYes() : w.project.prompter.answerNo();
    // The close round, then the project's close: one question.
    EXPECT_TRUE(w.form->QueryClose());
    w.form->SaveProjectConfig();
    const auto& prompts = w.project.prompter.prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, Kind::Confirm);
    EXPECT_EQ(Text(prompts[0].caption), "GPIO Simulator");
    EXPECT_EQ(Text(prompts[0].text), "Wiring \"zorv_sim.json\" has changed on disk. Do you want to overwrite it?");
    const QString kept =
        KeptChangedFileLine(path, QStringLiteral("the wiring in the GPIO Simulator is not saved; a change of the "
                                                 "wiring there saves it over the file"));
    if (yes) {
      EXPECT_EQ(GpiosOnDisk(w), (std::vector<int>{3, 4}));
      EXPECT_FALSE(console.contains(kept));
      continue;
    }
    EXPECT_EQ(w.project.read("Config/zorv_sim.json"), kFromTerminal);
    EXPECT_TRUE(console.contains(kept)) << Text(console.texts().join('\n'));
    EXPECT_EQ(console.colourOf(kept), LogColors::Yellow);
    // The window's wiring is still there; a further change asks again.
    EXPECT_EQ(GpiosShown(w), (std::vector<int>{3, 4}));
    w.project.prompter.answerText("5");
    w.form->AddPinClicked();
    w.project.prompter.answerYes();
    w.form->close();
    EXPECT_EQ(w.project.prompter.prompts().size(), 3u);
    EXPECT_EQ(GpiosOnDisk(w), (std::vector<int>{3, 4, 5}));
  }
}

// After a save, the saved file is what the next save compares with: no
// question for the window's own write.
TEST(SimWiringChangedOnDisk, TheWindowsOwnWriteIsNoChange) {
  SimWindow w;
  ReadThenChangedOutside(w, true);
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->QueryClose());
  w.project.prompter.answerText("5");
  w.form->AddPinClicked();
  w.form->close();
  EXPECT_EQ(w.project.prompter.prompts().size(), 2u);  // the first question and the pin
  EXPECT_EQ(GpiosOnDisk(w), (std::vector<int>{3, 4, 5}));
}

// A pull may put a link where the project folder was: the wiring read from
// one project never goes into another, whether that one has a Config folder
// or not.
TEST(SimWiringChangedOnDisk, AProjectFolderSwappedForALinkIsNotWrittenThrough) {
  for (bool otherHasConfig : {true, false}) {
    SCOPED_TRACE(otherHasConfig ? "the other project has a wiring" : "the other folder has no Config");
    SimWindow w;
    w.Wiring(kRead);
    w.form->LoadProjectConfig();
    w.project.prompter.answerText("4");
    w.form->AddPinClicked();
    const QString other = w.project.root() + "/other";
    const QByteArray otherWiring = R"({"pins": []})";
    if (otherHasConfig) {
      WriteFileMakingFolders(other + "/Config/zorv_sim.json", otherWiring);
    } else {
      ASSERT_TRUE(QDir().mkpath(other));
    }
    const QString moved = w.project.root() + "/moved";
    ASSERT_TRUE(QDir().rename(w.project.dir(), moved));
    ASSERT_TRUE(QFile::link(other, w.project.dir()));
    w.project.prompter.clear();
    w.project.prompter.answerYes();  // close anyway
    EXPECT_TRUE(w.form->QueryClose());
    const QString path = w.project.path("Config/zorv_sim.json");
    EXPECT_EQ(Text(w.form->MessageLabel()->text()),
              Text("Error writing zorv_sim.json: " + path + " now leads to " + other +
                   "/Config/zorv_sim.json through the symbolic link " + w.project.dir() +
                   ", which it did not when the IDE last read or saved it; the IDE does not follow such a link"));
    ASSERT_EQ(w.project.prompter.prompts().size(), 1u);
    EXPECT_TRUE(w.project.prompter.prompts()[0].text.startsWith("The wiring could not be saved: " + path + " now leads"));
    auto untouched = [&] {
      EXPECT_EQ(ReadBytes(moved + "/Config/zorv_sim.json"), kRead);
      if (otherHasConfig) {
        EXPECT_EQ(ReadBytes(other + "/Config/zorv_sim.json"), otherWiring);
      } else {
        EXPECT_FALSE(QFileInfo::exists(other + "/Config"));
      }
    };
    untouched();
    w.form->SaveProjectConfig();  // the project's close: refused as well
    untouched();
  }
}

}  // namespace
