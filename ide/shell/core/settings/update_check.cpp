/*
 * Fetches version.json from the configured update server without blocking, compares its version
 * with the running one, and reports through the Finished signal and optional message boxes. Start
 * checks the server address and either sends the request or queues Complete with an error already
 * set. ReadBody gathers the body as it arrives, up to a fixed cap. Complete reads the rest, fills
 * result_, releases the reply and shows the outcome. A process-wide opener set by SetUrlOpener
 * replaces the desktop browser when it is non-empty.
 */
#include "ide/shell/core/settings/update_check.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "ide/shell/core/json_text.h"
#include "ide/shell/core/prompter.h"

namespace {

const QString kCaption = QStringLiteral("Check for Updates");

// A function-local static, empty until SetUrlOpener assigns it; ShowResult falls back to
// QDesktopServices while it is empty.
std::function<void(const QUrl&)>& Opener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

bool IsLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

// Three whole numbers from the first three parts of a dotted version.
bool ParseVersion(const QString& text, int& major, int& minor, int& patch) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() < 3) return false;
  bool ok[3] = {false, false, false};
  major = parts[0].toInt(&ok[0]);
  minor = parts[1].toInt(&ok[1]);
  patch = parts[2].toInt(&ok[2]);
  return ok[0] && ok[1] && ok[2];
}

}  // namespace

bool IsNewerVersion(const QString& latest, int major, int minor, int patch) {
  int lMajor = 0, lMinor = 0, lPatch = 0;
  if (!ParseVersion(latest, lMajor, lMinor, lPatch)) return false;
  // Compared part by part from major down: latest "1.4.0" against 1.3.9 is newer at minor, and an
  // equal version is not newer.
  if (lMajor != major) return lMajor > major;
  if (lMinor != minor) return lMinor > minor;
  return lPatch > patch;
}

bool GetAppVersion(const QString& versionText, int& major, int& minor, int& patch) {
  return ParseVersion(versionText, major, minor, patch);
}

bool IsAllowedDownloadUrl(const QUrl& download, const QUrl& updateServer) {
  return download.isValid() && download.scheme() == QLatin1String("https") && !download.host().isEmpty() &&
         download.host().compare(updateServer.host(), Qt::CaseInsensitive) == 0 && download.userInfo().isEmpty();
}

void SetUrlOpener(std::function<void(const QUrl&)> opener) { Opener() = std::move(opener); }

TUpdateChecker::TUpdateChecker(QString server, QString runningVersion, bool silent, QObject* parent)
    : QObject(parent), server_(std::move(server)), runningVersion_(std::move(runningVersion)), silent_(silent) {}

void TUpdateChecker::Start(bool deleteWhenDone) {
  deleteWhenDone_ = deleteWhenDone;
  const QUrl base(server_.trimmed());
  // https, except for a server on this machine (tests, local mirrors).
  if (!base.isValid() || base.host().isEmpty() ||
      !(base.scheme() == QLatin1String("https") || (base.scheme() == QLatin1String("http") && IsLoopback(base)))) {
    // The message depends on whether the trimmed server text is empty.
    result_.ErrorText = server_.trimmed().isEmpty()
                            ? QStringLiteral("No update server is configured.")
                            : QStringLiteral("The update server must be an https address: ") + server_;
    // Queued, so Complete runs from the event loop after Start has returned, just as it does when
    // a reply finishes.
    QMetaObject::invokeMethod(this, &TUpdateChecker::Complete, Qt::QueuedConnection);
    return;
  }
  QUrl url = base;
  QString path = url.path();
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  url.setPath(path + QStringLiteral("version.json"));
  QNetworkRequest request(url);
  // The timeout is read here, so setTimeoutMs has effect only before Start.
  request.setTransferTimeout(timeoutMs_);
  // Redirects are followed only when they do not lower security, so a redirect from https to http
  // is refused.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_.get(request);
  connect(reply_, &QNetworkReply::readyRead, this, &TUpdateChecker::ReadBody);
  connect(reply_, &QNetworkReply::finished, this, &TUpdateChecker::Complete);
}

