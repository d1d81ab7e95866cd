// Runs one owner-only writer of the IDE shell's core, so that a test can
// watch its files being created (under strace) and see what it refuses:
//   owner_only_writer agents|mqtt-defaults CONFIG_FOLDER
//   owner_only_writer windows-cfg|windows-boot CONFIG_FOLDER PROJECT
// What the writer logs goes to standard output, a failure's reason to
// standard error; the exit code is 1 when the write failed.
#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/settings/agents_settings.h"

namespace {

class StandardOutputSink : public LogSink {
 public:
  StandardOutputSink() { SetLogSink(this); }
  ~StandardOutputSink() override { SetLogSink(nullptr); }
  void appendLog(const QString& text, LogColor, bool) override { std::printf("%s\n", text.toUtf8().constData()); }
};

bool fail(const QString& error) {
  std::fprintf(stderr, "%s\n", error.toUtf8().constData());
  return false;
}

bool write(const QString& writer, const QString& configFolder, const QString& project) {
  if (writer == QLatin1String("agents")) {
    TZorvAgentsSettings settings(configFolder);
    settings.Providers[0].ApiKey = QStringLiteral("sk-secret");
    QString error;
    return settings.SaveAgentsSettings(&error) || fail(error);
  }
  if (writer == QLatin1String("mqtt-defaults")) {
    QString error;
    MqttDefaults::Load(configFolder, &error);
    return error.isEmpty() || fail(error);
  }
  TWindowsVMConfigManager config(configFolder);
  if (writer == QLatin1String("windows-cfg")) return config.SaveConfig(project);
  if (writer == QLatin1String("windows-boot")) return config.DeployBootConfig(project);
  return fail(QStringLiteral("unknown writer ") + writer);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: owner_only_writer WRITER CONFIG_FOLDER [PROJECT]\n");
    return 2;
  }
  StandardOutputSink sink;
  return write(arguments[1], arguments[2], arguments.value(3)) ? 0 : 1;
}
