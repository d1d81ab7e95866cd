/*
 * A modal dialog that writes a new I2C driver file into the library. The code comes either from
 * the template built from the form or from code accepted out of an AI agent run. Generate starts a
 * TI2CAgentThread whose progress text feeds the activity log; when the thread finishes, its
 * response fills the preview, warnings and detail views. Use AI Code stores the code, the file
 * name and a signature of the form. Create compares that signature again, parses the code, and
 * writes it staged under the folder given to SetDriversFolder plus the category's subfolder. While
 * a thread exists, the dialog refuses Cancel, Escape and the close button.
 */
#include "ide/esp32/driver_views/new_driver_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "ide/esp32/drivers/driver_parser.h"
#include "ide/esp32/drivers/driver_template.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

// The window title and the caption of every message and error box the dialog shows.
const QString kNewDriverCaption = QStringLiteral("Create New I2C Driver");
// Button colour of the details view that is shown; the next colour is for the other two view
// buttons.
const QColor kViewShown(83, 113, 168);
const QColor kViewHidden(51, 65, 85);
// Warning panel sizes used by FillWarnings: three lines give 22*3+36 = 102 px, seven give 190 and
// are capped at 148, and a single line uses 64.
constexpr int kWarningLineHeight = 22;
constexpr int kWarningChrome = 36;
constexpr int kOneWarningHeight = 64;
constexpr int kWarningsMaxHeight = 148;

// Information box under the dialog's caption.
void Inform(const QString& text) { GetPrompter().message(MessageKind::Information, kNewDriverCaption, text); }

