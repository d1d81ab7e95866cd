// Pixel probes of the painted tracker grid and its header, the mouse on row
// numbers and on the M and S buttons, and the window's screenshot.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include "ide/music/views/music_status_bar.h"
#include "music_window.h"

namespace {

// Sets the alpha byte to opaque, so an 0xRRGGBB constant can be compared with a grabbed pixel.
QRgb Rgb(unsigned value) { return static_cast<QRgb>(value) | 0xFF000000u; }

// Each of red, green and blue may differ by up to 14 and alpha is ignored; for example 0x3A5A70 is
// near 0x33526E, with differences of 7, 8 and 2.
bool Near(QRgb colour, unsigned expected) {
  const int tolerance = 14;
  const QRgb want = Rgb(expected);
  return std::abs(qRed(colour) - qRed(want)) <= tolerance && std::abs(qGreen(colour) - qGreen(want)) <= tolerance &&
         std::abs(qBlue(colour) - qBlue(want)) <= tolerance;
}

// Drops alpha and prints six upper-case hex digits, used as the failure message next to a Near
// check.
std::string Hex(QRgb colour) { return QString::asprintf("#%06X", colour & 0xFFFFFF).toStdString(); }

// Holds a snapshot taken at construction, so a later repaint is not seen; each block below builds
// a new picture after the state changes.
class GridPicture {
 public:
  // Grabs the viewport rather than the whole view, so pixel coordinates match the rectangles
  // visualRect returns.
  explicit GridPicture(TTrackerGridView& grid) : grid_(grid), image_(grid.viewport()->grab().toImage()) {}
  QRect cell(int column, int gridRow) const {
    auto& model = *static_cast<TTrackerGridModel*>(grid_.model());
    return grid_.visualRect(model.indexAt(column, gridRow));
  }
  // A pixel of a cell's background, away from its text and lines.
  QRgb background(int column, int gridRow) const {
    const QRect rect = cell(column, gridRow);
    // 3 pixels right and 5 down from the cell's corner falls inside the background, clear of the
    // text and grid lines.
    return image_.pixel(rect.left() + 3, rect.top() + 5);
  }
  QRgb at(int x, int y) const { return image_.pixel(x, y); }

 private:
  TTrackerGridView& grid_;
  QImage image_;
};

TMusicEditorTabData& LongSong(MusicWindow& window) {
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  // Growing to 12 rows pads with empty rows; because the model is changed directly, SyncTab has to
  // push the change to the views.
  tab.Tab.Model.Rows.resize(12, EmptyTrackerRow());
  tab.Tab.StartRow = 11;
  window.form->SyncTab(tab);
  window.select(1, 3, 1, 3);  // the cursor on song row 1
  return tab;
}

// Grid rows run two ahead of song rows: song row 1 under the cursor is grid row 3, start row 11 is
// grid row 13, and play row 5 is painted on grid row 7.
TEST(MusicEditorGridPaint, BeatRowsPlayingRowAndErrorUnderline) {
  MusicWindow window;
  TMusicEditorTabData& tab = LongSong(window);
  {
    GridPicture picture(*tab.TrackerGrid);
    EXPECT_PRED2(Near, picture.background(5, 2), 0x33526E) << Hex(picture.background(5, 2));
    EXPECT_PRED2(Near, picture.background(5, 6), 0x28384A) << Hex(picture.background(5, 6));
    EXPECT_PRED2(Near, picture.background(5, 10), 0x33526E);
    EXPECT_PRED2(Near, picture.background(5, 5), 0x1F2832);
    EXPECT_PRED2(Near, picture.background(5, 3), 0x4A6A88);  // the cursor row
    EXPECT_PRED2(Near, picture.background(5, 13), 0x1E64A0);  // the start row
  }
  // SetPlayRow needs a running player, which Play starts here and the assertion confirms.
  window.form->btnPlayClick();
  ASSERT_TRUE(window.form->PreviewSlot().HasPlayer());
  window.form->PreviewSlot().SetPlayRow(5);
  {
    GridPicture picture(*tab.TrackerGrid);
    const QRect rect = picture.cell(5, 7);
    EXPECT_PRED2(Near, picture.background(5, 7), 0x558822) << Hex(picture.background(5, 7));
    // Lines at the top and bottom edges of the playing row are drawn brighter than its fill.
    EXPECT_PRED2(Near, picture.at(rect.left() + 10, rect.top()), 0xAAFF66);
    EXPECT_PRED2(Near, picture.at(rect.left() + 10, rect.bottom()), 0xAAFF66);
  }
  window.form->btnStopClick();

  // An invalid cell on a selected row keeps its underline.
  window.select(2, 8, 2, 9);
  window.type(2, 9, "999");
  // The wider selection below is made only once two cell errors are recorded.
  ASSERT_EQ(tab.Tab.CellErrors.size(), 2u);
  // Selects grid rows 8 to 9 across columns 1 to 21, so the invalid cell is drawn in a selected
  // row.
  window.select(1, 8, 21, 9);
  GridPicture picture(*tab.TrackerGrid);
  const QRect rect = picture.cell(2, 8);
  // Near the bottom edge the pixel has the error underline colour, while near the top it keeps the
  // selection colour.
  EXPECT_PRED2(Near, picture.at(rect.left() + 4, rect.bottom() - 3), 0xE85F5F)
      << Hex(picture.at(rect.left() + 4, rect.bottom() - 3));
  EXPECT_PRED2(Near, picture.at(rect.left() + 4, rect.top() + 4), 0x385470);
}

TEST(MusicEditorGridPaint, TheActiveGroupsHeaderAndTheMuteButton) {
  MusicWindow window;
  TMusicEditorTabData& tab = LongSong(window);
  window.select(6, 3, 6, 3);  // Tone 1 Inst
  TTrackerHeader* header = tab.TrackerGrid->Header();
  QImage image = header->viewport()->grab().toImage();
  // Two pixels into a section: section 5 belongs to the cursor's group, section 1 to another.
  const int activeX = header->sectionViewportPosition(5) + 2;
  const int otherX = header->sectionViewportPosition(1) + 2;
  EXPECT_PRED2(Near, image.pixel(activeX, 1), 0x5ACC8A) << Hex(image.pixel(activeX, 1));
  EXPECT_PRED2(Near, image.pixel(otherX, 1), 0x3AA063) << Hex(image.pixel(otherX, 1));

  // The second argument picks the button: false gives channel 4's mute, true gives the solo button
  // used below.
  const QRect mute = header->MuteSoloButtonRect(4, false);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mute.center());
  EXPECT_TRUE(tab.Tab.Muted[4]);
  image = header->viewport()->grab().toImage();
  EXPECT_PRED2(Near, image.pixel(mute.left() + 2, mute.top() + 2), 0xC03A3A) << Hex(image.pixel(mute.left() + 2, mute.top() + 2));
  // A second click on the same button clears the mute again.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mute.center());
  EXPECT_FALSE(tab.Tab.Muted[4]);
  const QRect solo = header->MuteSoloButtonRect(2, true);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, solo.center());
  EXPECT_TRUE(tab.Tab.Soloed[2]);
}

