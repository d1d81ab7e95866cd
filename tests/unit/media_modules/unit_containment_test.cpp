// Media files are read beneath their storage unit: a link in the unit that
// leads out of it is refused, with a message saying so, whichever module
// loads the file. Links that stay inside the unit are followed.
#include <unistd.h>

#include "media_modules_fixture.h"

namespace {

namespace fs = std::filesystem;

class MediaContainmentTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    outside_ = Folder() + "-outside";
    fs::create_directories(outside_);
  }
  void TearDown() override {
    MediaModulesTest::TearDown();
    for (const std::string& name : made_) fs::remove(PathOf(name));
    fs::remove_all(outside_);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    made_.push_back(name);
    FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void WriteImage(const std::string& name) {
    made_.push_back(name);
    WriteBmp(name, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  }
  // Moves a file of the unit out of it and leaves a link to it in its place.
  void MoveOut(const std::string& name) {
    fs::rename(PathOf(name), outside_ + "/" + name);
    fs::create_symlink(outside_ + "/" + name, PathOf(name));
  }
  void Link(const std::string& name, const std::string& target) {
    made_.push_back(name);
    fs::create_symlink(target, PathOf(name));
  }

  // The shown result of a call and what it printed.
  struct Outcome {
    std::string result;
    std::string printed;
  };
  Outcome Load(int module, const char* native, const std::string& path) {
    Scope scope;
    testing::internal::CaptureStdout();
    std::string result = Shown(Open(module), native, {path.c_str()});
    return {result, testing::internal::GetCapturedStdout()};
  }

  std::string outside_;
  std::vector<std::string> made_;
};

constexpr const char* kLeadsOut = "it leads out of its storage unit";

TEST_F(MediaContainmentTest, EveryLoaderRefusesALinkOutOfTheUnit) {
  OpenWindow();
  WriteImage("contained_in.bmp");
  WriteImage("contained_out.bmp");
  MoveOut("contained_out.bmp");
  Link("contained_alias.bmp", "contained_in.bmp");  // stays inside: followed
  Link("contained_dir", outside_);                  // a folder link out
  fs::copy_file(outside_ + "/contained_out.bmp", outside_ + "/in_dir.bmp");
  const std::string gmap{'G', 'M', 'A', 'P', 1, 2, 0, 1, 0, 8, 8, 0, 5, 6};
  WriteFile("contained_in.gmap", gmap);
  WriteFile("contained_out.gmap", gmap);
  MoveOut("contained_out.gmap");
  const std::string sprite = R"({"frameWidth": 2, "frameHeight": 2, "totalFrames": 1, "suffix": 1})";
  WriteFile("contained_spr.json", sprite);
  WriteImage("contained_spr_0.bmp");
  WriteFile("contained_meta.json", sprite);
  WriteImage("contained_meta_0.bmp");
  MoveOut("contained_meta.json");
  WriteFile("contained_frame.json", sprite);
  WriteImage("contained_frame_0.bmp");
  MoveOut("contained_frame_0.bmp");

  const int bitmap = NativeModuleIndexOf_Bitmap, grid = NativeModuleIndexOf_GridMap;
  const int sprites = NativeModuleIndexOf_Sprite, display = NativeModuleIndexOf_Display;
  const std::string outMap = PathOf("contained_out.gmap");
  struct Case {
    int module;
    const char* native;
    std::string path;
    std::string result;  // a prefix for the objects that load
    bool refusalPrinted;
  };
  const Case cases[] = {
      {bitmap, "load", "contained_in.bmp", "<object>", false},
      {bitmap, "load", "contained_alias.bmp", "<object>", false},
      {bitmap, "load", "contained_out.bmp", "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'contained_out.bmp'.", true},
      {bitmap, "load", "flash:contained_dir/in_dir.bmp",
       "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'flash:contained_dir/in_dir.bmp'.", true},
      {grid, "load", "contained_in.gmap", "<object>", false},
      {grid, "load", "contained_out.gmap", "ERR_FILE_NOT_FOUND: Cannot open file '" + outMap + "': " + kLeadsOut + ".",
       false},
      {sprites, "load", "contained_spr.spr", "<object>", false},
      {sprites, "load", "contained_meta.spr",
       std::string("ERR_FILE_NOT_FOUND: Cannot load metadata file contained_meta.json: ") + kLeadsOut + ".", false},
      {sprites, "load", "contained_frame.spr", "Error(18)", true},
      {display, "loadBG", "contained_in.bmp", "true", false},
      {display, "loadBG", "contained_out.bmp", "false", true},
      {display, "loadTFT", "contained_alias.bmp", "true", false},
      {display, "loadTFT", "contained_out.bmp", "Error(23)", true},
  };
  for (const Case& c : cases) {
    Outcome outcome = Load(c.module, c.native, c.path);
    EXPECT_EQ(outcome.result, c.result) << c.native << " " << c.path << "\n" << outcome.printed;
    if (c.refusalPrinted) {
      EXPECT_NE(outcome.printed.find(std::string("could not be opened: ") + kLeadsOut + "."), std::string::npos)
          << c.native << " " << c.path << "\n" << outcome.printed;
    }
  }
}

// A sprite's description far larger than any sprite needs is refused before
// it is read whole.
TEST_F(MediaContainmentTest, AnOversizedSpriteDescriptionIsRefused) {
  WriteFile("contained_big.json", "{\"frameWidth\": 2" + std::string(5 << 20, ' ') + "}");
  const Outcome outcome = Load(NativeModuleIndexOf_Sprite, "load", "contained_big.spr");
  EXPECT_EQ(outcome.result, "ERR_FILE_NOT_FOUND: Cannot load metadata file contained_big.json: it is too large.")
      << outcome.printed;
}

}  // namespace
