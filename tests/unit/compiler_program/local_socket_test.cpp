/*
 * Checks the local socket layer: how a socket name maps to a file path, the folder a server
 * creates, message framing, and the error codes for missing, busy, stale and too-long paths.
 * RuntimeDirOverride sets or clears XDG_RUNTIME_DIR for one scope and restores the previous state
 * when it ends, so tests do not leak the setting.
 */
#include "platform/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

// Points XDG_RUNTIME_DIR at a test folder for the lifetime of the object.
class RuntimeDirOverride {
 public:
  // A null value unsets the variable. An empty string sets it empty, which the path mapping treats
  // the same as unset.
  explicit RuntimeDirOverride(const char* value) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value != nullptr) {
      setenv("XDG_RUNTIME_DIR", value, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ~RuntimeDirOverride() {
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  // Kept apart from old_ so that an unset variable is restored as unset, not as an empty value.
  bool hadOld_ = false;
  std::string old_;
};

TEST(LocalSocketPath, NamesMapIntoTheUserFolderAndPathsStayAsGiven) {
  {
    RuntimeDirOverride dir("/run/user/1234");
    // A bare name goes under the runtime folder's zorv subfolder; anything with a slash is used
    // unchanged, relative or absolute.
    EXPECT_EQ(zorv::LocalSocketPath("ZORVCompiler12345"), "/run/user/1234/zorv/ZORVCompiler12345");
    EXPECT_EQ(zorv::LocalSocketPath("/tmp/x/sock"), "/tmp/x/sock");
    EXPECT_EQ(zorv::LocalSocketPath("rel/sock"), "rel/sock");
  }
  {
    RuntimeDirOverride dir("");
    // Without a usable runtime folder, names fall back to a per-user folder in /tmp.
    EXPECT_EQ(zorv::LocalSocketPath("N"), "/tmp/zorv-" + std::to_string(getuid()) + "/N");
  }
  {
    RuntimeDirOverride dir(nullptr);
    EXPECT_EQ(zorv::LocalSocketPath("N"), "/tmp/zorv-" + std::to_string(getuid()) + "/N");
  }
}

TEST(LocalSocket, ServerMakesAPrivateFolderAndKeepsMessageBoundaries) {
  TempFolder temp;
  RuntimeDirOverride dir(temp.path().c_str());
  zorv::LocalSocketServer server;
  int error = -1;
  ASSERT_TRUE(server.listen("S1", &error)) << error;
  EXPECT_EQ(server.path(), temp.path() + "/zorv/S1");
  struct stat info;
  ASSERT_EQ(stat((temp.path() + "/zorv").c_str(), &info), 0);
  // The zorv folder is private to its owner: permission bits 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  zorv::LocalSocket client = zorv::ConnectLocalSocket(server.path(), &error);
  ASSERT_TRUE(client.isOpen()) << error;
  zorv::LocalSocket peer = server.accept(5000, &error);
  ASSERT_TRUE(peer.isOpen()) << error;

  EXPECT_EQ(client.send("abcd", 4), 4);
  EXPECT_EQ(client.send("ef", 2), 2);
  char buffer[16];
  // The two sends stay two messages: a 16-byte buffer receives only the first four bytes.
  EXPECT_EQ(peer.receive(buffer, sizeof buffer, 5000), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  bool truncated = false;
  // A message larger than the buffer fills it and sets truncated.
  EXPECT_EQ(peer.receive(buffer, 1, 5000, &truncated), 1);
  EXPECT_TRUE(truncated);

  client.close();
  EXPECT_EQ(peer.receive(buffer, sizeof buffer, 5000), 0);
  // With the client gone, receive returns 0 and send fails with -1 instead of raising SIGPIPE.
  EXPECT_EQ(peer.send("x", 1), -1) << "no SIGPIPE, just an error";

  std::string path = server.path();
  server.close();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "closing removes the socket file";
}

TEST(LocalSocket, AbsentServerAndStaleOrLiveSocketFiles) {
  TempFolder temp;
  int error = 0;
  zorv::LocalSocket none = zorv::ConnectLocalSocket(temp.file("missing"), &error);
  EXPECT_FALSE(none.isOpen());
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(zorv::LocalSocketIsAbsent(error));

  zorv::LocalSocketServer first;
  ASSERT_TRUE(first.listen(temp.file("s"), &error));
  zorv::LocalSocketServer second;
  // A live server's socket file is not taken over; the second listen fails with EADDRINUSE.
  EXPECT_FALSE(second.listen(temp.file("s"), &error));
  EXPECT_EQ(error, EADDRINUSE);

  // The file of a server that ended without removing it: bound, never listened.
  int raw = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string stale = temp.file("stale");
  // The address is zero-initialised and the copy leaves the last byte alone, so the path stays
  // terminated.
  stale.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(raw);
  EXPECT_FALSE(zorv::ConnectLocalSocket(stale, &error).isOpen());
  // A file with no listener refuses connections, which counts as absent, and a new server may
  // listen on it.
  EXPECT_EQ(error, ECONNREFUSED);
  EXPECT_TRUE(zorv::LocalSocketIsAbsent(error));
  zorv::LocalSocketServer replacement;
  ASSERT_TRUE(replacement.listen(stale, &error)) << error;
  EXPECT_TRUE(zorv::ConnectLocalSocket(stale, &error).isOpen());
}

TEST(LocalSocket, AcceptTimesOut) {
  TempFolder temp;
  zorv::LocalSocketServer server;
  int error = 0;
  ASSERT_TRUE(server.listen(temp.file("t"), &error));
  zorv::LocalSocket nobody = server.accept(10, &error);
  EXPECT_FALSE(nobody.isOpen());
  EXPECT_EQ(error, ETIMEDOUT);
}

TEST(LocalSocket, TooLongPathIsAnError) {
  int error = 0;
  // A 205-byte path does not fit sun_path; ENAMETOOLONG does not count as absent.
  EXPECT_FALSE(zorv::ConnectLocalSocket("/tmp/" + std::string(200, 'x'), &error).isOpen());
  EXPECT_EQ(error, ENAMETOOLONG);
  EXPECT_FALSE(zorv::LocalSocketIsAbsent(error));
}

}  // namespace