// Column 0 holds the row numbers: grid row 5 is song row 3, shift-click on grid row 8 extends to
// song row 6 across all columns up to 21, and a double-click on grid row 9 makes song row 7 the
// start row.
TEST(MusicEditorGridPaint, RowNumberClicksSelectRowsAndSetTheStartRow) {
  MusicWindow window;
  TMusicEditorTabData& tab = LongSong(window);
  TTrackerGridView& grid = *tab.TrackerGrid;
  GridPicture picture(grid);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, picture.cell(0, 5).center());
  EXPECT_EQ(window.form->StatusText(), "Selected row 003 to 003");
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, picture.cell(0, 8).center());
  EXPECT_EQ(window.form->StatusText(), "Selected row 003 to 006");
  EXPECT_EQ(NormalizedRect(tab.Tab.Selection).Top, 5);
  EXPECT_EQ(NormalizedRect(tab.Tab.Selection).Bottom, 8);
  EXPECT_EQ(NormalizedRect(tab.Tab.Selection).Right, 21);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, picture.cell(0, 9).center());
  EXPECT_EQ(tab.Tab.StartRow, 7);
  EXPECT_EQ(window.form->ValidationText(), "► start row 7");
  // A click on a channel cell only moves the cursor.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, picture.cell(3, 4).center());
  EXPECT_EQ(tab.Tab.CursorCol, 3);
  EXPECT_EQ(tab.Tab.CursorRow, 4);
  // Grid row 4 is song row 2; 011 is the last row index of the 12-row song; only the first 34
  // characters of the status are compared.
  EXPECT_EQ(window.form->StatusText().left(34), "Row 002 / 011   |   Tone 0 · Vol  ");
}

// The Chiptune template with one cell error, the cursor in Tone 0, a playing
// row and moving meters.
TEST(MusicEditorScreenshot, ChiptuneTemplate) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Runs only when a folder for the image is given in the environment.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  MusicWindow window;
  window.form->resize(1373, 800);
  TMusicEditorTabData& tab = window.open(window.addTemplate("chiptune.zms", 2));
  window.form->btnPlayClick();
  // Twelve timer ticks 40 ms apart let the preview play a little before the picture is taken.
  for (int tick = 0; tick < 12; tick++) {
    QTest::qWait(40);
    window.form->PreviewTimerTick();
  }
  // The error comes after Play, which refuses a song with errors.
  window.type(3, 5, "300");
  window.select(1, 4, 1, 4);
  window.form->PreviewSlot().SetPlayRow(6);
  tab.TrackerGrid->viewport()->update();
  window.form->PreviewSlot().Levels() = {220, 170, 120, 60, 90};
  tab.Keyboard->SetKeyState(60, true);
  tab.Keyboard->SetKeyState(64, true);
  window.form->SetStatusText(window.form->StatusText());
  QApplication::processEvents();
  // save returns false when the image cannot be written, which fails the test.
  ASSERT_TRUE(window.form->grab().save(QDir(folder).filePath("music_editor.png")));
  window.form->btnStopClick();
}

}  // namespace
