/*
 * Tests three storage path helpers. SplitUnitPath splits a script path into a storage unit and a
 * path that starts with a separator. ResolveHostPath maps a unit and unit path onto a host path
 * under g_programFolder, refusing paths that climb out. SetProgramFolder derives that folder from
 * the program path. The tests write the globals vm.storageUnit and g_programFolder directly and
 * set them back at the end, because those globals outlive each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vm/launch.h"
#include "vm/storage_paths.h"
#include "vm/vm.h"

namespace {

// currentUnit is stored in vm.storageUnit before the call. A path without a recognized lowercase
// unit prefix takes that unit, as the "Flash/x" and "SD/y.bin" rows show.
struct SplitCase {
  const char* scriptPath;
  int32_t currentUnit;
  int32_t unit;
  const char* rest;
};

// When host is null, the call must also leave buffer as an empty string.
struct ResolveCase {
  const char* programFolder;
  int32_t unit;
  const char* unitPath;
  const char* host;  // null: refused
};

// The final byte of g_programFolder is never written. strncpy pads a shorter folder with zeros, so
// each call fully replaces a longer earlier folder.
void UseProgramFolder(const char* folder) {
  std::strncpy(g_programFolder, folder, sizeof g_programFolder - 1);
}

}  // namespace

TEST(StoragePaths, SplitUnitPathPicksTheUnitAndALeadingSeparator) {
  const SplitCase cases[] = {
      {"flash:/data/a.txt", STORAGE_SD, STORAGE_FLASH, "/data/a.txt"},
      {"sd:log.txt", STORAGE_FLASH, STORAGE_SD, "/log.txt"},
      {"Flash/x", STORAGE_SD, STORAGE_SD, "/x"},
      {"flash\\x", STORAGE_FLASH, STORAGE_FLASH, "/x"},
      {"SD/y.bin", STORAGE_FLASH, STORAGE_FLASH, "/y.bin"},
      {"flash/sd/z", STORAGE_FLASH, STORAGE_FLASH, "/sd/z"},
      {"FLASH:/a", STORAGE_SD, STORAGE_SD, "/FLASH:/a"},  // the unit prefixes are case-sensitive
      {"\\notes.txt", STORAGE_FLASH, STORAGE_FLASH, "\\notes.txt"},
      {"", STORAGE_FLASH, STORAGE_FLASH, "/"},
  };
  for (const SplitCase& c : cases) {
    // Paths without a unit prefix fall back to this unit.
    vm.storageUnit = c.currentUnit;
    int32_t unit = -1;
    char buffer[64];
    ASSERT_TRUE(SplitUnitPath(c.scriptPath, &unit, buffer, sizeof buffer)) << c.scriptPath;
    EXPECT_EQ(unit, c.unit) << c.scriptPath;
    EXPECT_STREQ(buffer, c.rest) << c.scriptPath;
  }
  // Restores flash as the current unit for later tests.
  vm.storageUnit = STORAGE_FLASH;
}

TEST(StoragePaths, AnOverLongPathIsRefusedNotCut) {
  int32_t unit;
  char buffer[8];
  // The buffer holds 8 bytes: the added '/', six letters and the terminator fit exactly, while
  // seven letters would need 9.
  EXPECT_TRUE(SplitUnitPath("abcdef", &unit, buffer, sizeof buffer));  // "/abcdef" and the terminator fill it
  EXPECT_STREQ(buffer, "/abcdef");
  EXPECT_FALSE(SplitUnitPath("abcdefg", &unit, buffer, sizeof buffer));
  // A refused path leaves an empty string, never a cut one.
  EXPECT_STREQ(buffer, "");
  UseProgramFolder("/p");
  // "/p/abc" plus its terminator is 7 bytes; "/p/abcdef" would need 10, so the next call fails.
  EXPECT_TRUE(ResolveHostPath(buffer, sizeof buffer, STORAGE_FLASH, "/abc"));  // "/p/abc"
  EXPECT_FALSE(ResolveHostPath(buffer, sizeof buffer, STORAGE_FLASH, "/abcdef"));
  EXPECT_STREQ(buffer, "");
}

TEST(StoragePaths, ResolveHostPathMapsUnitsToFoldersAndNeverClimbsOut) {
  const ResolveCase cases[] = {
      {"/p/Build/Flash", STORAGE_FLASH, "/flash/img/a.bmp", "/p/Build/Flash/img/a.bmp"},
      {"/p/Build/Flash", STORAGE_SD, "/log.txt", "/p/Build/sd/log.txt"},
      {"/p/Build/Flash/", STORAGE_SD, "sd\\deep\\x.txt", "/p/Build/sd/deep/x.txt"},
      {"/p/Build/Flash//", STORAGE_FLASH, "//a.txt", "/p/Build/Flash/a.txt"},
      {"proj", STORAGE_SD, "/a", "proj/sd/a"},
      {"/", STORAGE_FLASH, "/a.txt", "/a.txt"},
      // A bare program file name: the current folder, never the file system root.
      {"", STORAGE_FLASH, "/a.txt", "./a.txt"},
      {"", STORAGE_SD, "/a.txt", "./sd/a.txt"},
      {"/p/f", STORAGE_FLASH, "/dir..name/..x", "/p/f/dir..name/..x"},
      {"/p/f", STORAGE_FLASH, "/../secret", nullptr},
      {"/p/f", STORAGE_SD, "/a/../../b", nullptr},
      {"/p/f", STORAGE_FLASH, "\\..\\b", nullptr},
      {"/p/f", STORAGE_FLASH, "/a/..", nullptr},
  };
  for (const ResolveCase& c : cases) {
    UseProgramFolder(c.programFolder);
    char buffer[256];
    const bool resolved = ResolveHostPath(buffer, sizeof buffer, c.unit, c.unitPath);
    EXPECT_EQ(resolved, c.host != nullptr) << c.programFolder << " " << c.unitPath;
    // Comparing against "" on refusal checks that the call cleared the buffer.
    EXPECT_STREQ(buffer, c.host ? c.host : "") << c.programFolder << " " << c.unitPath;
  }
  // Leaves an empty program folder for later tests.
  UseProgramFolder("");
}

TEST(StoragePaths, TheProgramFolderIsTheParentOfTheProgramPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"main.zxr", ""},  // the current folder, never the root
      {"/p/Build/Flash/main.zxr", "/p/Build/Flash"},
      {"rel/dir//main.zxr", "rel/dir"},
      {"win\\style\\main.zxr", "win\\style"},
      {"/main.zxr", "/"},
      {"./main.zxr", "."},
  };
  for (const auto& [path, folder] : cases) {
    ASSERT_TRUE(SetProgramFolder(path)) << path;
    EXPECT_STREQ(g_programFolder, folder) << path;
  }
  // A 5000-character folder must make the call return false.
  EXPECT_FALSE(SetProgramFolder((std::string(5000, 'a') + "/main.zxr").c_str()));
  // Resets the program folder so later tests start from it.
  SetProgramFolder("");
}
