// The simulator window over a temporary project, and the fake VM: a python3
// helper (fake_vm.py) that creates the block under the test's own name and
// reads back what the window writes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <atomic>
#include <memory>
#include <string>

#include "ide/simulator/views/simulator_window.h"
#include "ide/support/temp_project.h"

// Runs fake_vm.py as a child process and talks to it one line at a time. The block name goes to
// the helper as an argument and into ZORV_SIM_MEM_NAME in this process's environment, where the
// window under test can find it.
class FakeVm {
 public:
  FakeVm() {
    static std::atomic<int> counter{0};
    // The pid and a static counter keep names apart, both between test processes and between
    // successive fakes in one process; a second fake in pid 4242 gets "/ZorvSimFakeVm_4242_1".
    name_ = QStringLiteral("/ZorvSimFakeVm_%1_%2").arg(getpid()).arg(counter++);
    qputenv("ZORV_SIM_MEM_NAME", name_.toUtf8());
    // The helper's stderr goes straight to the test's stderr, so only answers arrive on the stdout
    // channel that Line() reads.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/simulator/fake_vm.py"), name_});
    // This is false if the helper fails to start within 10 s or its first line is not "ready";
    // tests check ready() before using it.
    ready_ = process_.waitForStarted(10000) && Line() == "ready";
  }
  // Sends quit first and kills the helper only if it has not exited after 5 s, so no helper
  // outlives the test.
  ~FakeVm() {
    if (process_.state() == QProcess::Running) {
      process_.write("quit\n");
      if (!process_.waitForFinished(5000)) process_.kill();
    }
  }
  bool ready() const { return ready_; }
  // Every request gets exactly one answer line, read in order; a command that answers nothing
  // would stall for 10 s.
  std::string Command(const QByteArray& line) {
    process_.write(line + '\n');
    return Line();
  }
  // If the helper is silent, std::stoi throws on "<no answer>", so the test fails instead of
  // reading a made-up number.
  int Get(size_t offset) { return std::stoi(Command("get " + QByteArray::number((qulonglong)offset))); }
  int Get16(size_t offset) { return std::stoi(Command("get16 " + QByteArray::number((qulonglong)offset))); }

 private:
  // Waits up to 10 s for each chunk of data until a whole line is buffered.
  std::string Line() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(10000)) return "<no answer>";
    }
    return process_.readLine().trimmed().toStdString();
  }
  QString name_;
  QProcess process_;
  bool ready_ = false;
};

struct SimWindow {
  explicit SimWindow(bool withProject = true) {
    hasProject = withProject;
    // The lambda checks hasProject on every call. SimWindow(false) therefore hands the window an
    // empty folder, and it saves nothing.
    form = new TfrmZorvSim([this] { return hasProject ? project.dir() : QString(); }, project.prompter);
    // close() in a test must not delete the form, because the destructor deletes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->Timer().stop();  // ticks run by hand
    // The window reads `now` as its clock, so tests move time forward by setting it.
    form->SetClock([this] { return now; });
    form->resize(1300, 800);
  }
  ~SimWindow() { delete form; }

  void Wiring(const QByteArray& json) { project.write(QStringLiteral("Config/zorv_sim.json"), json); }
  template <typename Card>
  Card* CardOf(int gpio) const {
    return dynamic_cast<Card*>(form->FindDevice(gpio));
  }
  std::string Cell(int row, int column) const {
    return form->Pins().data(form->Pins().index(row, column)).toString().toStdString();
  }

  TempProject project;
  bool hasProject = true;
  uint64_t now = 0;
  TfrmZorvSim* form = nullptr;
};
