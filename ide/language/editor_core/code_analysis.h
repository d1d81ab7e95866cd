// The live analysis of the code editor's documents, without widgets: a pause
// after the last edit of the active source document (500, 1000 or 1500 ms by
// its length) the text is parsed, its types inferred and the project checked
// on a worker thread, and the result installed on this thread unless it went
// stale meanwhile; a document that is left, shown or hovered with an unparsed
// edit is parsed here at once. The window draws the marks when told
// (`analysed`).
//
// Threads: everything here runs on the GUI thread except AnalyseSnapshot on
// the one worker, which reads only the snapshot's copies
// (TCodeProject::SnapshotForAnalysis). A result is installed only while its
// document is still open, of the revision the snapshot was taken at and not
// parsed meanwhile; a result of a project that changed under it is refused and
// the text analysed again. Replaced trees and tables are freed on a worker.
//
// Errors: what goes wrong parsing or checking goes to the output console
// ("Parser Error: ...", "Checker Error: ...") through RunGuarded; nothing is thrown.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct TAnalysisResult;
class TCodeDocument;
class TCodeDocuments;
class TErrorManager;
class TProjectManager;
struct TParsedText;

class TCodeAnalysis : public QObject {
  Q_OBJECT

 public:
  // project and errors may be null (then nothing is analysed, resp. nothing reported).
  TCodeAnalysis(TProjectManager* project, TErrorManager* errors, TCodeDocuments& documents,
                QObject* parent = nullptr);
  // An analysis under way ends on its own (the pool waits for it); its
  // result, like those not started yet, is dropped.
  ~TCodeAnalysis() override;

  // The document the user works in (the active tab's); null for none.
  std::function<TCodeDocument*()> activeDocument;
  // The document's analysis was installed: its diagnostics are current.
  std::function<void(TCodeDocument&)> analysed;

  // The active source document was edited; it has that many lines.
  void Edited(int lineCount);
  // The timer's end: the active document's edit goes to the worker; without
  // one, the document is analysed at once.
  void TimerFired();
  // Parses the document when it has an unparsed edit, checks it, and tells
  // `analysed` (this thread).
  void Analyse(TCodeDocument& document);
  // The document is left for another: an unparsed edit is parsed and checked now.
  void Leaving(TCodeDocument& document);
  // The document closes: its pending analysis is dropped.
  void Closing(TCodeDocument& document);

  // Restarted by every edit of the active source document.
  QTimer& Timer() { return timer_; }
  // Analyses handed to the worker that have not come back yet.
  int BackgroundAnalyses() const { return backgroundAnalyses_; }

 private:
  bool Parse(TCodeDocument& document);
  bool InstallParsed(TCodeDocument& document, TParsedText parsed);
  void Check(TCodeDocument& document);
  void StartBackground(TCodeDocument& document);
  void InstallBackground(const std::shared_ptr<TAnalysisResult>& result, const QString& error, int32_t nodeId,
                         uint64_t revision, uint64_t ticket);

  TProjectManager* project_;
  TErrorManager* errors_;
  TCodeDocuments& documents_;
  QTimer timer_;
  // The latest analysis handed to the worker, per node id.
  std::map<int32_t, uint64_t> tickets_;
  uint64_t lastTicket_ = 0;
  int backgroundAnalyses_ = 0;
  // One worker: a newer analysis waits for the one under way, and analyses
  // not started yet are dropped when a newer one is queued.
  QThreadPool pool_;
  // Frees replaced trees and type tables away from this thread.
  QThreadPool disposal_;
};
