// The debugger link and the debug manager against a scripted VM: connection
// immediately, late and never; malformed frames; the commands the IDE sends.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "ide/run/run_support.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/process_group.h"

namespace {

// Tests TDebugManager and its Comm link against a VM whose behaviour is read from a script at the
// program path, and tests the frame encoder and decoder on their own. SetUp points the manager at
// Build/Flash/main.zxr in a temporary folder and records every event as a "code data" text.
// script() writes the steps; start() launches the VM and blocks until the connect callback gives a
// verdict; received() reads back what the VM got. The tests cover a connection that comes at once,
// late or never, a VM that exits early or is lost, malformed frames, the send size limit, the
// member order of requests, and commands sent while the manager is idle.
class DebugLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = folder.filePath(QStringLiteral("Build/Flash/main.zxr"));
    manager.setEndedPauseMs(50);
    manager.Comm.setConnectAttempts(kPatientConnectAttempts);
    // Events are kept in arrival order, so tests can compare them as one list.
    manager.OnEvent = [this](int code, const QString& data) { events << QStringLiteral("%1 %2").arg(code).arg(data); };
  }

  void script(const QByteArray& steps) { WriteTextFile(program, steps); }

  // Starts the fake VM and waits for the verdict.
  bool start() {
    // Stays empty until the callback runs. If the wait times out, it is still empty and start()
    // returns false.
    std::optional<bool> verdict;
    manager.StartDebugging(kFakeVM, program, [&verdict](bool connected) { verdict = connected; });
    // The QTRY macro sits inside a void lambda because its failure path returns with no value,
    // which start() could not do since it returns bool.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(verdict.has_value(), 30000); }();
    return verdict.value_or(false);
  }

  // The commands the fake VM received, as "code payload" texts.
  QStringList received() {
    QStringList lines;
    // Each line of the .received file is a JSON array holding a code and a payload text. Blank
    // lines, such as the one after the final newline, are skipped.
    for (const QByteArray& line : ReadTextFile(program + QStringLiteral(".received")).split('\n')) {
      if (line.isEmpty()) continue;
      QJsonArray entry = QJsonDocument::fromJson(line).array();
      // trimmed() removes the trailing space left by an empty payload, so a bare continue reads as
      // "3".
      lines << QStringLiteral("%1 %2").arg(entry[0].toInt()).arg(entry[1].toString()).trimmed();
    }
    return lines;
  }

  QTemporaryDir folder;
  QString program;
  TDebugManager manager;
  QStringList events;
};

TEST_F(DebugLinkTest, ImmediateConnectionSendsBreakpointsThenContinue) {
  manager.AddBreakpoint(QStringLiteral("Code/main.zrv"), 3);
  manager.AddBreakpoint(QStringLiteral("Code/lib.zrv"), 10);
  // A breakpoint that is already in the set is refused and returns false.
  EXPECT_FALSE(manager.AddBreakpoint(QStringLiteral("Code/main.zrv"), 3));
  script(R"([{"connect": true}, {"send": [5, {"status": "ready"}]}, {"expect": 3},
             {"send": [1, {"file": "main.zrv", "line": 3}]}, {"expect_count": [3, 2]},
             {"send": [4, {"reason": "normal"}]}, {"sleep_ms": 200}, {"exit": 0}])");
  ASSERT_TRUE(start());
  EXPECT_TRUE(manager.Active);
  QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 2, 10000);
  // The ready event comes first, then the stop; the stop also sets CurrentFile and CurrentLine.
  EXPECT_EQ(events[0], QStringLiteral("5 {\"status\":\"ready\"}"));
  EXPECT_EQ(events[1], QStringLiteral("1 {\"file\":\"main.zrv\",\"line\":3}"));
  EXPECT_EQ(manager.CurrentFile, QStringLiteral("main.zrv"));
  EXPECT_EQ(manager.CurrentLine, 3);
  // Continue sends and returns true only while the session is active.
  EXPECT_TRUE(manager.Continue());
  QTRY_VERIFY_WITH_TIMEOUT(!manager.Active, 10000);
  EXPECT_EQ(events.last(), QStringLiteral("4 {\"reason\":\"normal\"}"));
  // The VM's exit, once the IDE has seen it, is not a second end.
  QTRY_COMPARE_WITH_TIMEOUT(manager.Comm.processId(), 0, 30000);
  EXPECT_EQ(events.filter(QStringLiteral("4 ")).size(), 1);
  // Breakpoints go out in the order they were added, before the continue that the ready event
  // triggers. The second "3" is the Continue called above.
  EXPECT_EQ(received(), (QStringList{QStringLiteral("1 {\"file\":\"Code/main.zrv\",\"line\":3}"),
                                     QStringLiteral("1 {\"file\":\"Code/lib.zrv\",\"line\":10}"), QStringLiteral("3"),
                                     QStringLiteral("3")}));
  // Once the session has ended, Continue sends nothing and returns false.
  EXPECT_FALSE(manager.Continue());
}

