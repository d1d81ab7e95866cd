// The watch window's requests against a scripted VM: plain watches go at
// once, watches with computed indexes ask for the index values first, and
// the replies reach the rows that asked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ide/run/run_support.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/watch_window.h"

namespace {

// The fixture writes a step script to the program file and starts the debugger on kFakeVM with it.
// OnEvent sends each reply to the watch window. Any reply whose JSON has an "error" key goes to
// the error handler first, whatever its code, so an error carried on code 7 never reaches the
// variable handler. Code 7 carries variable replies and code 8 carries page replies.
class WatchRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = folder.filePath(QStringLiteral("main.zxr"));
    debugger.OnEvent = [this](int code, const QString& data) {
      if (QJsonDocument::fromJson(data.toUtf8()).object().contains(QStringLiteral("error"))) {
        watch.HandleErrorReply(data);
      } else if (code == 7) {
        watch.HandleVariableReply(data);
      } else if (code == 8) {
        watch.HandlePageReply(data);
      }
    };
    watch.SetDebugManager(&debugger);
    debugger.Comm.setConnectAttempts(kPatientConnectAttempts);
  }

  // Waits up to 30 s for the connect callback. The QTRY loop runs the event loop, which lets the
  // callback set verdict while this frame is still alive.
  void start(const QByteArray& steps) {
    WriteTextFile(program, steps);
    std::optional<bool> verdict;
    debugger.StartDebugging(kFakeVM, program, [&verdict](bool connected) { verdict = connected; });
    QTRY_VERIFY_WITH_TIMEOUT(verdict.has_value(), 30000);
    ASSERT_TRUE(*verdict);
  }

  // The payloads of the commands the fake VM received.
  QStringList received() {
    // Each line of the ".received" file is a JSON array whose element 1 is the payload string. The
    // split leaves an empty last line, which is skipped.
    QStringList lines;
    for (const QByteArray& line : ReadTextFile(program + QStringLiteral(".received")).split('\n')) {
      if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).array()[1].toString();
    }
    return lines;
  }

  // Column 1 of a root row holds the watch's value.
  QString rootValue(int row = 0) { return watch.treeManager().data(watch.treeManager().index(row, 1)).toString(); }

  QTemporaryDir folder;
  QString program;
  TDebugManager debugger;
  TFormWatch watch;
  ScriptedPrompter prompter;
  // Declared after prompter, so it is built after prompter and torn down before it. The texts the
  // watch window raises collect in prompter.prompts().
  ScopedPrompter installed{&prompter};
};

// The spaces around the text are trimmed before use. A literal index goes out in the first and
// only request, with request_id starting at 1 and index 2 as a number.
TEST_F(WatchRequestsTest, AConstantIndexIsSentAtOnce) {
  start(R"([{"connect": true}, {"expect": 7},
    {"send": [7, {"request_id": 1, "a[2]": {"value": "30", "type": "integer", "scope": "global", "total_items": 0}}]},
    {"hang": true}])");
  watch.AddWatchExpression(QStringLiteral("  a[2]  "));
  QTRY_COMPARE_WITH_TIMEOUT(rootValue(), QStringLiteral("30"), 10000);
  EXPECT_EQ(received(), QStringList{QStringLiteral(R"({"expression":"a[2]","path":[{"id":"a"},{"index":2}],"request_id":1})")});
  EXPECT_EQ(watch.Label1->text(), QStringLiteral("Variables: 1"));
  // The same watch again is refused with a message.
  watch.AddWatchExpression(QStringLiteral("a[2]"));
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("The variable \"a[2]\" is already in the watch list."));
  debugger.StopDebugging();
}

// The index identifier i is requested alone first (id 1). Its reply value 3 then becomes the
// numeric index of the a[i] request (id 2), and once that reply lands no pending watch remains.
TEST_F(WatchRequestsTest, AnIdentifierIndexIsAskedForFirst) {
  start(R"([{"connect": true}, {"expect": 7},
    {"send": [7, {"request_id": 1, "i": {"value": "3", "type": "integer", "scope": "global", "total_items": 0}}]},
    {"expect_count": [7, 2]},
    {"send": [7, {"request_id": 2, "a[i]": {"value": "40", "type": "integer", "scope": "global", "total_items": 0}}]},
    {"hang": true}])");
  watch.AddWatchExpression(QStringLiteral("a[i]"));
  QTRY_COMPARE_WITH_TIMEOUT(rootValue(), QStringLiteral("40"), 10000);
  EXPECT_EQ(received(), (QStringList{QStringLiteral(R"({"expression":"i","path":[{"id":"i"}],"request_id":1})"),
                                     QStringLiteral(R"({"expression":"a[i]","path":[{"id":"a"},{"index":3}],"request_id":2})")}));
  EXPECT_TRUE(watch.treeManager().PendingManager.Watches.empty());
  debugger.StopDebugging();
}

