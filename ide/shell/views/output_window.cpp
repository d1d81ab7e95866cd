/*
 * The output dock: a console for coloured log pieces, a hidden message list that gets one row per
 * piece logged through appendLog, and a serial monitor toolbar with port and speed choices.
 * appendLog writes to both the console and the list, while AddPlainLine and PrintBanner write only
 * to the console; every console write goes through appendToConsole, which uses lineEnded_ to
 * decide whether a piece starts a new line. Serial data from serial_ is decoded and passed to
 * LogOutput. Keys typed in the console are passed as bytes to keyForwarder_ while not debugging.
 * The window makes itself the log sink when built and removes itself only if it is still the sink
 * when destroyed.
 */
#include "ide/shell/views/output_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/prompter.h"
#include "ide/icons/icons.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// Offered in the speed box. Only 115200 is preselected, and the open call passes the box's text as
// it stands.
const QStringList kMonitorSpeeds = {QStringLiteral("9600"),   QStringLiteral("19200"),  QStringLiteral("38400"),
                                    QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("230400"),
                                    QStringLiteral("460800"), QStringLiteral("921600")};

// Indexed by ColorToImageIndex. Entry 0 is also the fallback that AddToListView uses for any index
// outside 0..5.
const char* const kListIcons[] = {"file", "warning", "error", "info", "about", "zorv"};

// Text is always white; only the background follows the given RGB value.
void setButtonColour(QToolButton* button, uint32_t rgb) {
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; padding: 2px 8px; border-radius: 3px; }")
                            .arg(ColorFromRgb(rgb).name()));
}

}  // namespace

TOutputWin::TOutputWin(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Output"));

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(4, 4, 4, 4);
  auto* clearButton = new QToolButton;
  clearButton->setText(QStringLiteral("Clear Log"));
  clearButton->setIcon(ZorvIcon(QStringLiteral("clear")));
  clearButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(clearButton, &QToolButton::clicked, this, &TOutputWin::btClearLogClick);
  serialButton_ = new QToolButton;
  serialButton_->setText(QStringLiteral("Open Serial"));
  setButtonColour(serialButton_, 0x42505C);
  connect(serialButton_, &QToolButton::clicked, this, &TOutputWin::btSerialMonitorClick);
  portSelect_ = new QComboBox;
  portSelect_->setEditable(true);  // a board may sit on a path the scan does not know
  portSelect_->setMinimumWidth(160);
  auto* refreshButton = new QToolButton;
  refreshButton->setIcon(ZorvIcon(QStringLiteral("refresh")));
  refreshButton->setToolTip(QStringLiteral("Refresh ports"));
  connect(refreshButton, &QToolButton::clicked, this, &TOutputWin::btRefreshPortsClick);
  baudRates_ = new QComboBox;
  baudRates_->addItems(kMonitorSpeeds);
  baudRates_->setCurrentText(QStringLiteral("115200"));
  toolbar->addWidget(clearButton);
  toolbar->addSpacing(12);
  toolbar->addWidget(serialButton_);
  toolbar->addWidget(new QLabel(QStringLiteral("Port :")));
  toolbar->addWidget(portSelect_);
  toolbar->addWidget(refreshButton);
  toolbar->addWidget(new QLabel(QStringLiteral("Speed :")));
  toolbar->addWidget(baudRates_);
  toolbar->addStretch();

  log_ = new QTextEdit;
  log_->setObjectName(QStringLiteral("Log"));
  log_->setAcceptRichText(false);
  log_->setLineWrapMode(QTextEdit::NoWrap);
  QFont consoleFont(QStringLiteral("DejaVu Sans Mono"));
  consoleFont.setStyleHint(QFont::Monospace);
  consoleFont.setPixelSize(14);
  log_->setFont(consoleFont);
  log_->setStyleSheet(QStringLiteral("QTextEdit { background: #121314; color: #FFFFFF; }"));
  // eventFilter handles the console's focus and key events.
  log_->installEventFilter(this);

  messages_ = new QTreeWidget;
  messages_->setColumnCount(2);
  messages_->setHeaderLabels({QString(), QStringLiteral("Message")});
  messages_->header()->resizeSection(0, 24);
  messages_->setRootIsDecorated(false);
  // One line per row: each added row must not lay out the whole list again.
  messages_->setUniformRowHeights(true);
  // Rows are still added while the list is hidden; only their scrolling is skipped.
  messages_->hide();
  messages_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(toolbar);
  layout->addWidget(log_, 1);
  layout->addWidget(messages_);

  connect(&serial_, &SerialMonitor::dataReceived, this, &TOutputWin::serialDataReceived);
  FillPortList();
  // The destructor clears the sink only if no other window has taken it since.
  SetLogSink(this);
}

