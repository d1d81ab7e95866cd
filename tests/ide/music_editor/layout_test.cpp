// The parts of a music tab and the room they take: the tracker grid keeps
// eight whole rows, the keyboard under it shows only while there is room for
// both unless the user says otherwise, the switches and titles fold the other
// parts away, and the side panel scrolls.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "music_window.h"

namespace {

QToolButton* Switch(MusicWindow& window, const char* name) {
  return window.form->findChild<QToolButton*>(QLatin1String(name));
}

// Layouts that follow a change of size run their rounds.
void Settle() {
  for (int round = 0; round < 3; round++) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// The grid's rows shown whole under its header.
int WholeRows(const TTrackerGridView& grid) { return grid.viewport()->height() / kTrackerRowHeight; }

TEST(MusicEditorLayout, TheKeyboardShowsOnlyWhileTheGridKeepsEightRows) {
  struct Case {
    int height;
    bool keyboard;
  };
  const Case cases[] = {{800, true}, {380, false}};
  for (const Case& size : cases) {
    SCOPED_TRACE(size.height);
    MusicWindow window;
    window.form->resize(1373, size.height);
    TMusicEditorTabData& tab = window.open(window.addTemplate("lead.zms", 2));
    Settle();
    QToolButton* keyboard = Switch(window, "btnKeyboardPanel");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(tab.KeyboardPanel->isVisible(), size.keyboard);
    EXPECT_EQ(keyboard->isChecked(), size.keyboard);
    EXPECT_GE(WholeRows(*tab.TrackerGrid), kTrackerRowsKept);

    // The switch: what the user chose stands, whatever the room, and holds
    // for a song opened later.
    keyboard->click();
    Settle();
    EXPECT_EQ(tab.KeyboardPanel->isVisible(), !size.keyboard);
    window.form->resize(1373, 1180 - size.height);
    Settle();
    EXPECT_EQ(tab.KeyboardPanel->isVisible(), !size.keyboard);
    TMusicEditorTabData& other = window.open(window.addSong("other.zms", nullptr));
    Settle();
    EXPECT_EQ(other.KeyboardPanel->isVisible(), !size.keyboard);
    EXPECT_EQ(keyboard->isChecked(), !size.keyboard);
  }
}

TEST(MusicEditorLayout, SwitchesAndTitlesFoldTheirParts) {
  struct Fold {
    const char* button;
    const char* part;
    bool open;
  };
  const Fold folds[] = {
      {"btnSidePanel", "SidePanel", true},
      {"SongSettingsTitle", "SongSettings", true},
      {"InstrumentsTitle", "InstrumentsPanel", true},
      {"ShortcutsTitle", "ShortcutSummary", false},
  };
  for (const Fold& fold : folds) {
    SCOPED_TRACE(fold.button);
    MusicWindow window;
    window.open(window.addSong("song.zms", nullptr));
    Settle();
    QToolButton* button = Switch(window, fold.button);
    auto* part = window.tab().Sheet->findChild<QWidget*>(QLatin1String(fold.part));
    ASSERT_TRUE(button != nullptr && part != nullptr);
    EXPECT_EQ(part->isVisible(), fold.open);
    const int gridWidth = window.tab().TrackerGrid->width();
    button->click();
    Settle();
    EXPECT_EQ(part->isVisible(), !fold.open);
    if (fold.part == std::string("SidePanel")) {
      EXPECT_GT(window.tab().TrackerGrid->width(), gridWidth);
    }
    button->click();
    Settle();
    EXPECT_EQ(part->isVisible(), fold.open);
  }
}

// The instrument grid in the side panel is as high as its rows; the panel
// scrolls instead, down to the last instrument.
TEST(MusicEditorLayout, TheSidePanelScrollsToTheLastInstrument) {
  MusicWindow window;
  window.form->resize(1373, 500);
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  for (int i = 0; i < 6; i++) window.form->AddInstrument();
  Settle();
  const int rows = static_cast<int>(tab.Tab.Model.Instruments.size());
  ASSERT_EQ(rows, 10);
  TInstrumentGridView& grid = *tab.InstrumentGrid;
  EXPECT_GE(grid.viewport()->height(), rows * grid.rowHeight(0));
  auto* side = tab.Sheet->findChild<QScrollArea*>(QStringLiteral("SidePanel"));
  ASSERT_NE(side, nullptr);
  QScrollBar* scroll = side->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(scroll->maximum());
  Settle();
  const QRect last = grid.visualRect(grid.model()->index(rows - 1, 1));
  EXPECT_EQ(grid.viewport()->visibleRegion().intersected(last), QRegion(last));
}

}  // namespace
