// Shared helpers of the program file tests: a fresh VM per test, a scratch
// folder, files built byte by byte, captured loader output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "vm/loader.h"
#include "vm/memory.h"
#include "vm/program_format.h"
#include "vm/string.h"
#include "vm/vm.h"

class ProgramFileTest : public testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("zorv-loader-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    FreeVM();
    std::filesystem::remove_all(folder_);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
  }

  // A complete file: header (digest of the body unless given), marker, body.
  static std::string MakeProgram(const std::string& body, uint32_t functionCount, ZxrHeader header = DefaultHeader(),
                                 bool computeDigest = true, const std::string& gap = "") {
    header.bodySize = header.bodySize ? header.bodySize : (uint32_t)body.size();
    header.functionCount = functionCount;
    if (computeDigest) Sha256Digest(body.data(), body.size(), header.digest);
    uint8_t bytes[kProgramHeaderSize];
    EncodeZxrHeader(header, bytes);
    std::string file((const char*)bytes, sizeof bytes);
    if (header.headerSize > kProgramHeaderSize) file.append(header.headerSize - kProgramHeaderSize, '\0');
    return file + gap + kProgramCodeMarker + body;
  }
  static ZxrHeader DefaultHeader() {
    ZxrHeader header{};
    header.magic = kProgramMagic;
    header.minorVersion = kProgramMinorVersion;
    header.patchVersion = kProgramPatchVersion;
    header.headerSize = kProgramHeaderSize;
    return header;
  }

  // The record of a function: tag line, code, constants, lines.
  static std::string Record(const std::string& tagAndName, const std::string& rest, const std::string& code,
                            const std::string& constants = "CN 0\n", const std::string& lines = "LN 0\n\n") {
    return tagAndName + " " + rest + " " + std::to_string(code.size()) + "\n" + code + "\n" + constants + lines;
  }
  // NIL RETURN HALT: the smallest sound body.
  static std::string ReturnNil() { return std::string("\x08\x06\x00", 3); }

  // Loads with the standard output captured.
  Value Load(const std::string& path, std::string* output) {
    testing::internal::CaptureStdout();
    Value result = LoadProgram(path.c_str());
    std::fflush(stdout);
    *output = testing::internal::GetCapturedStdout();
    return result;
  }

  std::filesystem::path folder_;
};
