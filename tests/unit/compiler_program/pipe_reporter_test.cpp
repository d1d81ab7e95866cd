/*
 * Checks the IDE event reporter: the exact JSON text of progress, message and completion bodies,
 * byte-level escaping with UTF-8 repair, the cut to kMaxEventBody, and delivery over a local
 * socket. The body builders are static functions, so they are tested as plain strings first. The
 * socket tests then connect IdeReporter to a zorv::LocalSocketServer inside a TempFolder and read
 * what arrives with ReadFrames. Reporter settings such as connectAttempts, retryDelayMs and
 * sendTimeoutMs are global, so a test that changes them sets them back before it ends.
 */
#include "compiler/driver/pipe_reporter.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"

namespace {

// Pairs a built body with the exact text it must equal, so one comparison covers member order, the
// absence of spaces and how numbers are written.
struct BodyCase {
  std::string body;
  std::string expected;
};

TEST(CompileEvents, BodiesHaveExactMemberOrderAndNoBlanks) {
  // The cases show several rules. A negative column is written as is. A duration of 4294967296
  // needs more than 32 bits and must survive intact. Empty paths on failure become the quoted text
  // "null". warningCount is 0 in each case, since completeBody takes no warning count.
  const BodyCase cases[] = {
      {IdeReporter::progressBody(23, "Processing: util.zrv"),
       R"({"event":"EVENT_COMPILE_PROGRESS","progress":23,"statusMessage":"Processing: util.zrv"})"},
      {IdeReporter::messageBody("success", "/p/main.zrv", 0, 0, "Successful compilation"),
       R"({"event":"EVENT_COMPILE_MESSAGE","type":"success","file":"/p/main.zrv","line":0,"column":0,"message":"Successful compilation"})"},
      {IdeReporter::messageBody("error", "Parser", 3, -7, "a \"q\" and \\ and \x01"),
       "{\"event\":\"EVENT_COMPILE_MESSAGE\",\"type\":\"error\",\"file\":\"Parser\",\"line\":3,"
       "\"column\":-7,\"message\":\"a \\\"q\\\" and \\\\ and \\u0001\"}"},
      {IdeReporter::completeBody(true, 0, 12, "/p/b/main.zxr", "/p/b/main.zxd"),
       R"({"event":"EVENT_COMPILE_COMPLETE","status":"success","errorCount":0,"warningCount":0,"durationMs":12,"outputFile":"/p/b/main.zxr","debugFile":"/p/b/main.zxd"})"},
      {IdeReporter::completeBody(false, 2, 4294967296LL, "", ""),
       R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":2,"warningCount":0,"durationMs":4294967296,"outputFile":"null","debugFile":"null"})"},
  };
  // Each body is compared whole, so any extra blank or reordered member fails.
  for (const BodyCase& c : cases) EXPECT_EQ(c.body, c.expected);
}

TEST(CompileEvents, EscapingIsByteForByte) {
  // Each backslash of a Windows-style path is doubled.
  EXPECT_EQ(IdeReporter::escapeJson("C:\\p\\main.zrv"), "C:\\\\p\\\\main.zrv");
  // The five control characters that have short JSON escapes, plus quote and backslash, each
  // become a two-byte escape.
  EXPECT_EQ(IdeReporter::escapeJson("\b\t\n\f\r\"\\"), "\\b\\t\\n\\f\\r\\\"\\\\");
  // The IDE parses bodies as UTF-8 JSON: other control bytes are escaped, and a
  // byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"\x01\x1f\x7f", "\\u0001\\u001f\x7f"},
      {"\xC3\x9B/\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\x9B/\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"caf\xE9.zrv", "caf" + replacement + ".zrv"},
      {"\xA9x\xC3", replacement + "x" + replacement},
      {"\xC0\xAF \xED\xA0\x80", replacement + replacement + " " + replacement + replacement + replacement},
      {"\xE2\x82x", replacement + replacement + "x"},
  };
  // Streaming the input text makes a failure show which case broke.
  for (const auto& [text, escaped] : cases) EXPECT_EQ(IdeReporter::escapeJson(text), escaped) << text;
}

TEST(CompileEvents, LongTextsAreCutToTheReadersLimit) {
  // 5000 quotes escape to 10000 bytes, far past the limit, so the message must be cut.
  std::string longMessage(5000, '"');  // every byte doubles when escaped
  std::string body = IdeReporter::messageBody("error", "Parser", 1, 2, longMessage);
  EXPECT_LE(body.size(), kMaxEventBody);
  // The cut leaves the body no more than 8 bytes short of the limit.
  EXPECT_GT(body.size(), kMaxEventBody - 8);
  std::string head = R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Parser","line":1,"column":2,)";
  EXPECT_EQ(body.substr(0, head.size()), head);
  // The last 7 bytes are a whole \" escape, the "..." marker, then the closing quote and brace.
  EXPECT_EQ(body.substr(body.size() - 7), "\\\"...\"}") << "an escape is never split";

  // Both paths long: each keeps a share, and the body still fits.
  std::string path(4000, 'a');
  // Each path is 4004 bytes, and together they pass the limit. Neither may take all the room.
  body = IdeReporter::completeBody(true, 0, 1, path + ".zxr", path + ".zxd");
  EXPECT_LE(body.size(), kMaxEventBody);
  EXPECT_NE(body.find(R"("outputFile":"aaa)"), std::string::npos);
  // The output path ends with the marker right before debugFile, and the debug path still begins
  // with its own text.
  EXPECT_NE(body.find(R"(...","debugFile":"aaa)"), std::string::npos);

  // A short field keeps its whole text when the other one is cut.
  body = IdeReporter::messageBody("success", "/p/main.zrv", 0, 0, std::string(6000, 'm'));
  EXPECT_LE(body.size(), kMaxEventBody);
  // Only the 6000-byte message is cut; the short file path is kept in full.
  EXPECT_NE(body.find(R"("file":"/p/main.zrv")"), std::string::npos);

  // UTF-8 sequences are never split by the cut.
  std::string accents;
  // 3000 two-byte characters make 6000 bytes.
  for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
  body = IdeReporter::progressBody(95, accents);
  EXPECT_LE(body.size(), kMaxEventBody);
  size_t end = body.find("...\"}");
  ASSERT_NE(end, std::string::npos);
  // The byte before the marker is the second byte of a pair, so the cut fell between whole
  // characters.
  EXPECT_EQ(static_cast<unsigned char>(body[end - 1]), 0xA9);

  // A body that fits is untouched, up to the last byte.
  std::string fitting(kMaxEventBody - IdeReporter::progressBody(5, "").size(), 'x');
  EXPECT_EQ(IdeReporter::progressBody(5, fitting).size(), kMaxEventBody);
  EXPECT_EQ(IdeReporter::progressBody(5, fitting).find("..."), std::string::npos);
}

TEST(IdeReporterSocket, FramesArriveAsLengthThenBody) {
  TempFolder temp;
  zorv::LocalSocketServer server;
  int error = 0;
  ASSERT_TRUE(server.listen(temp.file("ide"), &error));
  // connect reports its progress on stdout, and both lines are compared exactly.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(IdeReporter::connect(temp.file("ide")));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " \xC3\x9B Conectando con el IDE via " + temp.file("ide") +
                     "...\n \xC3\x9B Conexion con el IDE establecida.\n");
  // connect returns before the server accepts, so accept here picks up the waiting connection.
  zorv::LocalSocket peer = server.accept(5000, &error);
  ASSERT_TRUE(peer.isOpen());

  IdeReporter::sendProgress(100, "Generating bytecode...");
  IdeReporter::sendComplete(false, 0, 0, "", "");
  IdeReporter::close();
  // After close a send does nothing, which is why exactly two frames are expected.
  IdeReporter::sendProgress(1, "after close: nothing is sent");

  // ReadFrames stops once no message arrives within 5000 ms or the peer is gone.
  std::vector<std::string> frames = ReadFrames(peer, 5000);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], R"({"event":"EVENT_COMPILE_PROGRESS","progress":100,"statusMessage":"Generating bytecode..."})");
  EXPECT_EQ(frames[1], IdeReporter::completeBody(false, 0, 0, "", ""));
}