// Both watches first ask for their base identifiers, i and j (ids 1 and 2). i + 1 is computed in
// the IDE as 4 and sent at once as id 3, which gets no reply. b[j] resolves to b[1] (id 4), and
// its reply 5 becomes the index of c[5] (id 5).
TEST_F(WatchRequestsTest, ArithmeticAndNestedIndexesAreResolvedInTheIde) {
  start(R"([{"connect": true},
    {"expect_count": [7, 2]},
    {"send": [7, {"request_id": 1, "i": {"value": "3", "type": "integer", "scope": "local"}}]},
    {"send": [7, {"request_id": 2, "j": {"value": "1", "type": "integer", "scope": "local"}}]},
    {"expect_count": [7, 4]},
    {"send": [7, {"request_id": 4, "b[j]": {"value": "5", "type": "integer", "scope": "local"}}]},
    {"expect_count": [7, 5]},
    {"hang": true}])");
  watch.AddWatchExpression(QStringLiteral("a[i + 1]"));
  watch.AddWatchExpression(QStringLiteral("c[b[j]]"));
  QTRY_VERIFY_WITH_TIMEOUT(received().size() == 5, 10000);
  EXPECT_EQ(received(), (QStringList{
                            QStringLiteral(R"({"expression":"i","path":[{"id":"i"}],"request_id":1})"),
                            QStringLiteral(R"({"expression":"j","path":[{"id":"j"}],"request_id":2})"),
                            QStringLiteral(R"({"expression":"a[i + 1]","path":[{"id":"a"},{"index":4}],"request_id":3})"),
                            QStringLiteral(R"({"expression":"b[j]","path":[{"id":"b"},{"index":1}],"request_id":4})"),
                            QStringLiteral(R"({"expression":"c[b[j]]","path":[{"id":"c"},{"index":5}],"request_id":5})"),
                        }));
  debugger.StopDebugging();
}

// A call index is sent at once with a marker string as its index. The division first needs i, and
// once i arrives the IDE evaluates i / 0, fails, and sends "<eval error>" as the index.
TEST_F(WatchRequestsTest, UnsupportedIndexesBecomeMarkers) {
  start(R"([{"connect": true}, {"expect_count": [7, 3]}, {"hang": true}])");
  watch.AddWatchExpression(QStringLiteral("a[f(x)]"));
  watch.AddWatchExpression(QStringLiteral("a[i / 0]"));
  QTRY_VERIFY_WITH_TIMEOUT(received().size() == 2, 10000);
  // The division needs i first.
  EXPECT_EQ(received()[0], QStringLiteral(R"({"expression":"a[f(x)]","path":[{"id":"a"},{"index":"<function call not supported>"}],"request_id":1})"));
  EXPECT_EQ(received()[1], QStringLiteral(R"({"expression":"i","path":[{"id":"i"}],"request_id":2})"));
  // The reply is fed straight to the window, because the script only waits and sends nothing back.
  watch.HandleVariableReply(QStringLiteral(R"({"request_id":2,"i":{"value":"3","type":"integer"}})"));
  QTRY_VERIFY_WITH_TIMEOUT(received().size() == 3, 10000);
  EXPECT_EQ(received()[2], QStringLiteral(R"({"expression":"a[i / 0]","path":[{"id":"a"},{"index":"<eval error>"}],"request_id":3})"));
  debugger.StopDebugging();
}

// An error reply that carries a request_id writes its value into column 1 of the row that asked,
// and "error" into column 2.
TEST_F(WatchRequestsTest, ErrorRepliesAndRefreshWithoutARun) {
  start(R"([{"connect": true}, {"expect": 7}, {"hang": true}])");
  watch.AddWatchExpression(QStringLiteral("missing"));
  QTRY_VERIFY_WITH_TIMEOUT(received().size() == 1, 10000);
  watch.HandleErrorReply(QStringLiteral(R"({"request_id":1,"error":{"value":"base variable 'missing' not found","type":"error","scope":"unknown"}})"));
  EXPECT_EQ(rootValue(), QStringLiteral("base variable 'missing' not found"));
  EXPECT_EQ(watch.treeManager().data(watch.treeManager().index(0, 2)).toString(), QStringLiteral("error"));
  // Without a request id an error reply changes nothing.
  watch.HandleErrorReply(QStringLiteral(R"({"error":{"value":"other"}})"));
  EXPECT_EQ(rootValue(), QStringLiteral("base variable 'missing' not found"));

  debugger.StopDebugging();
  // With no session the refresh button only raises the prompt checked below.
  watch.btRefreshWacht1Click();
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("There is no active debugging session to refresh the variable."));
  // Refreshing without a session leaves the name cell in the same foreground colour the tree test
  // expects for unevaluated rows after ResetEvaluated.
  watch.RefreshWatches();
  EXPECT_EQ(watch.treeManager().data(watch.treeManager().index(0, 0), Qt::ForegroundRole).value<QColor>(),
            QColor(0xCC, 0x66, 0x66));
}

// Page size 10 is the default, and combo entry 2 maps to 50. Return in the edit adds the watch and
// clears the edit, while text of only spaces adds nothing.
TEST(WatchWindowOffline, PageSizeAndEnter) {
  TFormWatch watch;
  EXPECT_EQ(watch.PageSize(), 10);
  watch.cbPageSize->setCurrentIndex(2);
  EXPECT_EQ(watch.PageSize(), 50);
  watch.Edit1->setText(QStringLiteral("score"));
  QTest::keyClick(watch.Edit1, Qt::Key_Return);
  EXPECT_EQ(watch.model().Count(), 1);
  EXPECT_TRUE(watch.Edit1->text().isEmpty());
  watch.Edit1->setText(QStringLiteral("   "));
  watch.btNewWachtClick();
  EXPECT_EQ(watch.model().Count(), 1);
  // Without a run the watch stays unevaluated.
  EXPECT_EQ(watch.treeManager().data(watch.treeManager().index(0, 1)).toString(), QStringLiteral("..."));
}

}  // namespace
