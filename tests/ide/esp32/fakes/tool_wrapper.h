// A fake program (fake_tool.h) installed as a program often is under another
// name: a small wrapper that starts the real one as its child.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "fake_tool.h"

// What the IDE runs in place of the program.
enum class Wrapper {
  None,    // the fake itself
  Python,  // a Python script that runs the fake with subprocess.run, which
           // closes every descriptor it was given but the standard streams
  Shell,   // a shell script that runs the fake as its child (no exec)
};

struct WrapperRow {
  const char* name;
  Wrapper wrapper;
};
inline constexpr WrapperRow kWrappers[] = {
    {"the program itself", Wrapper::None},
    {"a Python wrapper (subprocess.run)", Wrapper::Python},
    {"a shell wrapper", Wrapper::Shell},
};

// Writes a wrapper of that kind at path (its folder made when missing) that runs program with its own
// arguments and ends as it did.
inline void WriteWrapper(Wrapper wrapper, const QString& path, const QString& program) {
  ASSERT_FALSE(program.contains('\'') || program.contains('"') || program.contains('\\')) << program.toStdString();
  QByteArray script;
  if (wrapper == Wrapper::Python) {
    script = "#!/usr/bin/python3\nimport subprocess\nimport sys\n\nsys.exit(subprocess.run([\"" +
             QFile::encodeName(program) + "\"] + sys.argv[1:]).returncode)\n";
  } else {
    script = "#!/bin/sh\n'" + QFile::encodeName(program) + "' \"$@\"\nexit $?\n";
  }
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(script);
  file.close();
  ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// A fake program as the IDE finds it at folder/name: there itself, or a
// wrapper there that runs the fake from a folder of its own (real).
class ToolAt {
 public:
  ToolAt(Wrapper wrapper, const QString& folder, const QString& name, const QString& real)
      : fake_(wrapper == Wrapper::None ? folder : real, name), path_(folder + "/" + name) {
    if (wrapper != Wrapper::None) WriteWrapper(wrapper, path_, fake_.path());
  }

  const FakeTool& fake() const { return fake_; }
  // What the IDE runs.
  const QString& path() const { return path_; }

 private:
  FakeTool fake_;
  QString path_;
};