TEST_F(DebugLinkTest, ReadyWithoutBreakpointsSendsOnlyContinue) {
  // With no breakpoints set, the ready event is followed only by the continue command.
  script(R"([{"connect": true}, {"send": [5, {"status": "ready"}]}, {"expect": 3}, {"hang": true}])");
  ASSERT_TRUE(start());
  QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("3")}, 10000);
  qint64 group = manager.Comm.processId();
  EXPECT_TRUE(manager.StopDebugging());
  EXPECT_FALSE(manager.Active);
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
  // A second stop has nothing to end and returns false.
  EXPECT_FALSE(manager.StopDebugging());
}

TEST_F(DebugLinkTest, ALateConnectionIsWaitedFor) {
  // The VM connects only after 1.5 s, so start() has to keep trying until then.
  script(R"([{"sleep_ms": 1500}, {"connect": true}, {"hang": true}])");
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(start());
  // Allows 100 ms of slack under the scripted 1500 ms sleep.
  EXPECT_GE(clock.elapsed(), 1400);
  manager.StopDebugging();
}

TEST_F(DebugLinkTest, AVmThatNeverConnectsIsAFailedStartAndIsEnded) {
  // Eight attempts limit how long start() waits for a VM that hangs without ever connecting.
  manager.Comm.setConnectAttempts(8);
  script(R"([{"print": "starting"}, {"hang": true}])");
  qint64 group = 0;
  // Takes the process id 300 ms in, while the VM is still running, because the manager ends the VM
  // when the start fails.
  QTimer::singleShot(300, [&] { group = manager.Comm.processId(); });
  EXPECT_FALSE(start());
  EXPECT_FALSE(manager.Active);
  // A positive group shows the VM did launch, so the failure lies in the connection.
  ASSERT_GT(group, 0);
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
  // A later start works again.
  manager.Comm.setConnectAttempts(kPatientConnectAttempts);
  script(R"([{"connect": true}, {"hang": true}])");
  EXPECT_TRUE(start());
  manager.StopDebugging();
}

TEST_F(DebugLinkTest, AVmThatEndsBeforeConnectingFailsAtOnce) {
  // A wait of a minute: ending well before it shows the exit was noticed.
  script(R"([{"exit": 2}])");
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(start());
  // Finishing in under 30 s confirms that the VM's exit cut the wait short.
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_FALSE(manager.Active);
}

