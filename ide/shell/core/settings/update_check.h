// The update check: the version document (JSON with "version", "url",
// "changelog") is fetched from <update server>/version.json without blocking
// the IDE, compared with the running version, and a newer version is offered.
// The start-up check is silent about failures and about being up to date; the
// manual one says both. The update server is a setting (empty: no check); the
// download page is opened only when it is an https address on the server's
// own host.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

struct UpdateCheckResult {
  QString LatestVersion;
  QString DownloadURL;
  QString Changelog;
  bool UpdateAvailable = false;
  QString ErrorText;  // set when the check failed
};

// The latest version (major.minor.patch, further parts ignored) is newer than
// the running one; false for fewer than three parts or a part that is not a
// whole number.
bool IsNewerVersion(const QString& latest, int major, int minor, int patch);
// The running version "major.minor.patch" from the application's version text;
// false when it has no three numbers.
bool GetAppVersion(const QString& versionText, int& major, int& minor, int& patch);
// https on the same host as the update server.
bool IsAllowedDownloadUrl(const QUrl& download, const QUrl& updateServer);

class TUpdateChecker : public QObject {
  Q_OBJECT

 public:
  // server: the update server's base address; runningVersion: the IDE's own.
  TUpdateChecker(QString server, QString runningVersion, bool silent, QObject* parent = nullptr);

  // Starts the request; Finished follows, then the boxes (unless a handler
  // was connected with handleResult false). The checker deletes itself
  // afterwards when deleteWhenDone.
  void Start(bool deleteWhenDone = true);
  void setTimeoutMs(int milliseconds) { timeoutMs_ = milliseconds; }
  // A longer reply is cut off and the check fails.
  static constexpr qsizetype kMaxVersionDocumentBytes = 1 << 20;
  void setShowResult(bool show) { showResult_ = show; }
  const UpdateCheckResult& result() const { return result_; }

 signals:
  void Finished(const UpdateCheckResult& result);

 private:
  void ReadBody();
  void Complete();
  void ShowResult();

  QString server_;
  QString runningVersion_;
  bool silent_;
  bool showResult_ = true;
  bool deleteWhenDone_ = true;
  int timeoutMs_ = 5000;
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;
  bool bodyTooLarge_ = false;
  UpdateCheckResult result_;
};

// How a download page is opened (tests); an empty function restores the
// desktop's browser.
void SetUrlOpener(std::function<void(const QUrl&)> opener);

// The silent start-up check (nothing when checking is off or no server is set).
void StartUpdateCheck(const QString& server, const QString& runningVersion, bool enabled);
// The Updates button.
void CheckForUpdatesManual(const QString& server, const QString& runningVersion);