TEST(IdeReporterSocket, AVanishedIdeGivesAnErrorLinePerFrame) {
  TempFolder temp;
  zorv::LocalSocketServer server;
  int error = 0;
  ASSERT_TRUE(server.listen(temp.file("ide"), &error));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(IdeReporter::connect(temp.file("ide")));
  testing::internal::GetCapturedStdout();
  // The server accepts and drops the peer at once and stops listening, so every later send fails.
  server.accept(5000, &error).close();
  server.close();
  testing::internal::CaptureStderr();
  IdeReporter::sendProgress(10, "one");
  IdeReporter::sendProgress(20, "two");
  // Each failed event gives exactly one line, written when its length prefix fails to go out.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: 32\n"
            "[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: 32\n");
  EXPECT_TRUE(IdeReporter::isConnected()) << "a failed write does not close the connection";
  IdeReporter::close();
}

TEST(IdeReporterSocket, ConnectWaitsForALateServer) {
  TempFolder temp;
  zorv::LocalSocketServer server;
  // The attempts last a minute here: however late the thread starts to
  // listen, the connection waits for it.
  const int savedAttempts = IdeReporter::connectAttempts;
  // The listener starts about 300 ms after connect begins retrying.
  IdeReporter::connectAttempts = 600;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int error = 0;
    server.listen(temp.file("late"), &error);
  });
  testing::internal::CaptureStdout();
  bool connected = IdeReporter::connect(temp.file("late"));
  testing::internal::GetCapturedStdout();
  // The join comes before any check, so the thread's use of server and temp ends while both still
  // exist.
  late.join();
  IdeReporter::connectAttempts = savedAttempts;
  EXPECT_TRUE(connected);
  IdeReporter::close();
}

