// Loading, saving and validating a tab's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temp folder named from the process id and the test name, so separate test
// runs do not share files; SetUp wipes any leftover before creating it and TearDown deletes it.
class TabFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zorv_tab_files_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Write stores the text byte for byte, in binary mode with no newline translation, and returns
  // the path for the loader; Read returns a file's bytes the same way.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

// A path that does not exist is no failure and gives no warning: the tab gets the default song of
// 4 rows and 4 instruments with C-4 in the first note cell, stays unmodified and holds one undo
// snapshot.
TEST_F(TabFilesTest, MissingFileGivesTheDefaultSongQuietly) {
  TTrackerTab tab;
  TTabLoadResult result = LoadTrackerTab(tab, (folder_ / "none.zms").string());
  EXPECT_FALSE(result.Failed);
  EXPECT_EQ(result.Warning, "");
  EXPECT_EQ(tab.SongRowCount(), 4);
  EXPECT_EQ(tab.Model.Instruments.size(), 4u);
  EXPECT_EQ(tab.Model.TrackerCell(1, 2), "C-4");
  EXPECT_FALSE(tab.Modified);
  EXPECT_FALSE(tab.LoadFailed);
  EXPECT_EQ(tab.UndoStack.size(), 1u);
}

// The saved file must equal BuildSongJson plus CR LF, the returned size must be its byte count,
// and the save must create the missing sub folder and clear Modified.
TEST_F(TabFilesTest, TemplateLoadsUnmodifiedAndSavesExactly) {
  const std::string path = Write("song.zms", MusicTemplateJson(1));
  TTrackerTab tab;
  ASSERT_FALSE(LoadTrackerTab(tab, path).Failed);
  EXPECT_FALSE(tab.Modified);
  EXPECT_TRUE(tab.CellErrors.empty());
  WriteCellEdit(tab, 3, 2, "100");
  EXPECT_TRUE(tab.Modified);
  std::string error;
  const std::string target = (folder_ / "sub" / "out.zms").string();
  auto size = SaveTrackerTab(tab, target, error);
  ASSERT_TRUE(size) << error;
  EXPECT_EQ(Read(target), BuildSongJson(tab.Model) + "\r\n");
  EXPECT_EQ(*size, Read(target).size());
  EXPECT_FALSE(tab.Modified);
}

// Each unloadable text leaves the default song, sets LoadFailed but not Modified, and gives a
// warning whose first line is the error and which carries the replace-the-file sentence.
TEST_F(TabFilesTest, FilesThatDoNotLoadWarnAndAreMarked) {
  struct TCase {
    const char* Text;
    const char* Error;
  };
  const TCase cases[] = {
      {"[1, 2]", "music file root must be a JSON object"},
      {"{\"format\": \" tracker\"}", "music file format must be \"tracker\""},
      {"{\"rows\": []}", "music file format must be \"tracker\""},
      {"{\"format\": \"tracker\"", ""},  // the parser's own text
  };
  for (const TCase& test : cases) {
    TTrackerTab tab;
    TTabLoadResult result = LoadTrackerTab(tab, Write("bad.zms", test.Text));
    EXPECT_TRUE(result.Failed) << test.Text;
    EXPECT_TRUE(tab.LoadFailed) << test.Text;
    EXPECT_FALSE(tab.Modified) << test.Text;
    // An empty Error marks the unterminated JSON, whose first line is the parser's own message and
    // is not compared.
    if (*test.Error) {
      EXPECT_EQ(result.Warning.substr(0, result.Warning.find('\r')), test.Error);
    }
    EXPECT_NE(result.Warning.find("\r\nA new tracker view was created; save only if you want to replace the file."),
              std::string::npos);
    EXPECT_EQ(tab.SongRowCount(), 4) << test.Text;  // the default song
  }
  TTrackerTab tab;
  // The format check ignores case, as TRACKER loads, but not spaces, as " tracker" fails above.
  EXPECT_FALSE(LoadTrackerTab(tab, Write("upper.zms", "{\"format\": \"TRACKER\"}")).Failed);
  EXPECT_TRUE(LoadTrackerTab(tab, folder_.string()).Failed);  // a folder is no regular file
}

