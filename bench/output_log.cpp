// 5,000 lines logged into the output window, as opening a project whose 5,000
// files are missing logs them. The reference is the same lines appended to a
// bare text box, timed in the same run.
//   output_log [lines]      (default 5000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>

#include "ide/shell/core/log_output.h"
#include "ide/shell/views/output_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;

  QTextEdit bare;
  bare.resize(800, 400);
  bare.show();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < lines; i++) bare.append(QStringLiteral("File not found: Code/Gone/f%1.zrv").arg(i));
  QCoreApplication::processEvents();
  const double reference = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  TOutputWin output;
  output.resize(800, 400);
  output.show();
  SetLogYieldHook([] {});
  timer.restart();
  for (int i = 0; i < lines; i++) LogOutput(QStringLiteral("File not found: Code/Gone/f%1.zrv").arg(i), LogColors::Yellow);
  QCoreApplication::processEvents();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  SetLogYieldHook(nullptr);

  std::printf("output_log: %d lines into the output window %.3f s, into a bare text box %.3f s, ratio %.1f\n", lines,
              seconds, reference, seconds / (reference > 0 ? reference : 1e-9));
  return 0;
}
