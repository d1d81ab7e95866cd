// The instruments panel's Del through the prompter: what is asked, what is
// told, and what is deleted after each answer.
#include "ide/music/editor_core/instrument_panel.h"

#include <gtest/gtest.h>

#include "ide/music/core/tracker/tab_files.h"
#include "ide/shell/core/prompter.h"

namespace {

using Kind = ScriptedPrompter::Kind;

// Fixture: each test starts from the default song, loaded through `FinishTabLoad`. The scripted
// prompter is handed to a `ScopedPrompter` that lives as long as the fixture.
class InstrumentPanelTest : public ::testing::Test {
 protected:
  InstrumentPanelTest() {
    FillDefaultSong(tab);
    FinishTabLoad(tab, false);
  }

  ScriptedPrompter prompter;
  // Declared after `prompter`, so it is constructed after the prompter it points to and destroyed
  // before it.
  ScopedPrompter scope{&prompter};
  TTrackerTab tab;
};

TEST_F(InstrumentPanelTest, DeleteAsksOnlyForAnInstrumentTheCellsUse) {
  // The starter song plays instrument 0 and 1; 2 and 3 are unused.
  struct Case {
    const char* what;
    int gridRow;
    const char* answer;  // queued before the command; "" for none
    bool deleted;
    const char* status;
    std::optional<Kind> asked;
  };
  // Grid row 3 is reported as instrument 2 and grid row 1 as instrument 0. Only the used
  // instrument 0 brings up a confirm; the unused 2 is deleted without one.
  const std::vector<Case> cases = {
      {"unused", 3, "", true, "Deleted instrument 2", std::nullopt},
      {"used, No", 1, "no", false, "", Kind::Confirm},
      {"used, Yes", 1, "yes", true, "Deleted instrument 0", Kind::Confirm},
  };
  for (const Case& c : cases) {
    // Drops the prompts of the previous case and any answer it left, so the prompt count below
    // covers this case alone.
    prompter.clear();
    if (std::string(c.answer) == "yes") prompter.answerYes();
    if (std::string(c.answer) == "no") prompter.answerNo();
    const size_t before = tab.Model.Instruments.size();
    const TInstrumentCommandResult result = DeleteInstrumentAsking(tab, c.gridRow);
    EXPECT_EQ(result.Changed, c.deleted) << c.what;
    EXPECT_EQ(tab.Model.Instruments.size(), before - (c.deleted ? 1 : 0)) << c.what;
    EXPECT_EQ(result.Status, c.status) << c.what;
    // ASSERT rather than EXPECT, so `prompts()[0]` is never read when no prompt was recorded.
    ASSERT_EQ(prompter.prompts().size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked) {
      EXPECT_EQ(prompter.prompts()[0].kind, *c.asked);
      EXPECT_EQ(prompter.prompts()[0].caption, "Delete instrument");
      EXPECT_TRUE(prompter.prompts()[0].text.startsWith("\"Pulse\" (id 0) is used in")) << c.what;
    }
  }
  // Each queued yes or no was consumed by its own confirm, and the unused case queued none.
  EXPECT_EQ(prompter.unansweredCount(), 0);
}

TEST_F(InstrumentPanelTest, NoSelectionAndTheLastInstrumentDeleteNothing) {
  // No row, grid row 0 and grid row 9 all name no instrument of the default song. They are refused
  // with a status line and no prompt.
  for (std::optional<int> row : {std::optional<int>(), std::optional<int>(0), std::optional<int>(9)}) {
    const TInstrumentCommandResult result = DeleteInstrumentAsking(tab, row);
    EXPECT_FALSE(result.Changed);
    EXPECT_EQ(result.Status, "Select an instrument to delete");
  }
  EXPECT_TRUE(prompter.prompts().empty());

  // Only instrument 0 is left, at grid row 1. Deleting it is refused with an information message
  // and an empty status.
  tab.Model.Instruments.resize(1);
  const TInstrumentCommandResult result = DeleteInstrumentAsking(tab, 1);
  EXPECT_FALSE(result.Changed);
  EXPECT_TRUE(result.Status.empty());
  EXPECT_EQ(tab.Model.Instruments.size(), 1u);
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].kind, Kind::Message);
  EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Information);
  EXPECT_EQ(prompter.prompts()[0].caption, "Instruments");
  EXPECT_EQ(prompter.prompts()[0].text, "A song must keep at least one instrument.");
}

}  // namespace
