// The new-driver dialog ("Create New I2C Driver"): a driver written into the
// library's category folder from the built-in template or from code the I2C
// agent generated, previewed and accepted first.
//
// The agent runs on a worker thread; its progress reaches the dialog through
// queued signals. While it runs the dialog cannot be closed; destroying the
// dialog (the IDE quitting) ends the agent's process group and waits for the
// worker. Code is parsed as a driver before it is written, so a file that
// the library would not list is never announced as created.
#pragma once

#include <QDialog>
#include <QThread>

#include <atomic>
#include <memory>

#include "ide/esp32/drivers/i2c_agent_runner.h"
#include "ide/esp32/drivers/new_driver_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// Runs the agent once, off the GUI thread.
class TI2CAgentThread : public QThread {
  Q_OBJECT

 public:
  TI2CAgentThread(TI2CAgentSettings settings, TZorvI2CAgentRequest request, int timeoutMs, QObject* parent = nullptr);
  // The reply; read it after the thread finished.
  const TZorvI2CAgentResponse& Response() const { return response_; }
  // Ends the agent soon (any thread).
  void Cancel() { cancel_ = true; }

 signals:
  void progress(const QString& text);

 protected:
  void run() override;

 private:
  TI2CAgentSettings settings_;
  TZorvI2CAgentRequest request_;
  int timeoutMs_;
  TZorvI2CAgentResponse response_;
  std::atomic<bool> cancel_{false};
};

class TfrmI2CNewDriver : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmI2CNewDriver(TI2CAgentSettings agentSettings, QWidget* parent = nullptr);
  ~TfrmI2CNewDriver() override;

  // The library folder (trailing '/' added when missing).
  void SetDriversFolder(const QString& folder);
  const QString& DriversFolder() const { return DriversFolder_; }

  // ---- handlers
  void edtNameChange();
  void btnGenerateAIClick();
  void btnUseAICodeClick();
  void btnDiscardAIClick();
  void btnDetailsViewClick(int view);
  void btnCreateClick();
  void btnCancelClick();

  // ---- state, for the library window and tests
  TNewDriverForm Form() const;
  bool Generating() const { return AgentThread_ != nullptr; }
  bool HasAIPreview() const { return HasAIPreview_; }
  bool AIAccepted() const { return AIAccepted_; }
  const TZorvI2CAgentResponse& LastResponse() const { return LastResponse_; }
  const QString& ActivityLog() const { return ActivityLog_; }
  int DetailsView() const { return DetailsView_; }
  int WarningsHeight() const { return WarningsHeight_; }

  QLineEdit* NameEdit() const { return edtName; }
  QLineEdit* VersionEdit() const { return edtVersion; }
  QLineEdit* DescriptionEdit() const { return edtDescription; }
  QLineEdit* ChipEdit() const { return edtChip; }
  QLineEdit* AddressEdit() const { return edtAddr; }
  QComboBox* CategoryBox() const { return cmbCategory; }
  QCheckBox* ReadCheck() const { return chkRead; }
  QCheckBox* WriteCheck() const { return chkWrite; }
  QCheckBox* ReadWordCheck() const { return chkReadWord; }
  QCheckBox* SetBitCheck() const { return chkSetBit; }
  QLineEdit* NotesEdit() const { return edtUserNotes; }
  QPushButton* GenerateButton() const { return btnGenerateAI; }
  QLabel* StatusLabel() const { return lblAIStatus; }
  QProgressBar* AgentBar() const { return pbAgent; }
  QPlainTextEdit* GeneratedCode() const { return mmoGeneratedCode; }
  int PreviewHeight() const;
  QPushButton* ViewButton(int view) const;
  QPlainTextEdit* Details() const { return mmoDetails; }
  QWidget* WarningsPanel() const { return pnlWarnings; }
  QPlainTextEdit* Warnings() const { return mmoWarnings; }
  QPushButton* UseAICodeButton() const { return btnUseAICode; }
  QPushButton* DiscardButton() const { return btnDiscardAI; }
  QPushButton* CreateButton() const { return btnCreate; }

 signals:
  // The worker ended and its reply was shown.
  void generationFinished();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The preview group's resizes lay out its memos.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  QWidget* BuildFormColumn();
  QWidget* BuildPreviewColumn();
  // The input check; false after its message, the field focused.
  bool CheckInputs(bool addressRequired);
  void OnProgress(const QString& text);
  void OnTerminate();
  void ShowPreview(const TZorvI2CAgentResponse& response);
  void ResetAccepted();
  void ClearPreview();
  void ShowView(int view);
  void FillWarnings(const QString& warnings);
  void LayoutPreview();
  void SetStatus(const QString& text);
  // "fallback", "ready" or "warnings" wording for the reply.
  static QString ResultWording(const TZorvI2CAgentResponse& response, const char* fallback, const char* passed,
                               const char* otherwise);
  // Runs a handler; an exception is shown instead of leaving the slot.
  void Guarded(const std::function<void()>& action);

  TI2CAgentSettings agentSettings_;
  QString DriversFolder_;
  std::unique_ptr<TI2CAgentThread> AgentThread_;
  bool HasAIPreview_ = false;
  TZorvI2CAgentResponse LastResponse_;
  bool AIAccepted_ = false;
  QString AcceptedCode_;
  QString AcceptedFileName_;
  QString AcceptedSignature_;
  QString ActivityLog_;
  QString Explanation_;
  QString Sources_;
  int DetailsView_ = 0;
  int WarningsHeight_ = 0;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtVersion = nullptr;
  QLineEdit* edtDescription = nullptr;
  QLineEdit* edtChip = nullptr;
  QLineEdit* edtAddr = nullptr;
  QComboBox* cmbCategory = nullptr;
  QCheckBox* chkRead = nullptr;
  QCheckBox* chkWrite = nullptr;
  QCheckBox* chkReadWord = nullptr;
  QCheckBox* chkSetBit = nullptr;
  QPlainTextEdit* mmoDatasheetText = nullptr;
  QLineEdit* edtUserNotes = nullptr;
  QPushButton* btnGenerateAI = nullptr;
  QLabel* lblAIStatus = nullptr;
  QProgressBar* pbAgent = nullptr;
  QGroupBox* grpPreview = nullptr;
  QPlainTextEdit* mmoGeneratedCode = nullptr;
  QPushButton* btnViewLog = nullptr;
  QPushButton* btnViewExplanation = nullptr;
  QPushButton* btnViewSources = nullptr;
  QPlainTextEdit* mmoDetails = nullptr;
  QWidget* pnlWarnings = nullptr;
  QPlainTextEdit* mmoWarnings = nullptr;
  QPushButton* btnUseAICode = nullptr;
  QPushButton* btnDiscardAI = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnCreate = nullptr;
};
