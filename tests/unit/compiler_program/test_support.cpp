#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& content) const {
  std::filesystem::path target = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
}

std::vector<std::string> ReadFrames(zorv::LocalSocket& socket, int timeoutMs) {
  std::vector<std::string> bodies;
  for (;;) {
    unsigned char count[8];
    bool truncated = false;
    long received = socket.receive(count, sizeof count, timeoutMs, &truncated);
    if (received <= 0) break;
    EXPECT_EQ(received, 4) << "the length travels as its own 4-byte message";
    if (received != 4) break;
    uint32_t size = count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24;
    std::string body(size + 16, '\0');
    received = socket.receive(body.data(), body.size(), timeoutMs, &truncated);
    EXPECT_EQ(received, static_cast<long>(size)) << "the body travels as one message";
    if (received < 0) break;
    body.resize(static_cast<size_t>(received));
    bodies.push_back(body);
  }
  return bodies;
}
