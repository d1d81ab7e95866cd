/*
 * Parses and checks code documents either at once on the calling thread (Analyse, Leaving) or,
 * once the debounce timer fires, on a single-thread pool whose result returns through a
 * QFutureWatcher. Each background run gets a ticket recorded per node id in tickets_.
 * InstallBackground drops a result whose ticket, document revision or reparse flag no longer
 * match, so only the newest analysis of an unchanged text is installed. A successful install on
 * either path clears the document's reparse flag and the node's IsASTDirty. Each returned result
 * object is then moved to a second single-thread pool and destroyed there.
 */
#include "ide/language/editor_core/code_analysis.h"

#include <QFutureWatcher>
#include <QPromise>


#include "ide/language/core/analysis/background_analysis.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/editing/editor_marks.h"
#include "ide/language/editor_core/code_documents.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/project/project_manager.h"

namespace {

// Parsing and analysing report to the output console, in light red.
ErrorReport ParserErrorReport() { return LogReport(QStringLiteral("Parser Error")); }
ErrorReport CheckerErrorReport() { return LogReport(QStringLiteral("Checker Error")); }

// What a worker's analysis hands back: the result, or why there is none.
struct BackgroundAnalysis {
  // Null when the analysis threw; Error then holds the text RunGuarded reported.
  std::shared_ptr<TAnalysisResult> Result;
  QString Error;
};

}  // namespace

TCodeAnalysis::TCodeAnalysis(TProjectManager* project, TErrorManager* errors, TCodeDocuments& documents,
                             QObject* parent)
    : QObject(parent), project_(project), errors_(errors), documents_(documents) {
  // Single-shot, so each Edited call restarts the wait instead of stacking timeouts.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TCodeAnalysis::TimerFired);
  // One thread each: background analyses run one at a time, and so do disposals.
  pool_.setMaxThreadCount(1);
  disposal_.setMaxThreadCount(1);
}

// Clearing drops the queued tasks; QThreadPool's destructor then waits for the one running.
TCodeAnalysis::~TCodeAnalysis() { pool_.clear(); }

void TCodeAnalysis::Edited(int lineCount) {
  // The delay comes from AnalysisDelayMs by line count, so longer files wait longer after each
  // keystroke.
  timer_.setInterval(AnalysisDelayMs(lineCount));
  timer_.start();
}

void TCodeAnalysis::TimerFired() {
  timer_.stop();
  TCodeDocument* document = activeDocument ? activeDocument() : nullptr;
  if (document == nullptr || !document->IsCodeFile()) return;
  // An unparsed edit goes to the worker; a document already parsed is only rechecked here.
  if (document->NeedsReparse()) {
    StartBackground(*document);
  } else {
    Analyse(*document);
  }
}

void TCodeAnalysis::Analyse(TCodeDocument& document) {
  if (!document.IsCodeFile()) return;
  if (document.NeedsReparse()) Parse(document);
  // Checked only when parsing succeeded or was not needed; a failed parse leaves NeedsReparse set
  // and skips the check.
  if (!document.NeedsReparse()) Check(document);
  if (analysed) analysed(document);
}

void TCodeAnalysis::Leaving(TCodeDocument& document) {
  if (!document.NeedsReparse()) return;
  // The pending timer is stopped because the edit is handled here, synchronously.
  timer_.stop();
  if (Parse(document)) Check(document);
}

void TCodeAnalysis::Closing(TCodeDocument& document) {
  // Forgetting the ticket makes any result for this node that is still on the worker stale in
  // InstallBackground.
  tickets_.erase(document.NodeId());
  if (timer_.isActive() && activeDocument && activeDocument() == &document) timer_.stop();
}

bool TCodeAnalysis::Parse(TCodeDocument& document) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(document.NodeId()) : nullptr;
  if (node == nullptr || !document.IsCodeFile()) return false;
  TCodeFile& file = node->AsCodeFile();
  bool installed = false;
  // An exception is reported as a Parser Error and leaves installed false.
  RunGuarded([&] { installed = InstallParsed(document, ParseText(file.Id(), file.FullPath(), document.Text())); },
             ParserErrorReport());
  return installed;
}

bool TCodeAnalysis::InstallParsed(TCodeDocument& document, TParsedText parsed) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(document.NodeId()) : nullptr;
  if (node == nullptr || !document.IsCodeFile()) return false;
  TCodeFile& file = node->AsCodeFile();
  if (errors_ != nullptr) {
    // The file's old errors and warnings of every stage are removed first, so the new parse's
    // diagnostics replace them.
    errors_->RemoveFileErrors(file.Id(), file.FullPath(), kAllStages);
    errors_->RemoveFileWarnings(file.FullPath(), kAllStages);
  }
  const bool installed = RunGuarded(
      [&] {
        InstallParse(file, std::move(parsed), errors_);
        project_->RefreshProjectSymbols(file);
      },
      ParserErrorReport());
  // A failed install leaves the document marked for reparse, so the next analysis tries again.
  if (!installed) return false;
  document.SetNeedsReparse(false);
  node->CodeUnit.IsASTDirty = false;
  return true;
}