TEST_F(DebugLinkTest, MalformedFramesAreDroppedAndTheLinkGoesOn) {
  script(R"([{"connect": true},
             {"raw": "0102"},
             {"raw": "01ffffffff7b7d"},
             {"raw": "0164000000" },
             {"raw": "0102000000" },
             {"send": [1, "not an object"]},
             {"send": [2, {"file": "lib.zrv"}]},
             {"raw": "0203000000" },
             {"raw": "09000000007b7d"},
             {"raw": "0207000000" },
             {"send": [6, {"file": "x.zrv", "line": 9}]},
             {"send": [2, {"file": "main.zrv", "line": 7}]},
             {"send": [6, {"file": "last.zrv", "line": 1}]},
             {"hang": true}])");
  ASSERT_TRUE(start());
  // Frames are handled in order: once the last one is in, every earlier one was handled.
  QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().startsWith(QStringLiteral("6 {\"file\":\"last.zrv\"")),
                           30000);
  // Short frames and frames longer than what came are dropped; a stop event whose data is not an object
  // fails; a stop without "line" keeps the file and has line 0; code 9 is not an event.
  EXPECT_EQ(events, (QStringList{QStringLiteral("2 {\"file\":\"lib.zrv\"}"),
                                 QStringLiteral("6 {\"file\":\"x.zrv\",\"line\":9}"),
                                 QStringLiteral("2 {\"file\":\"main.zrv\",\"line\":7}"),
                                 QStringLiteral("6 {\"file\":\"last.zrv\",\"line\":1}")}));
  // CurrentLine keeps the line of the last stop, and the dropped frames did not end the link.
  EXPECT_EQ(manager.CurrentLine, 1);
  EXPECT_TRUE(manager.Active);
  manager.StopDebugging();
}

TEST_F(DebugLinkTest, ALostVmEndsTheRunWithADisconnectedEvent) {
  script(R"([{"connect": true}, {"sleep_ms": 100}, {"exit": 0}])");
  ASSERT_TRUE(start());
  QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 10000);
  // The loss is reported as one end event with either reason, and no other event follows it.
  EXPECT_TRUE(events[0] == QStringLiteral("4 {\"reason\":\"pipe_disconnected\"}") ||
              events[0] == QStringLiteral("4 {\"reason\":\"disconnected\"}"))
      << events[0].toStdString();
  QTRY_VERIFY_WITH_TIMEOUT(!manager.Active, 30000);
  EXPECT_EQ(events.size(), 1);
}

TEST_F(DebugLinkTest, SendLimitsAndRequestMemberOrder) {
  script(R"([{"connect": true}, {"hang": true}])");
  ASSERT_TRUE(start());
  // The largest frame the IDE sends is the VM's 16,384 bytes (a payload of
  // 16,379); one byte more is refused here instead of dropped by the VM.
  EXPECT_TRUE(manager.Comm.SendCommand(CMD_GET_VARIABLE, '"' + QByteArray(16377, 'x') + '"'));
  // 16377 characters plus two quotes make a 16,379-byte payload; 16378 characters give 16,380
  // bytes, which the link refuses.
  EXPECT_FALSE(manager.Comm.SendCommand(CMD_GET_VARIABLE, '"' + QByteArray(16378, 'x') + '"'));
  using nlohmann::ordered_json;
  // ordered_json keeps the order in which members were inserted, so the request lists expression,
  // then path, then request_id, as the check below expects.
  ordered_json path = ordered_json::array({{{"id", "a"}}, {{"member", "b"}}, {{"index", 2}}, {{"index", "k"}}});
  EXPECT_TRUE(manager.RequestVariableWithPath(QStringLiteral("a.b[2][\"k\"]"), path, 7));
  // A request id of -1 leaves request_id out of the request altogether.
  EXPECT_TRUE(manager.RequestVariableWithPath(QStringLiteral("a"), ordered_json::array({{{"id", "a"}}}), -1));
  // An empty path is refused and nothing is sent.
  EXPECT_FALSE(manager.RequestVariableWithPath(QStringLiteral("a"), ordered_json::array(), 3));
  EXPECT_TRUE(manager.RequestPageWithPath(QStringLiteral("list"), ordered_json::array({{{"id", "list"}}}), 2, 20, 9));
  manager.AddBreakpoint(QStringLiteral("main.zrv"), 4);
  // While the session is active, removing a breakpoint sends code 2 with the same file and line.
  // Removing it a second time finds nothing and returns false.
  EXPECT_TRUE(manager.RemoveBreakpoint(QStringLiteral("main.zrv"), 4));
  EXPECT_FALSE(manager.RemoveBreakpoint(QStringLiteral("main.zrv"), 4));
  // Six commands are expected: the oversized one and the five that follow it.
  QTRY_VERIFY_WITH_TIMEOUT(received().size() >= 6, 10000);
  QStringList commands = received();
  // The first line is a one-digit code, a space and the 16,379-byte payload.
  ASSERT_EQ(commands[0].size(), 2 + 16379);
  commands.removeFirst();
  EXPECT_EQ(commands, (QStringList{
                          QStringLiteral("7 {\"expression\":\"a.b[2][\\\"k\\\"]\",\"path\":[{\"id\":\"a\"},{\"member\":\"b\"},{\"index\":2},{\"index\":\"k\"}],\"request_id\":7}"),
                          QStringLiteral("7 {\"expression\":\"a\",\"path\":[{\"id\":\"a\"}]}"),
                          QStringLiteral("8 {\"expression\":\"list\",\"path\":[{\"id\":\"list\"}],\"page\":2,\"size\":20,\"request_id\":9}"),
                          QStringLiteral("1 {\"file\":\"main.zrv\",\"line\":4}"),
                          QStringLiteral("2 {\"file\":\"main.zrv\",\"line\":4}"),
                      }));
  manager.StopDebugging();
}

