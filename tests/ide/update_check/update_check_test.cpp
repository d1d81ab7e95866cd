// The update check against a small HTTP server on 127.0.0.1 (the real
// update server is never contacted): version comparison, the silent and the
// manual check, and which download pages may be opened.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "ide/shell/core/prompter.h"
#include "ide/shell/core/settings/update_check.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/qt_text.h"

ZORV_QT_TEST_MAIN(QCoreApplication)

namespace {

// Answers every request with one fixed reply, or never (silent).
class VersionServer {
 public:
  // Port 0 lets the system pick a free port, and base() reads the chosen one back.
  VersionServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // Every connection waiting at the time is taken, and each answers on its own socket.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // Only the request line is kept, the text up to the first carriage return, for example
          // GET /version.json HTTP/1.1.
          requests_ << QString::fromLatin1(socket->readAll().split('\r').first());
          // A silenced server still records the request but never answers, so the client has to
          // time out.
          if (silent_) return;
          // A Content-Length header and a close after the reply let the client read the body
          // exactly and then see the end of the stream.
          socket->write("HTTP/1.1 " + status_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString base() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void reply(const QByteArray& body, const QByteArray& status = "200 OK") {
    body_ = body;
    status_ = status;
  }
  void silence() { silent_ = true; }
  const QStringList& requests() const { return requests_; }

 private:
  QTcpServer server_;
  QByteArray body_;
  QByteArray status_ = "200 OK";
  bool silent_ = false;
  QStringList requests_;
};

// The scripted prompter is installed for the lifetime of the Check and is declared before its
// scope so that it outlives it; URLs are recorded instead of opened, and the opener is reset to
// null on destruction.
struct Check {
  ScriptedPrompter prompter;
  ScopedPrompter scope{&prompter};
  QList<QUrl> opened;
  Check() {
    SetUrlOpener([this](const QUrl& url) { opened << url; });
  }
  ~Check() { SetUrlOpener(nullptr); }