void TCodeAnalysis::Check(TCodeDocument& document) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(document.NodeId()) : nullptr;
  if (node == nullptr || !document.IsCodeFile() || !node->CodeUnit.AST) return;
  RunGuarded([&] { project_->RunSemanticCheck(node->AsCodeFile()); }, CheckerErrorReport());
}

void TCodeAnalysis::StartBackground(TCodeDocument& document) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(document.NodeId()) : nullptr;
  if (node == nullptr || !document.IsCodeFile()) return;
  // One report for what goes wrong taking the snapshot and installing the result.
  const ErrorReport parserError = ParserErrorReport();
  // Taken on this thread and shared with the worker task, which moves out of it.
  auto snapshot = std::make_shared<TAnalysisSnapshot>();
  if (!RunGuarded([&] { *snapshot = project_->SnapshotForAnalysis(node->AsCodeFile(), document.Text()); },
                  parserError)) {
    return;
  }
  const int32_t nodeId = document.NodeId();
  const uint64_t revision = document.Revision();
  // For example, with tickets 7 and then 8 for the same node, the result for 7 finds 8 recorded
  // and is dropped.
  const uint64_t ticket = tickets_[nodeId] = ++lastTicket_;
  // An analysis still waiting for the worker is of an older text.
  pool_.clear();
  // The promise is shared with the worker task; the watcher, owned by this object, delivers
  // finished on this thread.
  auto promise = std::make_shared<QPromise<BackgroundAnalysis>>();
  auto* watcher = new QFutureWatcher<BackgroundAnalysis>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, nodeId, revision, ticket, parserError] {
    watcher->deleteLater();
    --backgroundAnalyses_;
    // A task removed by pool_.clear() destroys its started promise unfinished, which cancels and
    // finishes the future with no result.
    if (watcher->future().resultCount() == 0) return;  // dropped before it ran
    BackgroundAnalysis analysis = watcher->future().result();
    RunGuarded([&] { InstallBackground(analysis.Result, analysis.Error, nodeId, revision, ticket); }, parserError);
    // What the project held before, or a result that was not installed, is
    // freed on the worker.
    if (analysis.Result)
      disposal_.start([garbage = std::make_shared<TAnalysisResult>(std::move(*analysis.Result))]() mutable {
        garbage.reset();
      });
  });
  watcher->setFuture(promise->future());
  ++backgroundAnalyses_;
  // Started before the task is queued, so even a task dropped before it runs leads to finished and
  // the counter is decremented.
  promise->start();
  // The worker gets copies only (see TCodeProject::SnapshotForAnalysis).
  pool_.start([promise, snapshot]() mutable {
    BackgroundAnalysis analysis;
    RunGuarded([&] { analysis.Result = std::make_shared<TAnalysisResult>(AnalyseSnapshot(std::move(*snapshot))); },
               [&analysis](const QString& text) { analysis.Error = text; });
    // The snapshot's copies are released on the worker, not on this thread.
    snapshot.reset();
    promise->addResult(std::move(analysis));
    promise->finish();
  });
}

void TCodeAnalysis::InstallBackground(const std::shared_ptr<TAnalysisResult>& result, const QString& error,
                                      int32_t nodeId, uint64_t revision, uint64_t ticket) {
  TCodeDocument* document = documents_.Find(nodeId);
  const auto latest = tickets_.find(nodeId);
  // Stale: the document is gone (or is another), was edited again or was parsed meanwhile.
  if (document == nullptr || latest == tickets_.end() || latest->second != ticket ||
      document->Revision() != revision || !document->NeedsReparse())
    return;
  // A worker that threw has its error reported here, and only while the result is still current.
  if (!result) {
    ParserErrorReport()(error);
    return;
  }
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
  if (node == nullptr || !document->IsCodeFile()) return;
  if (!project_->InstallAnalysis(node->AsCodeFile(), *result)) {
    // The project changed under the analysis (another file parsed, types
    // rebuilt): the text is analysed again.
    StartBackground(*document);
    return;
  }
  document->SetNeedsReparse(false);
  node->CodeUnit.IsASTDirty = false;
  // A check error found during the background analysis is reported, but the parse stays installed.
  if (!result->CheckError.empty()) CheckerErrorReport()(QString::fromStdString(result->CheckError));
  if (analysed) analysed(*document);
}
