// One compiler run against a scripted stand-in: events reach the handlers in
// order, and every run ends with exactly one completion, whatever the
// compiler does.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ide/shell/core/build/compiler_comm.h"

namespace {

// A Python script that acts out the JSON step list it is handed as its input file.
const QString kFakeCompiler = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/run/fake_compiler.py");

// Keeps the completion arguments the tests check; the warning count and debug file are ignored.
struct Completion {
  bool success;
  int errors;
  qint64 duration;
  QString output;
};

class CompilerCommTest : public ::testing::Test {
 protected:
  // Runs the fake compiler with the steps (JSON text of a list) and waits for the end.
  void run(const char* steps, int connectTimeoutMs = 15000, QString compiler = kFakeCompiler) {
    // The step list is written to disk before the run, because the comm passes this file to the
    // compiler as its input.
    script = folder.filePath(QStringLiteral("script.json"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(steps);
    file.close();
    // The folder is passed with a trailing slash; ScriptedEventsArriveInOrder checks that it
    // reaches the compiler without one.
    comm = new TCompilerComm(compiler, script, folder.filePath(QStringLiteral("Build/Flash/main.zxr")),
                             folder.path() + QStringLiteral("/"));
    // Keeps the object alive after completion, so tests can read StatusMessage and MsgLine and
    // TearDown alone deletes it.
    comm->setDeleteWhenDone(false);
    comm->setConnectTimeoutMs(connectTimeoutMs);
    comm->OnProgress = [this](int progress, const QString& status) {
      log << QStringLiteral("progress %1 %2").arg(progress).arg(status);
    };
    comm->OnMessage = [this](const QString& kind, const QString& file, int line, int column, const QString& text) {
      log << QStringLiteral("message %1 %2 %3:%4 %5").arg(kind, file).arg(line).arg(column).arg(text);
    };
    comm->OnComplete = [this](bool success, int errors, int, qint64 duration, const QString& output, const QString&) {
      completions.push_back({success, errors, duration, output});
    };
    comm->Start();
    // Waits up to 30 s for the first completion. The pause after it lets any second completion or
    // late event show up in log or completions.
    QTRY_VERIFY_WITH_TIMEOUT(!completions.empty(), 30000);
    QTest::qWait(100);  // nothing more may come
  }

  // comm is still null if run failed before constructing it, and deleting a null pointer does
  // nothing.
  void TearDown() override { delete comm; }

  // The scripted compiler records its command line as a JSON array in a file named after the
  // script plus ".argv". The list is empty if that file is missing.
  QStringList recordedArguments() {
    QFile record(script + QStringLiteral(".argv"));
    if (!record.open(QIODevice::ReadOnly)) return {};
    QStringList arguments;
    for (const QJsonValue& value : QJsonDocument::fromJson(record.readAll()).array()) arguments << value.toString();
    return arguments;
  }

  QTemporaryDir folder;
  QString script;
  TCompilerComm* comm = nullptr;
  QStringList log;
  std::vector<Completion> completions;
};

// Only two events get through. The progress without statusMessage is refused, the unframed text is
// skipped, and the 5000 length is over the 4095 limit, so "discarded" is dropped. The unknown
// event is ignored, and the progress after the completion arrives too late.
TEST_F(CompilerCommTest, ScriptedEventsArriveInOrder) {
  run(R"([
    {"event": {"event": "EVENT_COMPILE_PROGRESS", "progress": 10, "statusMessage": "Resolving imports"}},
    {"event": {"event": "EVENT_COMPILE_PROGRESS", "progress": 20}},
    {"text": "garbage without a length"},
    {"length": 5000}, {"text": "discarded"},
    {"event": {"event": "EVENT_COMPILE_MESSAGE", "type": "error", "file": "Parser", "line": 4, "column": 2, "message": "Unexpected token"}},
    {"event": {"event": "EVENT_UNKNOWN"}},
    {"event": {"event": "EVENT_COMPILE_COMPLETE", "status": "Success", "errorCount": 0, "warningCount": 0, "durationMs": 42, "outputFile": "out.zxr", "debugFile": "out.zxd"}},
    {"event": {"event": "EVENT_COMPILE_PROGRESS", "progress": 99, "statusMessage": "after the end"}}
  ])");
  EXPECT_EQ(log, (QStringList{QStringLiteral("progress 10 Resolving imports"),
                              QStringLiteral("message error Parser 4:2 Unexpected token")}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].success);
  EXPECT_EQ(completions[0].duration, 42);
  EXPECT_EQ(completions[0].output, QStringLiteral("out.zxr"));
  // The refused 20% event did not overwrite the last accepted status text.
  EXPECT_EQ(comm->StatusMessage, QStringLiteral("Resolving imports"));
  EXPECT_EQ(comm->MsgLine, 4);

  QStringList arguments = recordedArguments();
  // Eight arguments: -i and the script, the output path, the folder without its separator, and -s
  // with the pipe name.
  ASSERT_EQ(arguments.size(), 8);
  EXPECT_EQ(arguments[0], QStringLiteral("-i"));
  EXPECT_EQ(arguments[1], script);
  EXPECT_EQ(arguments[3], folder.filePath(QStringLiteral("Build/Flash/main.zxr")));
  EXPECT_EQ(arguments[5], folder.path());  // no trailing separator
  EXPECT_EQ(arguments[6], QStringLiteral("-s"));
  EXPECT_EQ(arguments[7], comm->pipeName());
  EXPECT_TRUE(arguments[7].startsWith(QStringLiteral("ZORVCompiler")));
}

// A crash yields one failed completion with 1 error and an empty output name; the progress before
// it is still delivered.
TEST_F(CompilerCommTest, ACrashEndsTheRunWithAFailure) {
  run(R"([{"event": {"event": "EVENT_COMPILE_PROGRESS", "progress": 5, "statusMessage": "start"}}, {"crash": true}])");
  EXPECT_EQ(log.size(), 1);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].success);
  EXPECT_EQ(completions[0].errors, 1);
  EXPECT_EQ(completions[0].output, QString());
}

