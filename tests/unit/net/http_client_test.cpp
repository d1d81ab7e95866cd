/*
 * Runs HttpPerform against a local Python test server that is started once for the whole suite and
 * prints its port as its first line. Each test builds an HttpRequest, calls HttpPerform and checks
 * the HttpResponse. created is false for refused URLs. completed is false when the request is cut
 * short. status holds the HTTP code, 0 after a timeout, or HTTP_CONNECTION_ERROR when nothing
 * listens. bodyTooLarge marks a body that passed maxBodyBytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "peer_process.h"
#include "platform/net/http_client.h"

class HttpClientTest : public ::testing::Test {
 protected:
  // The server is started once per suite, not per test, and shared through the static members;
  // ZORV_SOURCE_DIR locates its script.
  static void SetUpTestSuite() {
    std::string script = std::string(std::getenv("ZORV_SOURCE_DIR")) + "/tests/tools/http_test_server.py";
    server_ = new PeerProcess();
    ASSERT_TRUE(server_->Start({"python3", script}, true));
    // Start with readFirstLine blocks until the server prints its first line, which is taken as
    // the port, so requests can begin as soon as this returns.
    base_ = "http://127.0.0.1:" + server_->firstLine();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static PeerProcess* server_;
  static std::string base_;
};
PeerProcess* HttpClientTest::server_ = nullptr;
std::string HttpClientTest::base_;

TEST_F(HttpClientTest, GetAndStatus) {
  HttpRequest request;
  request.url = base_ + "/hello";
  HttpResponse response = HttpPerform(request);
  // Both flags are needed: the timeout case below is created but not completed.
  EXPECT_TRUE(response.created && response.completed);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello world");

  // The same request object is reused; a 404 still carries its body, so a non-200 status alone
  // does not mean a failed transfer.
  request.url = base_ + "/missing";
  response = HttpPerform(request);
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "no such page");
}

TEST_F(HttpClientTest, PostSendsHeadersAndBody) {
  HttpRequest request;
  request.method = "POST";
  request.url = base_ + "/echo";
  request.headers = {{"X-Test", "1"}, {"Content-Type", "text/plain"}};
  request.body = "payload";
  HttpResponse response = HttpPerform(request);
  ASSERT_EQ(response.status, 200);
  // The echo reply is searched for fragments rather than parsed, so header order and formatting do
  // not matter.
  EXPECT_NE(response.body.find("\"body\": \"payload\""), std::string::npos) << response.body;
  EXPECT_NE(response.body.find("[\"X-Test\", \"1\"]"), std::string::npos);
  // A User-Agent arrives even though the request sets none.
  EXPECT_NE(response.body.find("[\"User-Agent\", \"ZORV/0.89.0\"]"), std::string::npos);
  // The word Expect must not appear anywhere in the echoed request, so the client sends no Expect
  // header with the body.
  EXPECT_EQ(response.body.find("Expect"), std::string::npos);
}

TEST_F(HttpClientTest, RefusedUrlsAndFailures) {
  // Each is refused before any connection: malformed text, non-HTTP schemes and the empty string
  // all leave created false.
  for (const char* url : {"not a url", "file:///etc/passwd", "ftp://127.0.0.1/", ""}) {
    HttpRequest request;
    request.url = url;
    EXPECT_FALSE(HttpPerform(request).created) << url;
  }
  HttpRequest request;
  request.url = base_ + "/hang";
  // /hang does not answer within 200 ms, so the request is created but not completed, and status
  // stays 0.
  request.timeoutMs = 200;
  HttpResponse response = HttpPerform(request);
  EXPECT_TRUE(response.created);
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.status, 0);

  // FreeLoopbackPort returns a port that was bound and then released, so nothing listens there and
  // the result is HTTP_CONNECTION_ERROR rather than the 0 a timeout gives.
  request.url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
  response = HttpPerform(request);
  EXPECT_EQ(response.status, HTTP_CONNECTION_ERROR);
}

// A body beyond the limit stops the transfer: the response fails, and what
// was kept never passes the limit.
TEST_F(HttpClientTest, BodiesBeyondTheLimitFail) {
  HttpRequest request;
  request.url = base_ + "/big";
  // /big serves 3 MiB: a 1 MiB limit fails with bodyTooLarge and keeps at most 1 MiB, while a 4
  // MiB limit lets all 3 MiB arrive.
  request.maxBodyBytes = 1 << 20;
  HttpResponse response = HttpPerform(request);
  EXPECT_TRUE(response.created);
  EXPECT_FALSE(response.completed);
  EXPECT_TRUE(response.bodyTooLarge);
  EXPECT_LE(response.body.size(), (size_t)1 << 20);
  request.maxBodyBytes = 4 << 20;
  response = HttpPerform(request);
  EXPECT_TRUE(response.completed && !response.bodyTooLarge);
  EXPECT_EQ(response.body.size(), (size_t)3 << 20);
}

TEST(HttpHeaders, LineBreaksAreUnsafe) {
  // A value passes only without line breaks: a CR LF pair and a lone LF are both rejected, so a
  // value cannot start a new header line.
  EXPECT_TRUE(IsSafeHeaderText("text/plain"));
  EXPECT_FALSE(IsSafeHeaderText("a\r\nX-Injected: 1"));
  EXPECT_FALSE(IsSafeHeaderText("a\nb"));
}