TEST(DebugFrames, EncodeAndDecode) {
  // A frame is a one-byte code, then a 4-byte length, then the payload. An empty payload gives 5
  // bytes, and "{}" gives 2 + 5 = 7 bytes.
  EXPECT_EQ(EncodeDebugFrame(3, QByteArray()), QByteArray("\x03\x00\x00\x00\x00", 5));
  QByteArray frame = EncodeDebugFrame(7, QByteArray("{}"));
  EXPECT_EQ(frame, QByteArray("\x07\x02\x00\x00\x00{}", 7));
  struct Case {
    QByteArray message;
    bool decoded;
    QByteArray payload;
  };
  // The decoder ignores bytes beyond the declared length. It fails when the header is shorter than
  // five bytes or when the declared length is longer than the bytes that follow.
  const Case cases[] = {
      {frame, true, "{}"},
      {frame + "trailing", true, "{}"},
      {QByteArray("\x05\x00\x00\x00\x00", 5), true, ""},
      {QByteArray("\x05\x00\x00\x00", 4), false, ""},
      {QByteArray("\x01\x64\x00\x00\x00{}", 7), false, ""},
      {QByteArray("\x01\x01\x00\x10\x00", 5), false, ""},  // over 1 MiB declared
  };
  // The VM's frame limit holds for what the IDE makes: one byte over and nothing is made.
  EXPECT_EQ(EncodeDebugFrame(7, QByteArray(static_cast<qsizetype>(kDebugPayloadMax), 'x')).size(),
            static_cast<qsizetype>(kDebugFrameMax));
  // kDebugPayloadMax is the largest payload allowed; one byte more and the encoder returns an
  // empty array.
  EXPECT_TRUE(EncodeDebugFrame(7, QByteArray(static_cast<qsizetype>(kDebugPayloadMax) + 1, 'x')).isEmpty());
  for (const Case& c : cases) {
    auto decoded = DecodeDebugFrame(c.message);
    EXPECT_EQ(decoded.has_value(), c.decoded) << c.message.toHex().toStdString();
    if (decoded) {
      EXPECT_EQ(decoded->payload, c.payload);
    }
  }
}

TEST(DebugManagerOffline, CommandsWhileInactiveSendNothing) {
  // Without a session, commands fail and return false. Breakpoints can still be set, and they are
  // matched by the exact path, with case counted.
  TDebugManager manager;
  EXPECT_FALSE(manager.Continue());
  EXPECT_FALSE(manager.StepOver());
  EXPECT_FALSE(manager.StepInto());
  EXPECT_FALSE(manager.RequestVariableWithPath(QStringLiteral("a"), nlohmann::ordered_json::array({{{"id", "a"}}}), 1));
  EXPECT_TRUE(manager.AddBreakpoint(QStringLiteral("a.zrv"), 1));
  EXPECT_TRUE(manager.HasBreakpoint(QStringLiteral("a.zrv"), 1));
  EXPECT_FALSE(manager.HasBreakpoint(QStringLiteral("A.zrv"), 1));
  EXPECT_FALSE(manager.StopDebugging());
  // Stopping the link when no process is running also returns false.
  EXPECT_FALSE(manager.Comm.Stop());
}

}  // namespace
