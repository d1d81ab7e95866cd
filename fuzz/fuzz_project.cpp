// The project file reader on arbitrary bytes: it refuses the file with a
// ProjectError or reads it; a file it read is written back, and that text
// reads again to the same text.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ide/shell/core/project/project_manager.h"

namespace {

QString Folder() {
  static const QString folder = QString::fromStdString(ScratchFolder());
  return folder;
}

void WriteInput(const char* data, size_t size) {
  QFile file(Folder() + QStringLiteral("/fuzz.zpr"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    std::abort();
  }
}

// The written text, or nothing when the reader refused the file.
bool ReadBack(std::string* text) {
  auto project = TProjectManager::Unconfigured();
  project->ProjectDir = Folder();
  try {
    project->LoadFromFile(QStringLiteral("fuzz.zpr"));
  } catch (const ProjectError&) {
    return false;
  }
  *text = project->ProjectJsonText();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(reinterpret_cast<const char*>(data), size);
  std::string first;
  if (!ReadBack(&first)) return 0;
  WriteInput(first.data(), first.size());
  std::string second;
  if (!ReadBack(&second)) {
    std::fprintf(stderr, "the reader refuses the file it wrote:\n%s\n", first.c_str());
    std::abort();
  }
  if (second != first) {
    std::fprintf(stderr, "a written file reads back differently:\n%s\n---\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