TEST(IdeReporterSocket, GivesUpWithTheErrorCode) {
  TempFolder temp;
  int savedAttempts = IdeReporter::connectAttempts;
  IdeReporter::connectAttempts = 3;
  // Three attempts at 1 ms apart keep the failing connect fast. The delay is set back to 100
  // afterwards, not to a saved value.
  IdeReporter::retryDelayMs = 1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(IdeReporter::connect(temp.file("nobody")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Error] No se pudo conectar con el IDE. Codigo: 2\n");
  EXPECT_FALSE(IdeReporter::isConnected());
  IdeReporter::connectAttempts = savedAttempts;
  IdeReporter::retryDelayMs = 100;
}

}  // namespace

// An IDE socket whose server never reads (or never accepts the connection):
// once a send has waited its time-out, no more events are sent and the
// compile goes on. Without the time-out the loop below would never end.
TEST(IdeReporterSocket, AnIdeThatNeverReadsStopsTheEventsNotTheCompile) {
  // With accepts true the connection is taken but never read. With false it is never accepted at
  // all.
  for (bool accepts : {true, false}) {
    TempFolder temp;
    zorv::LocalSocketServer server;
    int error = 0;
    ASSERT_TRUE(server.listen(temp.file("deaf"), &error));
    const int savedTimeout = IdeReporter::sendTimeoutMs;
    IdeReporter::sendTimeoutMs = 200;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(IdeReporter::connect(temp.file("deaf")));
    testing::internal::GetCapturedStdout();
    zorv::LocalSocket peer;
    if (accepts) peer = server.accept(5000, &error);
    testing::internal::CaptureStderr();
    const std::string longMessage(3000, 'e');
    // 2000 messages of over 3000 bytes each are enough to fill the socket buffers, so some send
    // must reach the 200 ms time-out.
    for (int i = 0; i < 2000; i++) IdeReporter::sendMessage("error", "Parser", i, 1, longMessage);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("[Error] El IDE no recibe los mensajes en 200 ms; no se envian mas eventos.\n"),
              std::string::npos)
        << accepts << errors.substr(0, 300);
    // After the time-out the reporter drops the connection itself, so no close() call is needed.
    EXPECT_FALSE(IdeReporter::isConnected());
    IdeReporter::sendTimeoutMs = savedTimeout;
  }
}