TOutputWin::~TOutputWin() {
  if (GetLogSink() == this) SetLogSink(nullptr);
}

void TOutputWin::appendLog(const QString& text, LogColor colour, bool newLine) {
  appendToConsole(text, colour, newLine);
  // The list row drops trailing line breaks, e.g. "Done\n\n" becomes "Done", so it shows no empty
  // tail.
  QString row = text;
  while (row.endsWith(QLatin1Char('\n'))) row.chop(1);
  AddToListView(row, ColorToImageIndex(colour), colour);
}

void TOutputWin::appendToConsole(const QString& text, LogColor colour, bool newLine) {
  // After a piece that ended its line the console stands on a fresh line: a
  // piece starts there whether it asked for a new line or not, unless
  // something was typed there since.
  bool startLine = newLine;
  // Example: after "Build\n" the last block is empty, so the next piece gets startLine false and
  // fills that line instead of leaving a blank one. If something was typed there, the block holds
  // text and startLine is true.
  if (lineEnded_) startLine = !log_->document()->lastBlock().text().isEmpty();
  AppendColoredLine(log_, text, colour, startLine);
  // An empty piece that asked for a new line takes the fresh line: an empty line.
  if (newLine || !text.isEmpty()) lineEnded_ = text.endsWith(QLatin1Char('\n'));
}

void TOutputWin::AddPlainLine(const QString& text) { appendToConsole(text, LogColors::White, true); }

void TOutputWin::AddToListView(const QString& text, int iconIndex, LogColor colour) {
  auto* row = new QTreeWidgetItem(messages_);
  // Out-of-range indexes show the "file" icon instead of reading past the table.
  row->setIcon(0, ZorvIcon(QLatin1String(kListIcons[iconIndex >= 0 && iconIndex < 6 ? iconIndex : 0])));
  row->setText(1, text);
  // Black keeps the list's default text colour.
  if (colour != LogColors::Black) row->setForeground(1, ColorFromRgb(colour));
  // Keeping the newest row current is what the deferred scroll below targets.
  messages_->setCurrentItem(row);
  // Scrolling lays out the list: done once for the lines added in one go,
  // and only while the list is shown.
  if (scrollPending_ || !messages_->isVisible()) return;
  scrollPending_ = true;
  // A zero-delay timer runs after the rows added in the same pass. Visibility is checked again
  // because the list may have been hidden by then.
  QTimer::singleShot(0, this, [this] {
    scrollPending_ = false;
    if (messages_->isVisible() && messages_->currentItem()) messages_->scrollToItem(messages_->currentItem());
  });
}

// Matches the exact RGB value to a kListIcons index; any other colour gives 0.
int TOutputWin::ColorToImageIndex(LogColor colour) {
  switch (colour) {
    case 0xFFFF00:
      return 1;
    case 0xFF0000:
      return 2;
    case 0xFFFFFF:
      return 3;
    case 0x0000FF:
      return 4;
    case 0xFFA500:
      return 5;
    default:
      return 0;
  }
}

void TOutputWin::PrintBanner() {
  static const char* const letters[] = {
      "      \u2588\u2588\u2588\u2588\u2588  \u2588\u2588\u2588  \u2588\u2588\u2588\u2588  \u2588   \u2588",
      "         \u2588  \u2588   \u2588 \u2588   \u2588 \u2588   \u2588",
      "        \u2588   \u2588   \u2588 \u2588\u2588\u2588\u2588  \u2588   \u2588",
      "       \u2588    \u2588   \u2588 \u2588  \u2588   \u2588 \u2588",
      "      \u2588\u2588\u2588\u2588\u2588  \u2588\u2588\u2588  \u2588   \u2588   \u2588"};
  // A 69-character rule in blue goes above and below the banner lines.
  const QString rule(69, QLatin1Char('_'));
  appendToConsole(rule, LogColors::Blue, true);
  for (const char* line : letters) appendToConsole(QString::fromUtf8(line), LogColors::Orange, true);
  appendToConsole(rule, LogColors::Blue, true);
}

