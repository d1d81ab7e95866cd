// Every file the ESP32 tools write, delete or have an external program read
// or write in a project on their own, by every writer, run as a user runs it
// (zorv-esp32 with the fake tools): never through a link that leads out of
// the project, whether the link is the file, its folder, Build above it, or
// a folder that another member of a shared project folder swaps for a link
// while a tool works in it. What the links lead to (another user's folder,
// with files of its own) keeps its files, modes and content, and no tool
// reads a file from there. The owner-only files (littlefs.bin among them)
// have their own table of links: owner_only_files_test.cpp.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <string>
#include <vector>

#include "board_project.h"
#include "ide/support/qt_text.h"

namespace project_links_test {

using board_project::BoardProject;
using board_project::Command;
using board_project::Listing;

// What a link as the file comes to.
enum class AsLink { Replaced, Removed, Refused };

struct LinkedFile {
  const char* name;
  AsLink asLink;
};

// What the swapped run made of the folder moved aside (its real path).
using SwapCheck = void (*)(const BoardProject& links, const QString& moved);

struct Writer {
  const char* name;
  Command command;
  const char* folder;  // below the project
  std::vector<LinkedFile> files;
  const char* swapper;  // the fake that works in the folder, and swaps it for a link when it starts
  SwapCheck swapped;
};

// The generator read the table just written and wrote its own beside it.
void PartitionsSwapped(const BoardProject& links, const QString& moved) {
  const std::vector<FakeToolRead> read = links.generator().FilesRead();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Text(read[0].path), Text(moved + "/partitions.csv"));
  EXPECT_EQ(read[0].bytes, ReadBytes(moved + "/partitions.csv"));
  EXPECT_EQ(ReadBytes(moved + "/partitions.bin"), "binary partition table\n");
}

// The image landed in the folder that was checked, owner-only.
void ImageSwapped(const BoardProject&, const QString& moved) {
  EXPECT_EQ(ReadBytes(moved + "/littlefs.bin"), "main.zxr 11\n");
  EXPECT_EQ(ModeOf(moved + "/littlefs.bin"), 0600u);
}

// Packed from the project's Build/Flash, its debug file deleted first.
void FlashSwapped(const BoardProject& links, const QString&) {
  EXPECT_EQ(ReadBytes(GetLittleFSImagePath(links.project())), "main.zxr 11\n");
}

// esptool sent the files just built.
void UploadSwapped(const BoardProject& links, const QString& moved) {
  const std::vector<FakeToolRead> read = links.esptool().FilesRead();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Text(read[0].path), Text(moved + "/partitions.bin"));
  EXPECT_EQ(read[0].bytes, "binary partition table\n");
  EXPECT_EQ(Text(read[1].path), Text(moved + "/littlefs.bin"));
  const qint64 bootCfg = QFileInfo(links.flash() + "/boot.cfg").size();
  EXPECT_EQ(read[1].bytes, "boot.cfg " + QByteArray::number(bootCfg) + "\nmain.zxr 11\n");
}

const Writer kWriters[] = {
    {"partitions.csv, then partitions.bin from it by the partition generator (zorv-esp32 partitions)",
     Command::Partitions, "Build/Deploy",
     {{"partitions.csv", AsLink::Replaced}, {"partitions.bin", AsLink::Replaced}}, "gen_esp32part",
     PartitionsSwapped},
    {"littlefs.bin, written by the image builder (zorv-esp32 image)", Command::Image, "Build/Deploy",
     {{"littlefs.bin", AsLink::Refused}}, "mklittlefs", ImageSwapped},
    {"the .zxd files deleted from Build/Flash, then packed by the image builder (zorv-esp32 image)", Command::Image,
     "Build/Flash", {{"main.zxd", AsLink::Removed}}, "mklittlefs", FlashSwapped},
    {"partitions.bin and littlefs.bin, sent by esptool (zorv-esp32 upload)", Command::Upload, "Build/Deploy",
     {{"partitions.bin", AsLink::Replaced}}, "python3", UploadSwapped},
};

std::string RowText(const Writer& writer, const QString& what) { return std::string(writer.name) + ", " + Text(what); }