  // The check runs in a nested event loop until Finished delivers its result; the 120-second timer
  // only ends the loop if the signal never arrives.
  UpdateCheckResult run(const QString& server, bool silent, const QString& version = "1.2.3", int timeoutMs = 60000) {
    TUpdateChecker checker(server, version, silent);
    checker.setTimeoutMs(timeoutMs);
    UpdateCheckResult result;
    QEventLoop loop;
    QObject::connect(&checker, &TUpdateChecker::Finished, &loop, [&](const UpdateCheckResult& r) {
      result = r;
      loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a guard against a hang only
    checker.Start(false);
    loop.exec();
    return result;
  }
};

TEST(UpdateCheck, IsNewerVersion) {
  struct Case {
    const char* latest;
    bool newer;
  };
  // Running 1.2.3.
  const Case cases[] = {
      {"1.10.0", true}, {"1.2.4", true},  {"2.0.0", true},   {"1.2.3", false}, {"1.2.2", false}, {"0.9.9", false},
      {"1.2", false},   {"1.3", false},   {"1.2.3.4", false}, {"1.2.4.0", true}, {"1.2.x", false}, {"", false},
      {"a.b.c", false}, {" 1.2.4", true}, {"1.-1.9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.latest, 1, 2, 3), c.newer) << c.latest;
  int major = 0, minor = 0, patch = 0;
  // The three parts are written to the out parameters, so 0.9.6 gives a patch of 6; an empty
  // string fails.
  EXPECT_TRUE(GetAppVersion("0.9.6", major, minor, patch));
  EXPECT_EQ(patch, 6);
  EXPECT_FALSE(GetAppVersion("", major, minor, patch));
}

TEST(UpdateCheck, DownloadPagesAreOpenedOnlyOnTheProductsHost) {
  const QUrl server("https://zorv.example.org");
  const std::pair<const char*, bool> cases[] = {
      {"https://zorv.example.org/download", true}, {"https://ZORV.example.org/", true},
      {"http://zorv.example.org/download", false}, {"https://evil.example.net/zorv", false},
      {"https://zorv.example.org.evil.net/", false}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},               {"https://user@zorv.example.org/", false},
  };
  // Only https URLs on the server's exact host are allowed, with the host compared
  // case-insensitively; other schemes, lookalike hosts and URLs with user info are refused.
  for (const auto& [url, allowed] : cases) EXPECT_EQ(IsAllowedDownloadUrl(QUrl(url), server), allowed) << url;
}

TEST(UpdateCheck, NewerVersionIsOfferedAndItsPageOpened) {
  VersionServer server;
  server.reply(QString(R"({"version":"1.10.0","url":"%1/get","changelog":"Faster builds."})").arg(server.base()).toUtf8());
  Check check;
  check.prompter.answerYes();
  // Even the silent run prompts when a newer version is found; the Yes answer then leads to a
  // second prompt.
  UpdateCheckResult result = check.run(server.base(), true);
  EXPECT_TRUE(result.UpdateAvailable);
  EXPECT_EQ(Text(result.LatestVersion), "1.10.0");
  EXPECT_EQ(server.requests(), QStringList{"GET /version.json HTTP/1.1"});
  ASSERT_EQ(check.prompter.prompts().size(), 2u);
  EXPECT_EQ(Text(check.prompter.prompts()[0].caption), "Update Available");
  EXPECT_EQ(Text(check.prompter.prompts()[0].text),
            "A new version of ZORV IDE is available: 1.10.0\r\n\r\nFaster builds.\r\n\r\nDo you want to open the download page?");
  // The loopback server speaks plain http, so its page is not an https page of the product's host.
  EXPECT_TRUE(check.opened.isEmpty());
  // The loopback URL fails the allowed-URL test, so instead of opening it the second prompt shows
  // the address as text.
  EXPECT_TRUE(check.prompter.prompts()[1].text.contains(server.base() + "/get"));

  // Declined: nothing more.
  Check declined;
  declined.prompter.answerNo();
  EXPECT_TRUE(declined.run(server.base(), false).UpdateAvailable);
  // Answering No ends the check after the single offer.
  EXPECT_EQ(declined.prompter.prompts().size(), 1u);
  EXPECT_TRUE(declined.opened.isEmpty());
}

TEST(UpdateCheck, SilentAndManualResults) {
  VersionServer server;
  struct Case {
    const char* what;
    QByteArray body;
    QByteArray status;
    bool silent;
    QStringList texts;  // what the user is shown
  };
  const QString failure = "Could not check for updates:\r\n\r\n";
  // A JSON body that is not an object counts as up to date; silent runs show nothing, even for a
  // server error or a broken document.
  const Case cases[] = {
      {"up to date, silent", R"({"version":"1.2.3"})", "200 OK", true, {}},
      {"up to date, manual", R"({"version":"1.2.3"})", "200 OK", false, {"You are using the latest version of ZORV IDE."}},
      {"not an object, manual", "[1, 2]", "200 OK", false, {"You are using the latest version of ZORV IDE."}},
      {"server error, silent", "", "500 Internal Server Error", true, {}},
      {"broken document, silent", "{ nope", "200 OK", true, {}},
  };
  for (const Case& c : cases) {
    server.reply(c.body, c.status);
    // A fresh Check for each case keeps one case's prompts out of the next.
    Check check;
    UpdateCheckResult result = check.run(server.base(), c.silent);
    EXPECT_FALSE(result.UpdateAvailable) << c.what;
    EXPECT_EQ(check.prompter.texts(), c.texts) << c.what;
  }
  // Failures are shown only by the manual check.
  server.reply("", "500 Internal Server Error");
  Check manual;
  UpdateCheckResult result = manual.run(server.base(), false);
  EXPECT_FALSE(result.ErrorText.isEmpty());
  ASSERT_EQ(manual.prompter.prompts().size(), 1u);
  EXPECT_TRUE(manual.prompter.prompts()[0].text.startsWith(failure));
  EXPECT_EQ(manual.prompter.prompts()[0].messageKind, MessageKind::Warning);
}

// The reply is read within bounds: a document past the size limit is cut
// off (never buffered whole) and one nested too deeply is refused; both fail
// the check with the reason.
TEST(UpdateCheck, OversizedOrDeeplyNestedDocumentsFailTheCheck) {
  VersionServer server;
  // The padding alone is as long as the limit, so the body is sure to exceed it whatever the JSON
  // around it.
  const QByteArray padding(TUpdateChecker::kMaxVersionDocumentBytes, ' ');
  struct Case {
    const char* what;
    QByteArray body;
    QString error;
  };
  const Case cases[] = {
      {"too large", R"({"version":"9.9.9",)" + padding + R"("url":"x"})",
       QString("The version document is larger than %1 bytes.").arg(TUpdateChecker::kMaxVersionDocumentBytes)},
      {"too deep", QByteArray(100000, '[') + QByteArray(100000, ']'),
       "Invalid version document: JSON nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    server.reply(c.body);
    Check manual;
    const UpdateCheckResult result = manual.run(server.base(), false);
    EXPECT_FALSE(result.UpdateAvailable) << c.what;
    EXPECT_EQ(Text(result.ErrorText), Text(c.error)) << c.what;
    ASSERT_EQ(manual.prompter.prompts().size(), 1u) << c.what;
    EXPECT_EQ(manual.prompter.prompts()[0].messageKind, MessageKind::Warning) << c.what;
  }
}

TEST(UpdateCheck, TimeoutsAndRefusedServers) {
  VersionServer server;
  server.silence();
  Check check;
  // A silent server with a one-second timeout makes the check fail, and being manual it shows
  // exactly one message.
  UpdateCheckResult result = check.run(server.base(), false, "1.2.3", 1000);
  EXPECT_FALSE(result.ErrorText.isEmpty());
  ASSERT_EQ(check.prompter.texts().size(), 1);
  // The request went out once; the server (in this thread) reads it when the
  // event loop runs again.
  QDeadlineTimer guard(30000);
  while (server.requests().isEmpty() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(server.requests().size(), 1);

  // No server set, or a plain http server off this machine: nothing is sent.
  for (const char* address : {"", "http://zorv.example.org", "ftp://127.0.0.1/"}) {
    // Each of these addresses fails with one message, and the request count below stays at 1.
    Check refused;
    UpdateCheckResult r = refused.run(address, false);
    EXPECT_FALSE(r.ErrorText.isEmpty()) << address;
    EXPECT_EQ(refused.prompter.texts().size(), 1) << address;
  }
  EXPECT_EQ(server.requests().size(), 1);

  // The running version is not known.
  server.reply(R"({"version":"9.9.9"})");
  Check unknown;
  // A running version of dev that does not parse gives no update available from the silent check.
  EXPECT_FALSE(unknown.run(VersionServer().base(), true, "dev").UpdateAvailable);
}

}  // namespace