// Texts shown in the memos: line breaks as the widgets take them.
QString Shown(QString text) {
  // The activity log is built with CRLF endings, so texts are converted before they reach the
  // plain-text widgets.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

// The agent run happens off the UI thread; the settings and request are copied into the thread
// object so run() reads nothing of the dialog.
TI2CAgentThread::TI2CAgentThread(TI2CAgentSettings settings, TZorvI2CAgentRequest request, int timeoutMs,
                                 QObject* parent)
    : QThread(parent), settings_(std::move(settings)), request_(std::move(request)), timeoutMs_(timeoutMs) {
  // 4 << 20 sets a 4 MiB stack for the worker thread.
  setStackSize(4u << 20);
}

// Each progress callback emits a signal from the worker thread, and the dialog receives it on its
// own thread; the result lands in response_, and cancel_ is what Cancel() sets.
void TI2CAgentThread::run() {
  RunI2CAgent(settings_, request_, response_, timeoutMs_, [this](const QString& text) { emit progress(text); },
              &cancel_);
}

// BuildUi has to come first, because ResetAccepted and ClearPreview write to the status label and
// the preview widgets.
TfrmI2CNewDriver::TfrmI2CNewDriver(TI2CAgentSettings agentSettings, QWidget* parent)
    : QDialog(parent), agentSettings_(std::move(agentSettings)) {
  setWindowTitle(kNewDriverCaption);
  setModal(true);
  BuildUi();
  ResetAccepted();
  ClearPreview();
}

// The thread's signals are cut off first so nothing reaches the dialog while it is being
// destroyed; cancel and wait make sure the QThread has stopped before unique_ptr deletes it.
TfrmI2CNewDriver::~TfrmI2CNewDriver() {
  if (AgentThread_) {
    AgentThread_->disconnect(this);
    AgentThread_->Cancel();
    AgentThread_->wait();
  }
}

// Every slot body goes through here, so an exception becomes an error box under the dialog's
// caption.
void TfrmI2CNewDriver::Guarded(const std::function<void()>& action) { RunGuarded(action, ErrorBoxReport(kNewDriverCaption)); }

// Adds a trailing '/' so that btnCreateClick can append the category folder straight on: "C:/lib"
// becomes "C:/lib/", and an empty folder stays empty.
void TfrmI2CNewDriver::SetDriversFolder(const QString& folder) {
  DriversFolder_ = folder;
  if (!DriversFolder_.isEmpty() && !DriversFolder_.endsWith(QLatin1Char('/'))) DriversFolder_ += QLatin1Char('/');
}

void TfrmI2CNewDriver::BuildUi() {
  auto* root = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout();
  // The form column keeps its own width (stretch 0), and the preview column takes the extra space.
  columns->addWidget(BuildFormColumn(), 0);
  columns->addWidget(BuildPreviewColumn(), 1);
  root->addLayout(columns, 1);
  auto* buttons = new QHBoxLayout();
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCreate = new QPushButton(QStringLiteral("Create"), this);
  btnCreate->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnCreate);
  root->addLayout(buttons);

  // The connections come after both columns are built, since they use the widgets those columns
  // create.
  connect(edtName, &QLineEdit::textChanged, this, [this] { Guarded([this] { edtNameChange(); }); });
  connect(btnGenerateAI, &QPushButton::clicked, this, [this] { Guarded([this] { btnGenerateAIClick(); }); });
  connect(btnUseAICode, &QPushButton::clicked, this, [this] { Guarded([this] { btnUseAICodeClick(); }); });
  connect(btnDiscardAI, &QPushButton::clicked, this, [this] { Guarded([this] { btnDiscardAIClick(); }); });
  // The view indices 0, 1 and 2 match ShowView's log, explanation and sources cases.
  connect(btnViewLog, &QPushButton::clicked, this, [this] { Guarded([this] { btnDetailsViewClick(0); }); });
  connect(btnViewExplanation, &QPushButton::clicked, this, [this] { Guarded([this] { btnDetailsViewClick(1); }); });
  connect(btnViewSources, &QPushButton::clicked, this, [this] { Guarded([this] { btnDetailsViewClick(2); }); });
  connect(btnCreate, &QPushButton::clicked, this, [this] { Guarded([this] { btnCreateClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });
  resize(1180, 860);
}

QWidget* TfrmI2CNewDriver::BuildFormColumn() {
  auto* column = new QWidget(this);
  column->setMinimumWidth(400);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* basic = new QGroupBox(QStringLiteral("BASIC INFORMATION"), column);
  auto* basicForm = new QFormLayout(basic);
  edtName = new QLineEdit(basic);
  edtVersion = new QLineEdit(QStringLiteral("1.0.0"), basic);
  edtDescription = new QLineEdit(basic);
  basicForm->addRow(QStringLiteral("Driver Name *"), edtName);
  basicForm->addRow(QStringLiteral("Version"), edtVersion);
  basicForm->addRow(QStringLiteral("Description"), edtDescription);
  layout->addWidget(basic);

  auto* bus = new QGroupBox(QStringLiteral("I2C INFORMATION"), column);
  auto* busForm = new QFormLayout(bus);
  edtChip = new QLineEdit(bus);
  edtAddr = new QLineEdit(bus);
  cmbCategory = new QComboBox(bus);
  // The item order is the CategoryIndex that CategoryName turns into the library subfolder.
  cmbCategory->addItems({QStringLiteral("🔋 PMU (Power Management)"), QStringLiteral("⏰ RTC (Real Time Clock)"),
                         QStringLiteral("🌡️ Sensor"), QStringLiteral("📺 Display"), QStringLiteral("📡 Radio"),
                         QStringLiteral("🔊 Audio"), QStringLiteral("📦 Otro")});
  // Index 2, the Sensor entry, is the default category.
  cmbCategory->setCurrentIndex(2);
  busForm->addRow(QStringLiteral("Chip Name *"), edtChip);
  busForm->addRow(QStringLiteral("I2C Address (optional with AI)"), edtAddr);
  busForm->addRow(QStringLiteral("Category"), cmbCategory);
  layout->addWidget(bus);

  auto* methods = new QGroupBox(QStringLiteral("INITIAL METHODS"), column);
  auto* methodGrid = new QGridLayout(methods);
  chkRead = new QCheckBox(QStringLiteral("read(reg)"), methods);
  chkWrite = new QCheckBox(QStringLiteral("write(reg, val)"), methods);
  chkReadWord = new QCheckBox(QStringLiteral("readWord(reg)"), methods);
  chkSetBit = new QCheckBox(QStringLiteral("setBit(reg, bit, state)"), methods);
  chkRead->setChecked(true);
  chkWrite->setChecked(true);
  methodGrid->addWidget(chkRead, 0, 0);
  methodGrid->addWidget(chkWrite, 0, 1);
  methodGrid->addWidget(chkReadWord, 1, 0);
  methodGrid->addWidget(chkSetBit, 1, 1);
  layout->addWidget(methods);

  auto* context = new QGroupBox(QStringLiteral("AI CONTEXT (OPTIONAL)"), column);
  auto* contextColumn = new QVBoxLayout(context);
  auto* datasheetLabel =
      new QLabel(QStringLiteral("Datasheet (URL, local file path or pasted text). Empty = the agent searches the web."), context);
  datasheetLabel->setWordWrap(true);
  mmoDatasheetText = new QPlainTextEdit(context);
  mmoDatasheetText->setFixedHeight(90);
  auto* notesLabel = new QLabel(QStringLiteral("Notes for the AI (board, variant, features you need...)"), context);
  notesLabel->setWordWrap(true);
  edtUserNotes = new QLineEdit(context);
  contextColumn->addWidget(datasheetLabel);
  contextColumn->addWidget(mmoDatasheetText);
  contextColumn->addWidget(notesLabel);
  contextColumn->addWidget(edtUserNotes);
  layout->addWidget(context);

  auto* agent = new QGroupBox(QStringLiteral("I2C AGENT"), column);
  auto* agentColumn = new QVBoxLayout(agent);
  btnGenerateAI = new QPushButton(QStringLiteral("Generate with AI"), agent);
  lblAIStatus = new QLabel(agent);
  lblAIStatus->setWordWrap(true);
  pbAgent = new QProgressBar(agent);
  // A 0..0 range makes the progress bar an indeterminate busy indicator. It is shown only while
  // the agent runs.
  pbAgent->setRange(0, 0);  // marquee
  pbAgent->setTextVisible(false);
  pbAgent->hide();
  agentColumn->addWidget(btnGenerateAI);
  agentColumn->addWidget(lblAIStatus);
  agentColumn->addWidget(pbAgent);
  layout->addWidget(agent);
  layout->addStretch(1);
  return column;
}

QWidget* TfrmI2CNewDriver::BuildPreviewColumn() {
  grpPreview = new QGroupBox(QStringLiteral("AI PREVIEW"), this);
  // The filter lets a resize of the preview group recompute the generated-code height in
  // LayoutPreview.
  grpPreview->installEventFilter(this);
  auto* layout = new QVBoxLayout(grpPreview);
  layout->addWidget(new QLabel(QStringLiteral("Generated code"), grpPreview));
  mmoGeneratedCode = new QPlainTextEdit(grpPreview);
  mmoGeneratedCode->setReadOnly(true);
  mmoGeneratedCode->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmoGeneratedCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(mmoGeneratedCode);
  auto* views = new QHBoxLayout();
  btnViewLog = new QPushButton(QStringLiteral("Activity Log"), grpPreview);
  btnViewExplanation = new QPushButton(QStringLiteral("Explanation"), grpPreview);
  btnViewSources = new QPushButton(QStringLiteral("Sources"), grpPreview);
  for (QPushButton* button : {btnViewLog, btnViewExplanation, btnViewSources}) {
    button->setAutoFillBackground(true);
    button->setFlat(true);
    views->addWidget(button);
  }
  views->addStretch(1);
  layout->addLayout(views);
  mmoDetails = new QPlainTextEdit(grpPreview);
  mmoDetails->setReadOnly(true);
  layout->addWidget(mmoDetails, 1);
  pnlWarnings = new QGroupBox(QStringLiteral("WARNINGS"), grpPreview);
  auto* warningsLayout = new QVBoxLayout(pnlWarnings);
  warningsLayout->setContentsMargins(6, 4, 6, 4);
  mmoWarnings = new QPlainTextEdit(pnlWarnings);
  mmoWarnings->setReadOnly(true);
  warningsLayout->addWidget(mmoWarnings);
  // The panel stays hidden until FillWarnings gets at least one non-blank line.
  pnlWarnings->hide();
  layout->addWidget(pnlWarnings);
  auto* actions = new QHBoxLayout();
  btnUseAICode = new QPushButton(QStringLiteral("Use AI Code"), grpPreview);
  btnDiscardAI = new QPushButton(QStringLiteral("Discard"), grpPreview);
  actions->addStretch(1);
  actions->addWidget(btnUseAICode);
  actions->addWidget(btnDiscardAI);
  layout->addLayout(actions);
  return grpPreview;
}

// Maps a view index to its button. Outside 0..2 it returns null, but ShowView only loops over
// 0..2.
QPushButton* TfrmI2CNewDriver::ViewButton(int view) const {
  switch (view) {
    case 0: return btnViewLog;
    case 1: return btnViewExplanation;
    case 2: return btnViewSources;
    default: return nullptr;
  }
}

// A snapshot of every input. It is used for validation, for the accepted-code signature, and to
// build the agent request.
TNewDriverForm TfrmI2CNewDriver::Form() const {
  TNewDriverForm form;
  form.Name = edtName->text();
  form.Version = edtVersion->text();
  form.Description = edtDescription->text();
  form.Chip = edtChip->text();
  form.Address = edtAddr->text();
  form.CategoryIndex = cmbCategory->currentIndex();
  form.IncludeRead = chkRead->isChecked();
  form.IncludeWrite = chkWrite->isChecked();
  form.IncludeReadWord = chkReadWord->isChecked();
  form.IncludeSetBit = chkSetBit->isChecked();
  form.DatasheetText = mmoDatasheetText->toPlainText();
  form.UserNotes = edtUserNotes->text();
  return form;
}

// Copies the name in upper case into the chip field only while the chip field is empty; once the
// field holds text it is left alone.
void TfrmI2CNewDriver::edtNameChange() {
  if (edtChip->text().isEmpty()) edtChip->setText(edtName->text().toUpper());
}

// On the first failing field, the checker's message is shown and focus moves to that field.
// Generation passes false because the agent can resolve the address itself.
bool TfrmI2CNewDriver::CheckInputs(bool addressRequired) {
  const TNewDriverFormCheck check = CheckNewDriverForm(Form(), addressRequired);
  if (check.Ok) return true;
  Inform(Shown(check.Message));
  switch (check.Field) {
    case TNewDriverField::Name: edtName->setFocus(); break;
    case TNewDriverField::Version: edtVersion->setFocus(); break;
    case TNewDriverField::Description: edtDescription->setFocus(); break;
    case TNewDriverField::Chip: edtChip->setFocus(); break;
    case TNewDriverField::Address: edtAddr->setFocus(); break;
    case TNewDriverField::None: break;
  }
  return false;
}

void TfrmI2CNewDriver::SetStatus(const QString& text) {
  lblAIStatus->setText(text);
  lblAIStatus->setToolTip(text);
}

// The fallback wording wins over the pass/fail wordings. For example, FallbackUsed with Passed set
// still yields the fallback text, followed by the file name.
QString TfrmI2CNewDriver::ResultWording(const TZorvI2CAgentResponse& response, const char* fallback,
                                        const char* passed, const char* otherwise) {
  const char* wording = response.FallbackUsed ? fallback : (response.Passed ? passed : otherwise);
  return QString::fromUtf8(wording) + response.FileName;
}

void TfrmI2CNewDriver::btnCreateClick() {
  const bool haveAICode = AIAccepted_ && !AcceptedCode_.isEmpty();
  // The address is required only when no accepted AI code will be written, since the template is
  // built from the form.
  if (!CheckInputs(!haveAICode)) return;
  const TNewDriverForm form = Form();
  const TDriverInfo options = DriverOptionsFromForm(form);
  // The form may have been edited after Use AI Code; the user then decides whether the stored code
  // still applies.
  if (AIAccepted_ && FormSignature(form) != AcceptedSignature_ &&
      !GetPrompter().confirm(QStringLiteral("AI Preview Changed"),
                             QStringLiteral("The form fields changed after generating the AI preview. Use the "
                                            "existing AI code anyway?"))) {
    return;
  }
  // Accepted AI code takes priority over the template built from the form.
  const QByteArray code = haveAICode ? AcceptedCode_.toUtf8() : BuildNewDriverTemplate(options);
  // The library lists only what its parser accepts.
  TDriverParser parser;
  const TDriverMetadata parsed = parser.ParseContent(code);
  if (!parsed.IsValid) {
    GetPrompter().message(MessageKind::Error, kNewDriverCaption,
                          QStringLiteral("The generated code is not a valid driver: ") + parsed.ErrorMessage);
    return;
  }
  // Target path: library folder + category name + '/' + file name.
  const QString folder = DriversFolder_ + CategoryName(options.CategoryIndex) + QLatin1Char('/');
  // The agent's file name is used only when the code was accepted and the name passes
  // IsValidFileName; otherwise the name comes from the driver name.
  QString fileName = AIAccepted_ && !AcceptedFileName_.isEmpty() ? AcceptedFileName_ : DriverFileName(options.Name);
  if (!IsValidFileName(fileName)) fileName = DriverFileName(options.Name);
  const QString path = folder + fileName;
  if (QFileInfo::exists(path) &&
      !GetPrompter().confirm(QStringLiteral("Existing File"), QStringLiteral("The file ") + fileName +
                                                                 QStringLiteral(" already exists. Do you want to overwrite it?"))) {
    return;
  }
  QString error;
  // The category folder is created on demand, and a failure there skips the write and reports the
  // folder.
  if (!QDir().mkpath(folder)) error = QStringLiteral("could not create the folder ") + folder;
  // Staged write of the file; on failure the dialog stays open with the error text.
  if (!error.isEmpty() || !WriteFileStaged(path, code, &error)) {
    Inform(QStringLiteral("Error creating the file: ") + error);
    return;
  }
  Inform(QStringLiteral("Driver created successfully:\n") + path);
  // Closes with the Accepted result only after the file is written.
  accept();
}

void TfrmI2CNewDriver::btnCancelClick() { reject(); }

void TfrmI2CNewDriver::btnGenerateAIClick() {
  // Only one agent run at a time, and the button is disabled too while the thread exists.
  if (AgentThread_) return;
  if (!CheckInputs(false)) return;
  const TNewDriverForm form = Form();
  SetStatus(QStringLiteral("Generating AI preview (research + generation, may take a few minutes)..."));
  btnGenerateAI->setEnabled(false);
  btnCreate->setEnabled(false);
  // Old preview data and log are cleared and the log view is shown, so progress lines appear as
  // they arrive. Previously accepted code is not touched here.
  ClearPreview();
  ActivityLog_.clear();
  ShowView(0);
  pbAgent->show();
  // The unique_ptr owns the thread, and its existence is what reject and closeEvent test.
  AgentThread_ = std::make_unique<TI2CAgentThread>(agentSettings_, I2CAgentRequestFromForm(form), kI2CAgentTimeoutMs);
  connect(AgentThread_.get(), &TI2CAgentThread::progress, this,
          [this](const QString& text) { Guarded([&] { OnProgress(text); }); });
  // finished is delivered on the dialog's thread, where OnTerminate collects the response.
  connect(AgentThread_.get(), &QThread::finished, this, [this] { Guarded([this] { OnTerminate(); }); });
  AgentThread_->start();
}

// The log always grows, but the memo changes only while the log view is shown. The first line
// replaces the "No activity yet." placeholder, and later lines are appended at the end instead of
// resetting the whole text.
void TfrmI2CNewDriver::OnProgress(const QString& text) {
  SetStatus(text);
  const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + text +
                       QStringLiteral("\r\n");
  const bool first = ActivityLog_.isEmpty();
  ActivityLog_ += line;
  if (DetailsView_ != 0) return;
  if (first) {
    mmoDetails->setPlainText(Shown(ActivityLog_));
  } else {
    QTextCursor end = mmoDetails->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(Shown(line));
  }
  // Keeps the newest line in view.
  mmoDetails->verticalScrollBar()->setValue(mmoDetails->verticalScrollBar()->maximum());
}

// Returns early if the thread was already collected. wait() guarantees run() has returned before
// the response is read.
void TfrmI2CNewDriver::OnTerminate() {
  if (!AgentThread_) return;
  AgentThread_->wait();
  const TZorvI2CAgentResponse response = AgentThread_->Response();
  // Resetting before the buttons come back lets Generate, Cancel and close work again.
  AgentThread_.reset();
  btnGenerateAI->setEnabled(true);
  btnCreate->setEnabled(true);
  pbAgent->hide();
  if (response.Ok) {
    ShowPreview(response);
    SetStatus(ResultWording(response, "AI preview ready (fallback template, review warnings): ", "AI preview ready: ",
                            "AI preview ready with validation warnings: "));
  } else {
    SetStatus(QStringLiteral("AI preview failed."));
    GetPrompter().message(MessageKind::Error, kNewDriverCaption,
                          QStringLiteral("ZORV I2C agent failed:\n") + Shown(response.ErrorMessage) +
                              QStringLiteral("\n\nCommand: ") + response.CommandLine);
  }
  // Emitted whether the run succeeded or failed.
  emit generationFinished();
}

// The full response is kept for Use AI Code, and the explanation view is shown first.
void TfrmI2CNewDriver::ShowPreview(const TZorvI2CAgentResponse& response) {
  LastResponse_ = response;
  HasAIPreview_ = true;
  mmoGeneratedCode->setPlainText(Shown(response.Code));
  Explanation_ = response.Explanation;
  Sources_ = response.Sources.trimmed();
  if (Sources_.isEmpty()) Sources_ = QStringLiteral("No web sources returned.");
  FillWarnings(response.Warnings);
  ShowView(1);
  btnUseAICode->setEnabled(true);
  btnDiscardAI->setEnabled(true);
}

// The resolved address fills the field only when the user left it blank. The signature is taken
// after that fill, so the fill does not count as a later form change in btnCreateClick.
void TfrmI2CNewDriver::btnUseAICodeClick() {
  if (!HasAIPreview_) return;
  AcceptedCode_ = LastResponse_.Code;
  AcceptedFileName_ = LastResponse_.FileName;
  if (edtAddr->text().trimmed().isEmpty() && !LastResponse_.ResolvedAddress.trimmed().isEmpty()) {
    edtAddr->setText(LastResponse_.ResolvedAddress);
  }
  AcceptedSignature_ = FormSignature(Form());
  AIAccepted_ = true;
  SetStatus(ResultWording(LastResponse_, "AI code accepted (fallback template, review warnings): ",
                          "AI code accepted: ", "AI code accepted with validation warnings: "));
}

// Forgets accepted code, so Create falls back to the template and requires the address again.
void TfrmI2CNewDriver::ResetAccepted() {
  AcceptedCode_.clear();
  AcceptedFileName_.clear();
  AcceptedSignature_.clear();
  AIAccepted_ = false;
  SetStatus(QStringLiteral("AI preview not generated."));
}

// Re-renders the current view, which now shows its placeholder unless it is the log view.
void TfrmI2CNewDriver::ClearPreview() {
  HasAIPreview_ = false;
  mmoGeneratedCode->clear();
  Explanation_.clear();
  Sources_.clear();
  FillWarnings(QString());
  ShowView(DetailsView_);
  btnUseAICode->setEnabled(false);
  btnDiscardAI->setEnabled(false);
}

// The status text set by ResetAccepted is replaced with the discard message.
void TfrmI2CNewDriver::btnDiscardAIClick() {
  ResetAccepted();
  ClearPreview();
  SetStatus(QStringLiteral("AI preview discarded."));
}

void TfrmI2CNewDriver::btnDetailsViewClick(int view) { ShowView(view); }

// Indices outside 0..2 are ignored. Blank content shows a placeholder, and all three buttons are
// repainted so only the chosen one is highlighted.
void TfrmI2CNewDriver::ShowView(int view) {
  if (view < 0 || view > 2) return;
  DetailsView_ = view;
  QString text;
  switch (view) {
    case 0: text = ActivityLog_.trimmed().isEmpty() ? QStringLiteral("No activity yet.") : ActivityLog_; break;
    case 1: text = Explanation_.trimmed().isEmpty() ? QStringLiteral("No AI preview generated.") : Explanation_; break;
    default: text = Sources_.trimmed().isEmpty() ? QStringLiteral("No sources yet.") : Sources_; break;
  }
  mmoDetails->setPlainText(Shown(text));
  for (int i = 0; i < 3; ++i) {
    QPushButton* button = ViewButton(i);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, i == view ? kViewShown : kViewHidden);
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
  }
}

// Lines split on any of the three line-break forms. A blank text still splits into one element, so
// the count is taken from the trimmed text instead.
void TfrmI2CNewDriver::FillWarnings(const QString& warnings) {
  const QStringList lines = warnings.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  const int count = warnings.trimmed().isEmpty() ? 0 : static_cast<int>(lines.size());
  if (count == 0) {
    WarningsHeight_ = 0;
    mmoWarnings->clear();
    pnlWarnings->hide();
  } else {
    WarningsHeight_ = count == 1 ? kOneWarningHeight
                                 : std::min(kWarningsMaxHeight, kWarningLineHeight * count + kWarningChrome);
    mmoWarnings->setPlainText(lines.join(QLatin1Char('\n')));
    pnlWarnings->setFixedHeight(WarningsHeight_);
    // The memo gets the panel height minus the group box chrome: 102 - 36 = 66 px for three lines.
    mmoWarnings->setFixedHeight(WarningsHeight_ - kWarningChrome);
    pnlWarnings->show();
  }
  LayoutPreview();
}

int TfrmI2CNewDriver::PreviewHeight() const { return grpPreview->height(); }

// The code memo is 300 px plus half of the group height above 755. A 955 px group gives 400, and
// anything at or below 755 gives 300.
void TfrmI2CNewDriver::LayoutPreview() {
  const int group = grpPreview->height();
  mmoGeneratedCode->setFixedHeight(300 + std::max(0, group - 755) / 2);
}

bool TfrmI2CNewDriver::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grpPreview && event->type() == QEvent::Resize) LayoutPreview();
  // The event is still passed on; the filter only observes.
  return QDialog::eventFilter(watched, event);
}

// Covers the Cancel button and Escape while the agent runs, so the dialog cannot end with a live
// thread.
void TfrmI2CNewDriver::reject() {
  if (AgentThread_) {
    Inform(QStringLiteral("AI generation is still in progress. Please wait until it finishes."));
    return;
  }
  QDialog::reject();
}

// The same block for the window's close button.
void TfrmI2CNewDriver::closeEvent(QCloseEvent* event) {
  if (AgentThread_) {
    Inform(QStringLiteral("AI generation is still in progress. Please wait until it finishes."));
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