void TUpdateChecker::ReadBody() {
  if (reply_ == nullptr || bodyTooLarge_) return;
  // Reads at most one byte beyond the cap: with the whole cap already held it asks for 1 byte, and
  // receiving it marks the body too large.
  body_ += reply_->read(kMaxVersionDocumentBytes + 1 - body_.size());
  if (body_.size() <= kMaxVersionDocumentBytes) return;
  // A server that sends without end is cut off here, not buffered.
  bodyTooLarge_ = true;
  body_.clear();
  // The abort finishes the reply, and Complete then reports the size error because bodyTooLarge_
  // is set.
  reply_->abort();
}

void TUpdateChecker::Complete() {
  if (reply_ != nullptr) {
    // Collects any bytes that arrived without a readyRead having been handled.
    ReadBody();
    // A plain pointer is kept because reply_ is cleared; deleteLater keeps the reply alive for the
    // rest of this call.
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    reply_ = nullptr;
    int major = 0, minor = 0, patch = 0;
    OrderedJson document;
    QString parseError;
    // Checked in order: size, network error, own version, JSON parse. A document that parses but
    // is not an object leaves no error and no update.
    if (bodyTooLarge_) {
      result_.ErrorText =
          QStringLiteral("The version document is larger than %1 bytes.").arg(kMaxVersionDocumentBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
      result_.ErrorText = reply->errorString();
    } else if (!GetAppVersion(runningVersion_, major, minor, patch)) {
      result_.ErrorText = QStringLiteral("The version of this program is not known.");
    } else if (!ReadJsonBytes(body_, document, &parseError)) {
      result_.ErrorText = QStringLiteral("Invalid version document: ") + parseError;
    } else if (document.is_object()) {
      QString root = server_.trimmed();
      if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
      result_.LatestVersion = JsonStringMember(document, "version");
      result_.Changelog = JsonStringMember(document, "changelog");
      result_.DownloadURL = JsonStringMember(document, "url", root);
      result_.UpdateAvailable = IsNewerVersion(result_.LatestVersion, major, minor, patch);
    }
    body_.clear();
  }
  // Emitted on every path, including the queued error from Start, where reply_ was never set.
  emit Finished(result_);
  if (showResult_) ShowResult();
  // deleteLater lets the slots connected to Finished finish before the object goes.
  if (deleteWhenDone_) deleteLater();
}

void TUpdateChecker::ShowResult() {
  // Failures are shown only by a non-silent checker; the start-up check drops them.
  if (!result_.ErrorText.isEmpty()) {
    if (!silent_) {
      GetPrompter().message(MessageKind::Warning, kCaption,
                            QStringLiteral("Could not check for updates:\r\n\r\n") + result_.ErrorText);
    }
    return;
  }
  if (result_.UpdateAvailable) {
    QString text = QStringLiteral("A new version of ZORV IDE is available: ") + result_.LatestVersion +
                   QStringLiteral("\r\n\r\n");
    if (!result_.Changelog.isEmpty()) text += result_.Changelog + QStringLiteral("\r\n\r\n");
    text += QStringLiteral("Do you want to open the download page?");
    // The download address is checked only after the user agreed to open it.
    if (!GetPrompter().confirm(QStringLiteral("Update Available"), text)) return;
    const QUrl download(result_.DownloadURL);
    // Checked against the configured server's host, not against where the request was redirected.
    if (!IsAllowedDownloadUrl(download, QUrl(server_.trimmed()))) {
      GetPrompter().message(MessageKind::Warning, QStringLiteral("Update Available"),
                            QStringLiteral("The download address is not an https address on the update server's "
                                           "site, so it was not opened:\r\n\r\n") +
                                result_.DownloadURL);
      return;
    }
    if (Opener()) {
      Opener()(download);
    } else {
      QDesktopServices::openUrl(download);
    }
    return;
  }
  // This branch also covers a non-object document, which carries no error and no update.
  if (!silent_) {
    GetPrompter().message(MessageKind::Information, kCaption, QStringLiteral("You are using the latest version of ZORV IDE."));
  }
}

// The checker is silent and deletes itself once done; nothing is created when checking is off or
// the server is blank.
void StartUpdateCheck(const QString& server, const QString& runningVersion, bool enabled) {
  if (!enabled || server.trimmed().isEmpty()) return;
  (new TUpdateChecker(server, runningVersion, true))->Start();
}

void CheckForUpdatesManual(const QString& server, const QString& runningVersion) {
  (new TUpdateChecker(server, runningVersion, false))->Start();
}
