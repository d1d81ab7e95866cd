// Opening and closing a project whose file lists 5,000 code files that do not
// exist (a project copied without its files), as the IDE does it: the model
// read from the project file, every code file parsed and the types inferred,
// then the project closed. The reference is one stat per listed file, timed in
// the same run; the goal is at most one second for the whole.
//   project_open [files]      (default 5000)
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"

namespace {

QByteArray ProjectText(int files) {
  std::string nodes;
  for (int i = 0; i < files; i++) {
    nodes += (i ? "," : "") + std::string("{\"id\":") + std::to_string(10 + i) + ",\"name\":\"f" + std::to_string(i) +
             ".zrv\",\"filename\":\"f" + std::to_string(i) + ".zrv\",\"filepathrelative\":\"Code\\\\Gone\\\\f" +
             std::to_string(i) + ".zrv\",\"filesize\":10,\"nodetype\":1,\"metadata\":{}}";
  }
  const std::string text =
      "{\"projectname\":\"Missing\",\"description\":\"\",\"mainfilename\":\"f0.zrv\",\"mainfileid\":10,"
      "\"nodes\":[{\"id\":0,\"name\":\"Code\",\"filename\":\"\",\"filepathrelative\":\"Code\",\"filesize\":0,"
      "\"nodetype\":0,\"metadata\":{},\"children\":[{\"id\":5,\"name\":\"Gone\",\"filename\":\"Gone\","
      "\"filepathrelative\":\"Code\\\\Gone\",\"filesize\":0,\"nodetype\":0,\"metadata\":{},\"children\":[" +
      nodes + "]}]}]}";
  return QByteArray::fromStdString(text);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  QTemporaryDir temp;
  const QString folder = temp.path() + "/project";
  QDir().mkpath(folder + "/Code");
  QFile file(folder + "/Missing.zpr");
  if (!file.open(QIODevice::WriteOnly) || file.write(ProjectText(files)) < 0) return 1;
  file.close();
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  TProjectManager model(temp.path() + "/config", temp.path() + "/ide");

  QElapsedTimer timer;
  timer.start();
  int missing = 0;
  for (int i = 0; i < files; i++) {
    struct stat info;
    const QByteArray path = QFile::encodeName(folder + "/Code/Gone/f" + QString::number(i) + ".zrv");
    missing += stat(path.constData(), &info) != 0;
  }
  const double reference = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  timer.restart();
  model.OpenProject(folder + "/Missing.zpr");
  model.ParseAllAndInfer();
  const size_t listed = model.CodeFiles().size();
  model.ClearProject();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  std::printf("project_open: %d missing code files (%zu listed, %d stats missed): open and close %.3f s, "
              "a stat each %.3f s, ratio %.1f; goal <= 1 s: %s; prompts: %zu\n",
              files, listed, missing, seconds, reference, seconds / (reference > 0 ? reference : 1e-9),
              seconds <= 1.0 ? "met" : "missed", prompter.prompts().size());
  return 0;
}