void TOutputWin::ClearConsole() {
  log_->clear();
  // Without this reset, a stale true would decide the first piece's line start after clearing.
  lineEnded_ = false;
}

void TOutputWin::btClearLogClick() { ClearConsole(); }

void TOutputWin::FillPortList() {
  // The previous text is kept when the new scan still lists it. Otherwise the first port is
  // chosen, so a typed path that the scan does not list is replaced when any port exists. An empty
  // scan leaves nothing selected.
  QString selected = portSelect_->currentText();
  portSelect_->clear();
  portSelect_->addItems(ListComPortNames(portScan_));
  int index = portSelect_->findText(selected);
  if (index >= 0) {
    portSelect_->setCurrentIndex(index);
  } else if (portSelect_->count() > 0) {
    portSelect_->setCurrentIndex(0);
  }
}

void TOutputWin::btRefreshPortsClick() {
  FillPortList();
  // The empty line separates the port listing from earlier output.
  AddPlainLine(QString());
  AddPlainLine(QStringLiteral("Available COM Ports :"));
  for (const QString& line : ListComPorts(portScan_)) AddPlainLine(line);
}

void TOutputWin::btSerialMonitorClick() {
  QString port = portSelect_->currentText().trimmed();
  if (port.isEmpty()) {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Serial Monitor"),
                          QStringLiteral("Select a COM port before opening or closing the serial port."));
    return;
  }
  // processEvents below can deliver another click while the port is switching; this flag ignores
  // it. Disabling the button first lets its disabled state be drawn before open or close.
  if (serialSwitching_) return;
  serialSwitching_ = true;
  serialButton_->setEnabled(false);
  QCoreApplication::processEvents();
  if (!serial_.isOpen()) {
    QString error;
    if (serial_.open(port, baudRates_->currentText(), &error)) {
      // Resetting drops decoder state left from an earlier session, so it cannot merge with the
      // new port's data.
      serialDecoder_.resetState();
      serialButton_->setText(QStringLiteral("Close Serial"));
      setButtonColour(serialButton_, 0xFF0000);
      LogOutput(QStringLiteral("Serial port opened"), 0x008000, true);
    } else {
      LogOutput(QStringLiteral("Error opening COM port: ") + error, LogColors::Red, true);
    }
  } else {
    serial_.close();
    serialButton_->setText(QStringLiteral("Open Serial"));
    setButtonColour(serialButton_, 0x42505C);
    LogOutput(QStringLiteral("Serial port closed"), LogColors::Red, true);
  }
  serialButton_->setEnabled(true);
  serialSwitching_ = false;
}

void TOutputWin::serialDataReceived(const QByteArray& data) {
  // LogOutput may process events and so deliver the next chunk while this one
  // is being logged: that chunk is queued by the decoder's caller order.
  if (loggingSerial_) {
    // Chunks that arrive while one is being logged are joined here. The loop then takes them all
    // as the next chunk, which keeps arrival order. Example: while A is being logged, B and C
    // arrive, and B+C is decoded as one chunk after A.
    pendingSerial_ += data;
    return;
  }
  loggingSerial_ = true;
  QByteArray chunk = data;
  while (!chunk.isEmpty()) {
    QString text = serialDecoder_.decode(chunk);
    // newLine is false, so serial text carries on the same line until it contains its own line
    // breaks.
    if (!text.isEmpty()) LogOutput(text, 0xFFFBF0, false);
    chunk = pendingSerial_;
    pendingSerial_.clear();
  }
  loggingSerial_ = false;
}

bool TOutputWin::eventFilter(QObject* watched, QEvent* event) {
  // Focus puts the cursor at the start of the console's last line.
  if (watched == log_ && event->type() == QEvent::FocusIn) {
    QTextCursor cursor = log_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    log_->setTextCursor(cursor);
  }
  if (watched == log_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // An unset debugging_ callback counts as not debugging. Nothing is sent without keyForwarder_.
    bool debugging = debugging_ && debugging_();
    if (!debugging && keyForwarder_) {
      QByteArray bytes;
      // Return and Enter send "\n". Other keys send their text as UTF-8, so keys without text,
      // such as arrows, send nothing.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        bytes = "\n";
      } else {
        bytes = key->text().toUtf8();
      }
      if (!bytes.isEmpty()) keyForwarder_(bytes);
    }
  }
  // The event is not consumed, so the text edit still handles the key itself.
  return QWidget::eventFilter(watched, event);
}
