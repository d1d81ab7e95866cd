#include "ide/esp32/views/deploy_page.h"
#include "ide/icons/colours.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Summary geometry: rows 20 px apart from y 36, a 6 px gap before "ZORV App:"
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

int RowY(int row) {
  const int column = row % kSummaryRowsPerColumn;
  const int gapRow = row < kSummaryRowsPerColumn ? kLeftGapRow : kRightGapRow;
  return kFirstRowY + column * kRowStep + (column >= gapRow ? kGap : 0);
}

// The rows at their fixed positions; the warnings label under the lower
// column takes the panel's width less the margins and the height its text
// needs.
class SummaryPanel : public QWidget {
 public:
  SummaryPanel(Esp32DeployPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("pnlDeploySummary"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, RgbColour(kPanelBackground));
    setPalette(palette);

    auto* title = NewSummaryLabel(QStringLiteral("Deploy Summary"), RgbColour(kHeadingColour), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->move(12, 8);

    for (int row = 0; row < kSummaryRowCount; ++row) {
      const int x = row < kSummaryRowsPerColumn ? kLeftX : kRightX;
      QLabel* caption = NewSummaryLabel(SummaryCaptions()[row], RgbColour(kSummaryCaptionColour), this);
      caption->move(x, RowY(row));
      QLabel* value = NewSummaryLabel(QStringLiteral("-"), RgbColour(SummaryColourRgb(SummaryColour::Neutral)), this);
      value->move(x + kValueOffset, RowY(row));
      page_.captionLabels[row] = caption;
      page_.valueLabels[row] = value;
    }
    page_.lblWarnings = NewSummaryLabel(QString(), RgbColour(Esp32Colors::Warning), this);
    page_.lblWarnings->setObjectName(QStringLiteral("lblWarnings"));
    page_.lblWarnings->setWordWrap(true);
    page_.lblWarnings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place();
  }

  // After the texts changed: the values sized to their texts, the warnings
  // label placed again.
  void Place() {
    int right = kRightX + kValueOffset;
    for (int row = 0; row < kSummaryRowCount; ++row) {
      QLabel* value = page_.valueLabels[row];
      value->adjustSize();
      if (row < kSummaryRowsPerColumn) {
        value->resize(kLeftValueWidth, value->height());
      } else {
        right = std::max(right, value->x() + value->width());
      }
    }
    minimumWidth_ = right + kBottomMargin;
    const int width = WarningsWidth(this->width());
    page_.lblWarnings->setGeometry(kLeftX, WarningsTop(), width, page_.lblWarnings->heightForWidth(width));
    // The panel grows with the warnings (a resize calls this again).
    setMinimumSize(minimumWidth_, heightForWidth(this->width()));
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int warnings = page_.lblWarnings->heightForWidth(WarningsWidth(width));
    return WarningsTop() + std::max(warnings, 0) + kBottomMargin;
  }
  QSize sizeHint() const override { return {minimumWidth_, heightForWidth(minimumWidth_)}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Place();
  }

 private:
  // The panel's width less the margins, from the left column on.
  int WarningsWidth(int panelWidth) const {
    return std::max(panelWidth, minimumWidth_) - kLeftX - kWarningsMargin / 2;
  }
  int WarningsTop() const {
    int bottom = 0;
    for (const QLabel* value : page_.valueLabels) bottom = std::max(bottom, value->y() + value->sizeHint().height());
    return bottom + kWarningsSpacing;
  }

  Esp32DeployPage& page_;
  int minimumWidth_ = 0;
};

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
  column->setContentsMargins(10, 8, 10, 8);
  auto* heading = new QLabel(QStringLiteral("\U0001F680Deploy to Device"), this);
  QFont font = heading->font();
  font.setPointSize(font.pointSize() + 3);
  font.setBold(true);
  heading->setFont(font);
  SetTextColour(heading, RgbColour(kHeadingColour));
  column->addWidget(heading);

  summaryPanel = new SummaryPanel(*this, this);
  column->addWidget(summaryPanel);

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
  static_cast<SummaryPanel*>(summaryPanel)->Place();
  layout()->activate();
}

QColor Esp32DeployPage::TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }
