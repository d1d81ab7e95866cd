#include "ide/esp32/views/deploy_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "ide/esp32/views/page_layout.h"
#include "ide/icons/colours.h"

namespace {

// Two columns: rows 20 px apart from y 36, a 6 px gap before "ZORV App:"
// (left) and "Display:" (right), values 118 px right of their captions.
constexpr int kLeftX = 62;
constexpr int kRightX = 380;
constexpr int kValueOffset = 118;
constexpr int kFirstRowY = 36;
constexpr int kRowStep = 20;
constexpr int kGap = 6;
constexpr int kLeftGapRow = 5;   // "ZORV App:"
constexpr int kRightGapRow = 2;  // "Display:"
constexpr int kWarningsSpacing = 10;
constexpr int kWarningsMargin = 24;
constexpr int kBottomMargin = 12;
constexpr int kLeftValueWidth = kRightX - kLeftX - kValueOffset - 8;
// One column: the captions at the title's x, the values beside the widest
// caption, at least this wide (a longer value wraps).
constexpr int kNarrowX = 12;
constexpr int kCaptionSpacing = 12;
constexpr int kNarrowValueWidth = 120;
// The summary keeps at least this much of the page's height.
constexpr int kSummaryMinimumHeight = 120;
constexpr LogColor kPanelBackground = 0x24262B;
constexpr LogColor kHeadingColour = 0x7DD3FC;

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QLabel* NewSummaryLabel(const QString& text, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSize(9);
  label->setFont(font);
  SetTextColour(label, colour);
  return label;
}

// The width a label's text takes on one line (a little more, so that it
// never wraps at that width).
int OneLineWidth(const QLabel* label) { return label->fontMetrics().horizontalAdvance(label->text()) + 2; }

int RowY(int row) {
  const int column = row % kSummaryRowsPerColumn;
  const int gapRow = row < kSummaryRowsPerColumn ? kLeftGapRow : kRightGapRow;
  return kFirstRowY + column * kRowStep + (column >= gapRow ? kGap : 0);
}

// The rows and the warnings label, which wraps at the panel's width less the
// margins. Wide enough for every value on one line, the rows stand in two
// columns at fixed places with the warnings under them; narrower, the
// warnings come first, in view when the page is low, and the rows follow in
// one column (the left column's rows, then the right's), each value wrapping
// beside its caption. The panel is as high as that needs at its width.
class SummaryPanel : public QWidget {
 public:
  SummaryPanel(Esp32DeployPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("pnlDeploySummary"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, RgbColour(kPanelBackground));
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* title = NewSummaryLabel(QStringLiteral("Deploy Summary"), RgbColour(kHeadingColour), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->move(12, 8);
    title->adjustSize();

    for (int row = 0; row < kSummaryRowCount; ++row) {
      QLabel* caption = NewSummaryLabel(SummaryCaptions()[row], RgbColour(kSummaryCaptionColour), this);
      QLabel* value = NewSummaryLabel(QStringLiteral("-"), RgbColour(SummaryColourRgb(SummaryColour::Neutral)), this);
      value->setWordWrap(true);
      value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      page_.captionLabels[row] = caption;
      page_.valueLabels[row] = value;
    }
    page_.lblWarnings = NewSummaryLabel(QString(), RgbColour(Esp32Colors::Warning), this);
    page_.lblWarnings->setObjectName(QStringLiteral("lblWarnings"));
    page_.lblWarnings->setWordWrap(true);
    page_.lblWarnings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place();
  }

  // After the texts or the width changed.
  void Place() { Arrange(width(), true); }

  bool TwoColumns(int width) const {
    if (width < TwoColumnWidth()) return false;
    for (int row = 0; row < kSummaryRowsPerColumn; ++row) {
      if (OneLineWidth(page_.valueLabels[row]) > kLeftValueWidth) return false;
    }
    return true;
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(width, false); }
  QSize sizeHint() const override {
    const int width = TwoColumnWidth();
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override { return {OneColumnMinimumWidth(), kFirstRowY}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Place();
  }

 private:
  // As wide as the right column's longest value on one line.
  int TwoColumnWidth() const {
    int right = kRightX + kValueOffset;
    for (int row = kSummaryRowsPerColumn; row < kSummaryRowCount; ++row) {
      right = std::max(right, kRightX + kValueOffset + OneLineWidth(page_.valueLabels[row]));
    }
    return right + kBottomMargin;
  }
  int NarrowValueX() const {
    int widest = 0;
    for (const QLabel* caption : page_.captionLabels) widest = std::max(widest, OneLineWidth(caption));
    return kNarrowX + widest + kCaptionSpacing;
  }
  int OneColumnMinimumWidth() const { return NarrowValueX() + kNarrowValueWidth + kBottomMargin; }

  // Places the rows and the warnings for that width (only measures when place
  // is false); the panel's height they need.
  int Arrange(int width, bool place) const {
    const bool two = TwoColumns(width);
    const int line = page_.valueLabels[0]->fontMetrics().height();
    const int x = two ? kLeftX : kNarrowX;
    const int warningsWidth =
        std::max(width, two ? TwoColumnWidth() : OneColumnMinimumWidth()) - x - kWarningsMargin / 2;
    const int warnings = std::max(page_.lblWarnings->heightForWidth(warningsWidth), 0);
    int bottom = 0;
    if (two) {
      for (int row = 0; row < kSummaryRowCount; ++row) {
        const bool left = row < kSummaryRowsPerColumn;
        const int x = left ? kLeftX : kRightX;
        const int y = RowY(row);
        if (place) {
          QLabel* caption = page_.captionLabels[row];
          QLabel* value = page_.valueLabels[row];
          caption->setGeometry(x, y, OneLineWidth(caption), line);
          value->setGeometry(x + kValueOffset, y, left ? kLeftValueWidth : OneLineWidth(value), line);
        }
        bottom = std::max(bottom, y + line);
      }
    } else {
      const int valueX = NarrowValueX();
      const int valueWidth = std::max(width, OneColumnMinimumWidth()) - valueX - kBottomMargin;
      if (place) page_.lblWarnings->setGeometry(x, kFirstRowY, warningsWidth, warnings);
      int y = kFirstRowY + warnings + kWarningsSpacing;
      for (int row = 0; row < kSummaryRowCount; ++row) {
        if (row == kLeftGapRow || row == kSummaryRowsPerColumn || row == kSummaryRowsPerColumn + kRightGapRow) y += kGap;
        QLabel* value = page_.valueLabels[row];
        const int height = std::max(line, value->heightForWidth(valueWidth));
        if (place) {
          page_.captionLabels[row]->setGeometry(kNarrowX, y, valueX - kNarrowX, line);
          value->setGeometry(valueX, y, valueWidth, height);
        }
        bottom = y + height;
        y += height + kRowStep - line;
      }
      return bottom + kBottomMargin;
    }
    const int top = bottom + kWarningsSpacing;
    if (place) page_.lblWarnings->setGeometry(x, top, warningsWidth, warnings);
    return top + warnings + kBottomMargin;
  }

  Esp32DeployPage& page_;
};

// The summary's view: as high as the summary at its width while the page has
// room (the actions follow right under it), lower and scrolling up and down
// when not; never scrolling sideways.
class SummaryArea : public QScrollArea {
 public:
  explicit SummaryArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("sbDeploySummary"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

  QSize sizeHint() const override {
    QSize hint = QScrollArea::sizeHint();
    if (widget() != nullptr) hint.setHeight(widget()->heightForWidth(viewport()->width()) + 2 * frameWidth());
    return hint;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // At another width the summary needs another height.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }
};

// An action's title over its description, which wraps, and its button beside.
QGroupBox* NewActionGroup(const QString& title, const QString& description, QPushButton* button, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* row = new QHBoxLayout(group);
  auto* text = new QLabel(description, group);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  row->addWidget(button);
  return group;
}

QPushButton* NewActionButton(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setMinimumWidth(130);
  return button;
}

}  // namespace

Esp32DeployPage::Esp32DeployPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsDeploy"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPageSideMargin, kPageEndMargin, kPageSideMargin, kPageEndMargin);
  column->addWidget(
      NewPageHeading(QStringLiteral("deploy"), QStringLiteral("Deploy to Device"), RgbColour(kHeadingColour), this));

  // The summary scrolls up and down when the page is low; it never needs to
  // scroll sideways.
  auto* panel = new SummaryPanel(*this, nullptr);
  summaryPanel = panel;
  summaryArea = new SummaryArea(this);
  summaryArea->setWidget(panel);
  summaryArea->setMinimumSize(panel->minimumSizeHint().width() + summaryArea->verticalScrollBar()->sizeHint().width(),
                              kSummaryMinimumHeight);
  column->addWidget(summaryArea);

  btSaveVMFirmware1 = NewActionButton(QStringLiteral("btSaveVMFirmware1"), QStringLiteral("Flash Firmware"), this);
  column->addWidget(NewActionGroup(QStringLiteral("Flash ZORV VM Firmware"),
                                   QStringLiteral("Write the ZORV virtual machine firmware to the ESP32 flash memory"),
                                   btSaveVMFirmware1, this));
  btSaveLittleFS = NewActionButton(QStringLiteral("btSaveLittleFS"), QStringLiteral("Upload Program"), this);
  column->addWidget(NewActionGroup(QStringLiteral("Upload Program (LittleFS)"),
                                   QStringLiteral("Build and upload the application files to the LittleFS partition"),
                                   btSaveLittleFS, this));
  column->addStretch(1);
}

void Esp32DeployPage::ShowCheck(const ConfigCheckResult& check) {
  for (int row = 0; row < kSummaryRowCount; ++row) {
    valueLabels[row]->setText(check.rows[row].text);
    SetTextColour(valueLabels[row], RgbColour(SummaryColourRgb(check.rows[row].colour)));
  }
  lblWarnings->setText(check.warningsText());
  SetTextColour(lblWarnings, RgbColour(SummaryColourRgb(check.warningsColour())));
  // The panel's height for its width changed: the area sizes it again.
  static_cast<SummaryPanel*>(summaryPanel)->Place();
  summaryPanel->updateGeometry();
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(summaryArea, &request);
  summaryArea->updateGeometry();
}

int Esp32DeployPage::heightForWidth(int width) const { return layout()->totalMinimumHeightForWidth(width); }

bool Esp32DeployPage::TwoColumns() const {
  return static_cast<const SummaryPanel*>(summaryPanel)->TwoColumns(summaryPanel->width());
}

QColor Esp32DeployPage::TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }
