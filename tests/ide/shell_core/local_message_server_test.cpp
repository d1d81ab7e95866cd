// The IDE's end of a local message socket: one client at a time, messages
// delivered whole by the event loop, the end of the client noticed.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ide/shell/core/local_message_server.h"
#include "platform/local_socket.h"

namespace {

// The process id plus a random number keeps socket names apart across parallel test runs and
// across tests in the same process.
QString uniqueName(const char* stem) {
  return QStringLiteral("%1-%2-%3").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid()).arg(std::rand());
}

TEST(LocalMessageServer, DeliversMessagesAndNoticesTheEnd) {
  // 4096 is the largest message the server delivers. Longer input is cut to this size and flagged
  // by the signal's second argument.
  LocalMessageServer server(4096);
  QString error;
  ASSERT_TRUE(server.listen(uniqueName("messages"), &error)) << error.toStdString();
  QSignalSpy connected(&server, &LocalMessageServer::connected);
  QSignalSpy received(&server, &LocalMessageServer::messageReceived);
  QSignalSpy disconnected(&server, &LocalMessageServer::disconnected);

  int errorCode = 0;
  zorv::LocalSocket client = zorv::ConnectLocalSocket(server.path().toStdString(), &errorCode);
  ASSERT_TRUE(client.isOpen()) << errorCode;
  // The connected signal is raised from the event loop, which wait() runs for up to 30 seconds.
  ASSERT_TRUE(connected.wait(30000));
  EXPECT_TRUE(server.isConnected());

  // These four bytes, a JSON text and an empty message must each arrive as a separate message,
  // byte for byte. The server does not take these four bytes as a header.
  const QByteArray length("\x05\x00\x00\x00", 4);
  for (const QByteArray& message : {length, QByteArray("{\"event\":1}"), QByteArray()}) {
    client.send(message.constData(), static_cast<size_t>(message.size()));
  }
  // 5000 bytes is more than the 4096 limit, so the message arrives as exactly 4096 bytes with its
  // cut flag set.
  std::string big(5000, 'x');
  client.send(big.data(), big.size());
  QTRY_COMPARE_WITH_TIMEOUT(received.count(), 4, 2000);
  EXPECT_EQ(received[0][0].toByteArray(), length);
  EXPECT_EQ(received[1][0].toByteArray(), QByteArray("{\"event\":1}"));
  EXPECT_EQ(received[2][0].toByteArray(), QByteArray());
  EXPECT_EQ(received[3][0].toByteArray().size(), 4096);
  EXPECT_TRUE(received[3][1].toBool());  // cut, and said so

  EXPECT_TRUE(server.send(QByteArray("reply")));
  char buffer[16];
  // The receive waits up to 30 seconds and must get all 5 bytes of the reply.
  EXPECT_EQ(client.receive(buffer, sizeof buffer, 30000), 5);

  client.close();
  ASSERT_TRUE(disconnected.wait(30000));
  EXPECT_FALSE(server.isConnected());
  // Once the client has gone, send() reports failure instead of queuing the data.
  EXPECT_FALSE(server.send(QByteArray("late")));
}

TEST(LocalMessageServer, TurnsAwayASecondClient) {
  LocalMessageServer server(64);
  ASSERT_TRUE(server.listen(uniqueName("single"), nullptr));
  QSignalSpy connected(&server, &LocalMessageServer::connected);
  int errorCode = 0;
  zorv::LocalSocket first = zorv::ConnectLocalSocket(server.path().toStdString(), &errorCode);
  ASSERT_TRUE(connected.wait(30000));
  zorv::LocalSocket second = zorv::ConnectLocalSocket(server.path().toStdString(), &errorCode);
  ASSERT_TRUE(second.isOpen());
  // The server closes the extra connection in its event loop: the second
  // client's receive sees the end.
  char byte;
  // A timeout of 0 makes receive poll. QTRY repeats it while the event loop runs, until it returns
  // 0 for the end of the stream.
  QTRY_COMPARE_WITH_TIMEOUT(second.receive(&byte, 1, 0), 0L, 30000);
  // The turned-away client never raises connected, so the count stays at 1.
  EXPECT_EQ(connected.count(), 1);
}

TEST(LocalMessageServer, CloseRemovesTheSocketFile) {
  LocalMessageServer server(64);
  ASSERT_TRUE(server.listen(uniqueName("closing"), nullptr));
  QString path = server.path();
  EXPECT_TRUE(QFile::exists(path));
  // The socket file must carry no group read bit and no read or write bits for others.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
  server.close();
  EXPECT_FALSE(QFile::exists(path));
  int errorCode = 0;
  // After close(), connecting to the old path must fail.
  EXPECT_FALSE(zorv::ConnectLocalSocket(path.toStdString(), &errorCode).isOpen());
}

}  // namespace
