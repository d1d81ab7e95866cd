// The partition generator, the image builder and esptool's interpreter as a
// program installed under another name often is: a small wrapper that starts
// the real program as its child. A Python wrapper (subprocess.run closes
// every descriptor it was given before it starts the program) and a shell
// wrapper give the same table, image and upload as the program itself: the
// project's files are named by a path that every process of the run can
// open, through the folders zorv-esp32 checked and holds.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <string>
#include <vector>

#include "board_project.h"
#include "ide/esp32/core/board_flashing.h"
#include "ide/esp32/core/partition_csv.h"
#include "ide/support/qt_text.h"

namespace tool_wrappers_test {

using board_project::BoardProject;
using board_project::Command;
using board_project::Listing;

struct CommandRow {
  const char* name;
  Command command;
  bool image;   // builds littlefs.bin
  bool upload;  // and sends it
};

const CommandRow kCommands[] = {
    {"zorv-esp32 partitions", Command::Partitions, false, false},
    {"zorv-esp32 image", Command::Image, true, false},
    {"zorv-esp32 upload", Command::Upload, true, true},
};

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// The generator read the project's partitions.csv and wrote partitions.bin
// beside it.
void ExpectTable(const BoardProject& board) {
  const QString deploy = Canonical(GetBuildDeployFolder(board.project()));
  const std::vector<FakeToolCall> calls = board.generator().Calls();
  ASSERT_EQ(calls.size(), 1u);
  // Through the descriptor of zorv-esp32, named by its pid: the same path
  // for every process of the run.
  const QRegularExpression held("^/proc/[0-9]+/fd/[0-9]+/partitions\\.csv$");
  ASSERT_EQ(calls[0].arguments.size(), 2);
  EXPECT_TRUE(held.match(calls[0].arguments[0]).hasMatch()) << Text(calls[0].arguments[0]);
  EXPECT_EQ(calls[0].Seen(), QStringList({"fd:" + deploy + "/partitions.csv", "fd:" + deploy + "/partitions.bin"}));
  const std::vector<FakeToolRead> read = board.generator().FilesRead();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Text(read[0].path), Text(deploy + "/partitions.csv"));
  EXPECT_EQ(read[0].bytes, ReadBytes(GetPartitionsCsvPath(board.project())));
  EXPECT_EQ(ReadBytes(GetPartitionsBinPath(board.project())), "binary partition table\n");
}

// The image builder packed the project's Build/Flash into littlefs.bin,
// created owner-only.
void ExpectImage(const BoardProject& board) {
  const QString deploy = Canonical(GetBuildDeployFolder(board.project()));
  const std::vector<FakeToolCall> calls = board.mklittlefs().Calls();
  ASSERT_EQ(calls.size(), 1u);
  const int64_t size = GetPartitionSizeFromCSV(GetPartitionsCsvPath(board.project()));
  EXPECT_EQ(calls[0].Seen(), QStringList({"-c", "fd:" + Canonical(board.flash()), "-b", "4096", "-p", "256", "-s",
                                          QString::number(size), "fd:" + deploy + "/littlefs.bin"}));
  const QByteArray image = ReadBytes(GetLittleFSImagePath(board.project()));
  EXPECT_EQ(image, Listing(board.flash()));
  EXPECT_TRUE(image.contains("main.zxr 11\n")) << image.toStdString();
  const auto created = board.mklittlefs().CreatedFiles();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(Text(created[0].first), Text(deploy + "/littlefs.bin"));
  EXPECT_EQ(Text(created[0].second), "600");
}

// esptool sent the project's partitions.bin and littlefs.bin, as built.
void ExpectUpload(const BoardProject& board) {
  const QString deploy = Canonical(GetBuildDeployFolder(board.project()));
  std::vector<FakeToolCall> writes;
  for (const FakeToolCall& call : board.esptool().Calls()) {
    if (call.arguments.contains("write-flash")) writes.push_back(call);
  }
  ASSERT_EQ(writes.size(), 1u);
  const int64_t offset = GetPartitionOffsetFromCSV(GetPartitionsCsvPath(board.project()), "storage");
  EXPECT_EQ(writes[0].Seen(),
            QStringList({"-u", "-m", "esptool", "--chip", "esp32", "--port", board.port(), "--baud", "115200",
                         "--before", "default-reset", "--after", "hard-reset", "write-flash", "-z", "--flash-mode",
                         "dio", "--flash-freq", "40m", "--flash-size", "detect", "0x8000",
                         "fd:" + deploy + "/partitions.bin", FlashAddressText(offset),
                         "fd:" + deploy + "/littlefs.bin"}));
  const std::vector<FakeToolRead> read = board.esptool().FilesRead();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Text(read[0].path), Text(deploy + "/partitions.bin"));
  EXPECT_EQ(read[0].bytes, ReadBytes(GetPartitionsBinPath(board.project())));
  EXPECT_EQ(Text(read[1].path), Text(deploy + "/littlefs.bin"));
  EXPECT_EQ(read[1].bytes, ReadBytes(GetLittleFSImagePath(board.project())));
}

TEST(ToolWrappers, AWrapperGivesTheSameTableImageAndUploadAsTheProgram) {
  for (const WrapperRow& wrapper : kWrappers) {
    for (const CommandRow& command : kCommands) {
      const std::string row = std::string(command.name) + " through " + wrapper.name;
      SCOPED_TRACE(row);
      BoardProject board(wrapper.wrapper);
      ASSERT_TRUE(board.Ready()) << "socat made no pseudo-terminal";
      const ToolRun run = board.Run(command.command);
      EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
      ExpectTable(board);
      if (command.image) ExpectImage(board);
      if (command.upload) ExpectUpload(board);
      if (!command.image) {
        EXPECT_TRUE(board.mklittlefs().Calls().empty());
      }
      if (!command.upload) {
        EXPECT_TRUE(board.esptool().Calls().empty());
      }
    }
  }
}

}  // namespace tool_wrappers_test