TEST(ProjectLinks, ALinkAsTheFileIsNeverFollowed) {
  for (const Writer& writer : kWriters) {
    for (const LinkedFile& linked : writer.files) {
      const QString relative = QString(writer.folder) + "/" + linked.name;
      const std::string row = RowText(writer, relative + " a link");
      SCOPED_TRACE(row);
      BoardProject links;
      ASSERT_TRUE(links.Ready()) << "socat made no pseudo-terminal";
      const QString file = links.project() + "/" + relative;
      links.LinkFileOutside(relative);
      const auto before = Snapshot(links.outside());
      const ToolRun run = links.Run(writer.command);
      const QString output = run.out + run.err;
      switch (linked.asLink) {
        case AsLink::Replaced:
          EXPECT_EQ(run.exitCode, 0) << Text(output);
          EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink()) << Text(output);
          break;
        case AsLink::Removed:
          EXPECT_EQ(run.exitCode, 0) << Text(output);
          EXPECT_FALSE(QFileInfo(file).exists() || QFileInfo(file).isSymLink());
          break;
        case AsLink::Refused:
          EXPECT_EQ(run.exitCode, 1) << Text(output);
          EXPECT_TRUE(output.contains(file + " is a symbolic link")) << Text(output);
          break;
      }
      links.ExpectOutsideUntouched(before, row);
    }
  }
}

TEST(ProjectLinks, ALinkAsTheFolderOrAsBuildIsRefusedBeforeAToolWorksThere) {
  for (const Writer& writer : kWriters) {
    for (const QString& folder : {QString(writer.folder), QStringLiteral("Build")}) {
      const std::string row = RowText(writer, folder + " a link");
      SCOPED_TRACE(row);
      BoardProject links;
      ASSERT_TRUE(links.Ready()) << "socat made no pseudo-terminal";
      links.LinkFolderOutside(folder);
      const auto before = Snapshot(links.outside());
      const ToolRun run = links.Run(writer.command);
      EXPECT_EQ(run.exitCode, 1) << Text(run.out) << Text(run.err);
      EXPECT_TRUE(run.out.contains(links.project() + "/" + folder + " is a symbolic link (refused")) << Text(run.out);
      EXPECT_EQ(links.WorkCalls(writer.swapper), 0u);
      links.ExpectOutsideUntouched(before, row);
    }
  }
}

// What the image packs is the project's own: a link anywhere in Build/Flash
// (to a file of the user's, or a folder) stops the image before the builder
// runs.
TEST(ProjectLinks, ALinkInsideBuildFlashKeepsTheImageFromBeingBuilt) {
  for (const QString& link : {QStringLiteral("key.pem"), QStringLiteral("data/deep/key.pem"), QStringLiteral("data/all")}) {
    SCOPED_TRACE(Text(link));
    BoardProject links;
    ASSERT_TRUE(links.Ready()) << "socat made no pseudo-terminal";
    const QString path = links.flash() + "/" + link;
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::link(link.endsWith("all") ? links.outside() : links.outside() + "/outside.zxr", path));
    const auto before = Snapshot(links.outside());
    const ToolRun run = links.Run(Command::Image);
    EXPECT_EQ(run.exitCode, 1) << Text(run.out) << Text(run.err);
    EXPECT_TRUE(run.out.contains(path + " is a symbolic link (refused)")) << Text(run.out);
    EXPECT_EQ(links.WorkCalls("mklittlefs"), 0u);
    EXPECT_FALSE(QFileInfo::exists(GetLittleFSImagePath(links.project())));
    links.ExpectOutsideUntouched(before, Text(link));
  }
}

// The tool works in the folder that was checked, through the descriptor
// zorv-esp32 holds: what it writes lands there (moved aside by the swap, still
// in the project), what it reads or packs comes from there. The same when
// the tool is a wrapper and the fake that swaps and works is its child.
TEST(ProjectLinks, AFolderSwappedForALinkWhileAToolWorksInItIsNotFollowed) {
  for (const WrapperRow& wrapper : kWrappers) {
    for (const Writer& writer : kWriters) {
      const std::string row =
          RowText(writer, QString(writer.folder) + " swapped by " + writer.swapper + ", " + wrapper.name);
      SCOPED_TRACE(row);
      // A row that fails stops there, not the rows after it.
      [&] {
        BoardProject links(wrapper.wrapper);
        ASSERT_TRUE(links.Ready()) << "socat made no pseudo-terminal";
        links.UseScenarios(writer.swapper, writer.folder);
        const auto before = Snapshot(links.outside());
        const ToolRun run = links.Run(writer.command);
        EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
        ASSERT_EQ(links.WorkCalls(writer.swapper), 1u) << Text(run.out);
        ASSERT_TRUE(QFileInfo(links.project() + "/" + writer.folder).isSymLink()) << "the fake swapped nothing";
        links.ExpectOutsideUntouched(before, row);
        writer.swapped(links, QFileInfo(links.project() + "/" + writer.folder + ".old").canonicalFilePath());
      }();
    }
  }
}