TEST_F(TabFilesTest, SongsPastTheRowLimitAreRefused) {
  std::string text = "{\"format\":\"tracker\",\"rows\":[";
  // The loop writes kMaxSongRows + 1 empty rows, one past the limit the message names.
  for (int row = 0; row <= kMaxSongRows; row++) text += row ? ",{}" : "{}";
  text += "]}";
  TTrackerTab tab;
  TTabLoadResult result = LoadTrackerTab(tab, Write("long.zms", text));
  EXPECT_TRUE(result.Failed);
  EXPECT_EQ(result.Warning.substr(0, result.Warning.find('\r')), "music file has more than 65536 rows");
  EXPECT_EQ(tab.SongRowCount(), 4);
}

TEST_F(TabFilesTest, ValidateInMemory) {
  TTrackerTab tab;
  LoadTrackerTab(tab, (folder_ / "none.zms").string());
  TValidateOutcome outcome = ValidateSong(tab);
  ASSERT_TRUE(outcome.Ok) << outcome.DialogText;
  // Validation compiles in memory; both texts carry the byte count that CompileMusicJson gives for
  // the built song.
  const int size = static_cast<int>(CompileMusicJson(BuildSongJson(tab.Model)).bytes.size());
  EXPECT_EQ(outcome.ValidationText, "valid - " + std::to_string(size) + " bytes");
  EXPECT_EQ(outcome.StatusText, "Music is valid. Preview compiled: " + std::to_string(size) + " bytes");

  // Instrument 300 breaks a cell rule, so validation reports the error count and sets no
  // validation text.
  tab.Model.TrackerCell(2, 3) = "300";
  outcome = ValidateSong(tab);
  EXPECT_FALSE(outcome.Ok);
  EXPECT_EQ(outcome.DialogText, "1 cell error(s). See red underlined cells.");
  EXPECT_EQ(outcome.ValidationText, "");

  tab.Model.TrackerCell(2, 3) = "";
  // Instrument 40 passes the cell rule of 0..255, so only the compiler refuses it; validating
  // neither marks the tab nor writes any file.
  tab.Model.TrackerCell(2, 2) = "40";  // an instrument the song does not have
  outcome = ValidateSong(tab);
  EXPECT_FALSE(outcome.Ok);
  EXPECT_EQ(outcome.ValidationText, "● compile failed");
  EXPECT_FALSE(outcome.DialogText.empty());
  EXPECT_FALSE(tab.Modified);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST(TabTextsTest, Questions) {
  EXPECT_EQ(CloseQuestionText("song"), "There are unsaved changes in \"song\". Save before closing?");
  EXPECT_NE(ReplaceUnreadableQuestionText("a.zms").find("\"a.zms\""), std::string::npos);
  EXPECT_NE(UnreadableNotSavedText("a.zms").find("\"a.zms\""), std::string::npos);
}

// A MIDI import's song in an open tab: not marked, the cursor home, never
// without a row.
TEST(ApplySongToTabTest, ReplacesTheSongWithoutMarkingTheTab) {
  TTrackerTab tab;
  FillDefaultSong(tab);
  FinishTabLoad(tab, false);
  SetCursor(tab, 5, 4);
  const size_t steps = tab.UndoStack.size();
  // An empty rows list still leaves one song row; the cursor goes to column 1, grid row 2, the
  // first note cell, and the undo stack keeps its size.
  ApplySongToTab(tab, MusicJson::parse(R"({"tickMs":40,"rowTicks":6,"rows":[]})"));
  EXPECT_EQ(tab.SongRowCount(), 1);
  EXPECT_EQ(tab.Model.TempoMs(), 40);
  EXPECT_EQ(tab.Model.RowTicks(), 6);
  EXPECT_EQ(tab.CursorCol, 1);
  EXPECT_EQ(tab.CursorRow, 2);
  EXPECT_FALSE(tab.Modified);
  EXPECT_FALSE(tab.Updating);
  EXPECT_EQ(tab.UndoStack.size(), steps);

  ApplySongToTab(tab, MusicJson::parse(MusicTemplateJson(2)));
  EXPECT_EQ(tab.SongRowCount(), 10);
  EXPECT_FALSE(tab.Modified);
}

}  // namespace