TEST_F(CompilerCommTest, ExitWithoutCompletionIsAFailure) {
  run(R"([{"event": {"event": "EVENT_COMPILE_MESSAGE", "type": "error", "file": "Scanner", "line": 1, "column": 1, "message": "bad"}}, {"exit": 1}])");
  EXPECT_EQ(log.size(), 1);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].success);
}

// The 1000 ms connect bound must end the run long before the 20 s sleep finishes.
TEST_F(CompilerCommTest, ACompilerThatNeverConnectsFailsAfterTheBound) {
  QElapsedTimer clock;
  clock.start();
  run(R"([{"connect": false}, {"sleep_ms": 20000}])", 1000);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].success);
  EXPECT_LT(clock.elapsed(), 10000);
}

// A compiler path that does not exist still ends in exactly one failed completion, counted as 1
// error.
TEST_F(CompilerCommTest, AMissingCompilerFails) {
  run("[]", 15000, folder.filePath(QStringLiteral("no-such-compiler")));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].success);
  EXPECT_EQ(completions[0].errors, 1);
}

// Each name is "ZORVCompiler", 12 characters, followed by a number from 10000 to 65534. More than
// 150 distinct names in 200 draws shows the numbers vary.
TEST(CompilerCommNames, RandomBaseNamesInRange) {
  QSet<QString> names;
  for (int i = 0; i < 200; ++i) {
    QString name = TCompilerComm::MakePipeName();
    ASSERT_TRUE(name.startsWith(QStringLiteral("ZORVCompiler")));
    int number = name.mid(12).toInt();
    EXPECT_GE(number, 10000);
    EXPECT_LE(number, 65534);
    names.insert(name);
  }
  EXPECT_GT(names.size(), 150);
}

}  // namespace