// The project folder itself swapped for a link to another user's project
// between two steps of one run: every step after the swap still works in
// the project that the run started with (moved aside by the swap), through
// the one descriptor zorv-esp32 holds, and the other project keeps its files.
struct ProjectSwap {
  const char* name;
  Command command;
  const char* swapper;  // the fake that swaps the project when it runs
  const char* key;      // in its run for this scenario key
  bool image;           // the run builds littlefs.bin
  QStringList sent;     // the files of Build/Deploy esptool writes to the board
};

const ProjectSwap kProjectSwaps[] = {
    {"zorv-esp32 image, swapped between the partition step and the image step", Command::Image, "gen_esp32part",
     "default", true, {}},
    {"zorv-esp32 upload, swapped between the partition step and the image step", Command::Upload, "gen_esp32part",
     "default", true, {"partitions.bin", "littlefs.bin"}},
    {"zorv-esp32 upload, swapped between the image step and the flashing step", Command::Upload, "mklittlefs",
     "default", true, {"partitions.bin", "littlefs.bin"}},
    {"zorv-esp32 firmware, swapped between the partition step and the flashing step", Command::Firmware,
     "gen_esp32part", "default", false, {"partitions.bin"}},
    {"zorv-esp32 storage, swapped between boot.cfg and the partition table", Command::Storage, "python3", "flash_id",
     false, {}},
};

TEST(ProjectLinks, TheProjectSwappedForALinkBetweenStepsIsNotFollowed) {
  for (const ProjectSwap& swap : kProjectSwaps) {
    SCOPED_TRACE(swap.name);
    [&] {
      BoardProject links;
      ASSERT_TRUE(links.Ready()) << "socat made no pseudo-terminal";
      const FakeTool& swapper = QString(swap.swapper) == "python3"    ? links.esptool()
                                : QString(swap.swapper) == "mklittlefs" ? links.mklittlefs()
                                                                        : links.generator();
      links.SwapProjectIn(swapper, swap.key);
      const auto before = Snapshot(links.anotherProject());
      const ToolRun run = links.Run(swap.command);
      EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
      ASSERT_TRUE(QFileInfo(links.project()).isSymLink()) << "the fake swapped nothing";
      links.ExpectUntouched(links.anotherProject(), before, swap.name);
      const QString moved = QFileInfo(links.project() + ".old").canonicalFilePath();
      ASSERT_FALSE(moved.isEmpty());
      const QString deploy = moved + "/Build/Deploy";
      EXPECT_TRUE(QFileInfo(deploy + "/partitions.csv").isFile());
      if (swap.command == Command::Storage) {
        // boot.cfg, main.zxr and main.zxd of the project, a block each.
        EXPECT_TRUE(run.out.endsWith("OK. Used Space: 12 KB / Total: 1472 KB (1%)\n")) << Text(run.out);
      }
      if (swap.image) {
        const std::vector<FakeToolCall> packed = links.mklittlefs().Calls();
        ASSERT_EQ(packed.size(), 1u);
        if (&swapper != &links.mklittlefs()) {  // swapped before the image builder started
          EXPECT_EQ(packed[0].Seen().mid(0, 2), QStringList({"-c", "fd:" + moved + "/Build/Flash"}));
          EXPECT_EQ(packed[0].Seen().last(), "fd:" + deploy + "/littlefs.bin");
        }
        EXPECT_EQ(ReadBytes(deploy + "/littlefs.bin"), Listing(moved + "/Build/Flash"));
        EXPECT_TRUE(ReadBytes(deploy + "/littlefs.bin").contains("main.zxr 11\n"));
      }
      // esptool reads the VM package's files too, where there are any.
      QStringList sent;
      for (const FakeToolRead& read : links.esptool().FilesRead()) {
        if (!read.path.startsWith(deploy + "/")) continue;
        sent << QFileInfo(read.path).fileName();
        EXPECT_EQ(read.bytes, ReadBytes(read.path)) << Text(read.path);
      }
      EXPECT_EQ(sent, swap.sent);
    }();
  }
}

}  // namespace project_links_test
