// ReadJson's time limit counts the reading thread's processor time: a reader
// that gets no processor for a while (a busy machine) still reads the text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/json_reader.h"

namespace {

std::string ManyMembers(int count) {
  std::string text = "{";
  for (int i = 0; i < count; i++) text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
  return text + "}";
}

// A child reads a text that takes it a small part of its limit, and is held
// stopped for longer than the whole limit as soon as it has begun.
TEST(JsonReaderTime, ATextReadWhileTheReaderGetsNoProcessorIsStillRead) {
  const std::string text = ManyMembers(20000);
  JsonLimits limits;
  limits.maxTime = std::chrono::milliseconds(2000);
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(started[0]);
    nlohmann::ordered_json value;
    std::string error;
    const char byte = 1;
    if (::write(started[1], &byte, 1) != 1) ::_exit(3);
    const bool read = ReadJson(text, value, error, limits) && value.size() == 20000;
    ::_exit(read ? 0 : 1);
  }
  ::close(started[1]);
  char byte = 0;
  ASSERT_EQ(::read(started[0], &byte, 1), 1);
  ::close(started[0]);
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  // What is measured here: time that passes while the reader is stopped.
  std::this_thread::sleep_for(limits.maxTime + std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(child, SIGCONT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read was refused after the reader was held";
}

}  // namespace
