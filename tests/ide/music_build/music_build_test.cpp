// The build's music export with the music tools installed as ZorvIDE installs
// them: a project's template song is compiled into Build/flash/Music, and a
// program run in the VM loads the exported resource and plays it through
// SDL's disk audio driver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/views/music_tools.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/run_tool.h"
#include "ide/support/temp_project.h"

ZORV_QT_TEST_MAIN(QCoreApplication)

namespace {

QString BinDir() { return QStringLiteral(ZORV_TEST_BIN_DIR); }

TEST(MusicBuild, TemplateSongPlaysInTheVm) {
  InstallMusicTools();
  TempProject project;
  LogRecorder log;
  auto& model = *project.model;
  const std::string song = MusicTemplateJson(1);
  project.write("Music/beat.zms", QByteArray::fromStdString(song));
  model.AddMusicNode(project.path("Music/beat.zms"), project.folder("Music")->Id);
  TResourceBuilder builder(model);
  ASSERT_TRUE(builder.BuildAll()) << Text(log.texts().join('\n'));

  const QString flash = BuildFlashFolder(project.dir());
  QFile exported(flash + "/Music/beat.zmu");
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << Text(log.texts().join('\n'));
  const QByteArray bytes = exported.readAll();
  const MusicCompileResult expected = CompileMusicJson(song);
  ASSERT_TRUE(expected.ok);
  EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(expected.bytes.data()), expected.bytes.size()));
  EXPECT_TRUE(log.texts().contains(QStringLiteral("      + Exported: beat.zmu (%1 bytes)").arg(bytes.size())))
      << Text(log.texts().join('\n'));

  project.write("Code/play.zrv", R"(use Sound
println("load ", Sound.loadMusic("flash:Music/beat.zmu"))
println("play ", Sound.playMusic())
println("init ", Sound.init())
pause(400)
println("playing ", Sound.isMusicPlaying())
Sound.close()
)");
  const QString compiled =
      RunTool(BinDir() + "/ZorvCompiler", {"-i", project.path("Code/play.zrv"), "-o", flash + "/play.zxr"}, project.dir());
  ASSERT_TRUE(QFileInfo::exists(flash + "/play.zxr")) << Text(compiled);
  const QString output = RunTool(BinDir() + "/ZorvVM", {flash + "/play.zxr"}, flash,
                                 {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", flash + "/audio.raw"}});
  QStringList printed;
  for (const QString& line : output.split('\n')) printed << line.trimmed();
  for (const char* line : {"load true", "play true", "init true", "playing true"}) {
    EXPECT_TRUE(printed.contains(QLatin1String(line))) << line << "\n" << Text(output);
  }
  // The kick and the snare reached the device.
  QFile audio(flash + "/audio.raw");
  ASSERT_TRUE(audio.open(QIODevice::ReadOnly)) << Text(output);
  const QByteArray samples = audio.readAll();
  ASSERT_GE(samples.size(), 4096);
  const auto* values = reinterpret_cast<const int16_t*>(samples.constData());
  EXPECT_TRUE(std::any_of(values, values + samples.size() / 2, [](int16_t value) { return value != 0; }));
}

// The compiler the tools install writes its output on its own: a link in the
// output's place is replaced by the compiled file, and what it named stays as
// it was.
TEST(MusicBuild, TheCompiledFileReplacesALinkInItsPlace) {
  TempProject project;
  const std::string song = MusicTemplateJson(1);
  project.write("Music/beat.zms", QByteArray::fromStdString(song));
  QTemporaryDir outside;
  QFile kept(outside.path() + "/kept.zmu");
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("kept");
  kept.close();
  const QString output = project.path("beat.zmu");
  ASSERT_TRUE(QFile::link(kept.fileName(), output));
  std::string error;
  ASSERT_TRUE(CompileMusicSourceFile(project.path("Music/beat.zms").toStdString(), output.toStdString(), error)) << error;
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept");
  EXPECT_FALSE(QFileInfo(output).isSymLink());
  const MusicCompileResult expected = CompileMusicJson(song);
  ASSERT_TRUE(expected.ok);
  EXPECT_EQ(project.read("beat.zmu"), QByteArray(reinterpret_cast<const char*>(expected.bytes.data()), expected.bytes.size()));
}

// Without an installed compiler every project with music fails its build: the
// installation is what ZorvIDE does at start.
TEST(MusicBuild, RefusedSongFailsTheBuild) {
  InstallMusicTools();
  TempProject project;
  LogRecorder log;
  project.write("Music/bad.zms", R"({"version":1,"format":"tracker","instruments":[{"id":0,"type":"tone"}],"rows":[{"ch0":{"note":128}}]})");
  project.model->AddMusicNode(project.path("Music/bad.zms"), project.folder("Music")->Id);
  TResourceBuilder builder(*project.model);
  EXPECT_FALSE(builder.BuildAll());
  EXPECT_TRUE(log.texts().contains(QStringLiteral("      ERROR: row 0 ch0: invalid note"))) << Text(log.texts().join('\n'));
  EXPECT_FALSE(QFileInfo::exists(BuildFlashFolder(project.dir()) + "/Music/bad.zmu"));
}

}  // namespace
