// The one instrument limit of a song (255, ids 0..255, counted by id): the
// song reader, the compiler, a tab's loader and the instruments panel's Add
// and Dup all hold it and name it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_history.h"

namespace instrument_limit_test {
namespace {

// A playable song whose "instruments" holds these entries (JSON texts).
std::string SongWithEntries(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
  return R"({"version":1,"format":"tracker","loop":false,"instruments":[)" + list + R"(],"rows":[{}]})";
}

std::string Tone(const std::string& id) { return R"({"id":)" + id + R"(,"type":"tone"})"; }

// Tone entries with the ids first..last.
std::vector<std::string> Tones(int first, int last) {
  std::vector<std::string> entries;
  for (int id = first; id <= last; id++) entries.push_back(Tone(std::to_string(id)));
  return entries;
}

std::vector<std::string> With(std::vector<std::string> entries, const std::string& more) {
  entries.push_back(more);
  return entries;
}

TEST(InstrumentLimitTest, TheLimitIsOneTextThatNamesIt) {
  EXPECT_EQ(kMaxSongInstruments, 255);
  EXPECT_EQ(TooManyInstrumentsText(), "music file has more than 255 instruments");
  EXPECT_EQ(InstrumentLimitText(), "A song holds at most 255 instruments");
}

// Every reader of song text answers alike: the song reader, the compiler and
// a tab's loader take a song within the limit and refuse one past it with
// the one text.
TEST(InstrumentLimitTest, ReaderCompilerAndTabLoaderAgree) {
  const struct {
    const char* name;
    std::vector<std::string> entries;
    bool fits;
  } cases[] = {
      {"ids 0..254", Tones(0, 254), true},
      {"ids 1..255 (the highest id kept)", Tones(1, 255), true},
      {"ids 0..255", Tones(0, 255), false},
      {"256 entries, id 7 twice", With(Tones(0, 254), Tone("7")), true},
      {"id 7 as a number and as text", With(Tones(0, 254), Tone("\" 7 \"")), true},
      {"an entry without an id counts on its own", With(Tones(0, 254), R"({"type":"tone"})"), false},
      {"an entry that is no object counts on its own", With(Tones(0, 254), "5"), false},
      {"a repeated member keeps its last value", With(Tones(0, 254), R"({"id":300,"id":9,"type":"tone"})"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string song = SongWithEntries(c.entries);
    MusicJson document;
    std::string error;
    EXPECT_EQ(ReadSongJson(song, document, error), c.fits);
    const MusicCompileResult compiled = CompileMusicJson(song);
    EXPECT_EQ(compiled.ok, c.fits) << compiled.error;
    TMusicTabModel model;
    std::string loadError;
    EXPECT_EQ(ApplySongText(model, song, loadError), c.fits) << loadError;
    if (c.fits) continue;
    EXPECT_EQ(error, TooManyInstrumentsText());
    EXPECT_EQ(compiled.error, TooManyInstrumentsText());
    EXPECT_EQ(loadError, TooManyInstrumentsText());
  }
}

TTrackerTab TabWithInstruments(int count) {
  TTrackerTab tab;
  TInstrumentRowTexts row = StarterInstrumentRows().front();
  for (int id = 0; id < count; id++) {
    row[icId] = std::to_string(id);
    tab.Model.Instruments.push_back(row);
  }
  tab.Model.Rows.assign(2, EmptyTrackerRow());
  ResetHistory(tab);
  return tab;
}

// Add and Dup stop at the limit, and the song they leave compiles.
TEST(InstrumentLimitTest, AddAndDuplicateStopAtTheLimit) {
  TTrackerTab tab = TabWithInstruments(254);
  TInstrumentCommandResult added = AddInstrument(tab);
  EXPECT_EQ(added.Status, "Added instrument 254");
  EXPECT_EQ(SongInstrumentCount(tab.Model), 255);
  tab.Modified = false;

  const TInstrumentCommandResult refusedAdd = AddInstrument(tab);
  EXPECT_EQ(refusedAdd.Status, InstrumentLimitText());
  EXPECT_FALSE(refusedAdd.Changed);
  const TInstrumentCommandResult refusedDuplicate = DuplicateInstrument(tab, kInstrumentHeaderRows);
  EXPECT_EQ(refusedDuplicate.Status, InstrumentLimitText());
  EXPECT_FALSE(refusedDuplicate.Changed);
  EXPECT_EQ(tab.Model.Instruments.size(), 255u);
  EXPECT_FALSE(tab.Modified);

  const MusicCompileResult compiled = CompileMusicJson(BuildSongJson(tab.Model));
  EXPECT_TRUE(compiled.ok) << compiled.error;
}

// Rows count as the saved song counts them: a repeated id once, a row with a
// blank Id (not saved) not at all, a row whose Id is no id on its own.
TEST(InstrumentLimitTest, RowsCountAsTheSavedSongDoes) {
  TTrackerTab tab = TabWithInstruments(254);
  tab.Model.Instruments.push_back(tab.Model.Instruments[3]);
  tab.Model.Instruments.back()[icId] = " ";
  EXPECT_EQ(SongInstrumentCount(tab.Model), 254);
  tab.Model.Instruments.back()[icId] = "3";
  EXPECT_EQ(SongInstrumentCount(tab.Model), 254);
  EXPECT_EQ(AddInstrument(tab).Status, "Added instrument 254");
  tab.Model.Instruments.back()[icId] = "x";
  EXPECT_EQ(SongInstrumentCount(tab.Model), 255);
  EXPECT_EQ(AddInstrument(tab).Status, InstrumentLimitText());
}

// Past id 255 the next id is the lowest free one, so Add never makes an id
// the song cannot hold.
TEST(InstrumentLimitTest, TheNextIdStaysWithinTheIds) {
  TTrackerTab tab = TabWithInstruments(3);
  tab.Model.Instruments[1][icId] = "255";
  EXPECT_EQ(NextInstrumentId(tab.Model), 1);
  EXPECT_EQ(AddInstrument(tab).Status, "Added instrument 1");
  EXPECT_EQ(NextInstrumentId(tab.Model), 3);
  tab.Model.Instruments[0][icId] = "1000";
  EXPECT_EQ(NextInstrumentId(tab.Model), 0);
}

}  // namespace
}  // namespace instrument_limit_test
