/*
 * Collects the settings for a new image: a name, a width and a height, and a foreground and a
 * background colour. SetChoice fills the fields, the user edits them, and Choice reads them back.
 * The name is trimmed, and each colour is stored as an opaque QRgb in a dynamic property on its
 * button. btnCreateClick checks the typed sizes before it accepts the dialog. ShowNewImageDialog
 * connects these steps and writes to the caller's choice only after Create.
 */
#include "ide/editors/views/new_image_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ide/shell/core/prompter.h"

namespace {

// Dynamic property on each colour button that holds its QRgb. setPanelColour writes it and
// panelColour reads it, so the button is the only place a colour is kept.
constexpr const char* kColourProperty = "panelColour";

// The first sixteen of the dialog's custom colours (Qt's dialog has sixteen slots).
constexpr QRgb kCustomColours[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                     0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The form's "ColorX=BBGGRR" texts are Windows colours: blue in the high byte.
QRgb FromBgr(QRgb bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Strips leading and trailing characters that are whitespace, below 0x20 or DEL; inner ones stay.
// For example, " \tmy image\x7F" gives "my image", and a name of blanks only gives an empty
// string.
QString TrimmedName(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  auto blank = [](QChar c) { return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F; };
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.mid(first, last - first);
}

}  // namespace

// Lays out a three-row grid (name; width and height; foreground and background) above a
// right-aligned Cancel and Create row.
TfrmNewFinalImage::TfrmNewFinalImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewFinalImage"));
  setWindowTitle(QStringLiteral("New Image"));
  setFixedSize(538, 350);
  setStyleSheet(QStringLiteral(
      "TfrmNewFinalImage { background: #202020; }"
      "QLabel { color: white; }"
      "QLineEdit, QSpinBox { background: #313131; color: white; border: 1px solid #3C3C3C; padding: 4px; }"
      "QPushButton { background: #3A3A3A; color: white; border: 1px solid #505050; padding: 6px 18px; }"
      "QPushButton:hover { background: #474747; }"));
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(16);
  setFont(font);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(14);
  // Adds a caption in column 0 of the given row and returns it, so the caller can name it.
  auto label = [&](const QString& text, int row) {
    auto* widget = new QLabel(text, this);
    grid->addWidget(widget, row, 0);
    return widget;
  };
  label(QStringLiteral("Name"), 0)->setObjectName(QStringLiteral("lblName"));
  edtName_ = new QLineEdit(this);
  edtName_->setObjectName(QStringLiteral("edtName"));
  // The name field spans columns 1 to 3, across the width and height of the rows below.
  grid->addWidget(edtName_, 0, 1, 1, 3);
  label(QStringLiteral("Width"), 1)->setObjectName(QStringLiteral("lblWidth"));
  spWidth_ = new QSpinBox(this);
  spWidth_->setObjectName(QStringLiteral("spWidth"));
  grid->addWidget(spWidth_, 1, 1);
  auto* heightLabel = new QLabel(QStringLiteral("Height"), this);
  heightLabel->setObjectName(QStringLiteral("lblHeight"));
  grid->addWidget(heightLabel, 1, 2);
  spHeight_ = new QSpinBox(this);
  spHeight_->setObjectName(QStringLiteral("spHeight"));
  grid->addWidget(spHeight_, 1, 3);
  // Both sizes accept 1 .. kMaxSide and start at 32 until SetChoice replaces them.
  for (QSpinBox* spin : {spWidth_, spHeight_}) {
    spin->setRange(1, kMaxSide);
    spin->setValue(32);
  }
  label(QStringLiteral("Foreground"), 2)->setObjectName(QStringLiteral("lblForeground"));
  pnlForegroundColor_ = new QPushButton(this);
  pnlForegroundColor_->setObjectName(QStringLiteral("pnlForegroundColor"));
  grid->addWidget(pnlForegroundColor_, 2, 1);
  auto* backgroundLabel = new QLabel(QStringLiteral("Background"), this);
  backgroundLabel->setObjectName(QStringLiteral("lblBackground"));
  grid->addWidget(backgroundLabel, 2, 2);
  pnlBackgroundColor_ = new QPushButton(this);
  pnlBackgroundColor_->setObjectName(QStringLiteral("pnlBackgroundColor"));
  grid->addWidget(pnlBackgroundColor_, 2, 3);
  // Opaque black and opaque white until SetChoice sets the caller's colours.
  setPanelColour(pnlForegroundColor_, 0xFF000000);
  setPanelColour(pnlBackgroundColor_, 0xFFFFFFFF);
  for (QPushButton* panel : {pnlForegroundColor_, pnlBackgroundColor_}) {
    panel->setMinimumHeight(34);
    connect(panel, &QPushButton::clicked, this, [this, panel] { ColorPanelClick(panel); });
  }

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  auto* create = new QPushButton(QStringLiteral("Create"), this);
  create->setObjectName(QStringLiteral("btnCreate"));
  // Create is the default button, so Enter in a field goes through btnCreateClick's checks.
  create->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create, &QPushButton::clicked, this, &TfrmNewFinalImage::btnCreateClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(create);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 28, 28, 24);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // QColorDialog::setCustomColor is static, so these slots apply to every colour dialog in the
  // application. Each entry goes through FromBgr first.
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(FromBgr(kCustomColours[i])));
  edtName_->setFocus();
}

// Reads the colour stored by setPanelColour; alpha is always 0xFF.
QRgb TfrmNewFinalImage::panelColour(const QPushButton* panel) const {
  return panel->property(kColourProperty).value<QRgb>();
}

void TfrmNewFinalImage::setPanelColour(QPushButton* panel, QRgb colour) {
  // Alpha is forced to 0xFF on storage, so Choice never returns a transparent colour even if the
  // caller passed one.
  panel->setProperty(kColourProperty, QVariant::fromValue<QRgb>(colour | 0xFF000000));
  panel->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 2px inset #101010; }")
                           .arg(QColor::fromRgb(colour).name()));
}

// Copies the caller's values into the fields. The spin boxes clamp sizes outside 1 .. kMaxSide.
void TfrmNewFinalImage::SetChoice(const NewImageChoice& choice) {
  edtName_->setText(choice.name);
  spWidth_->setValue(choice.width);
  spHeight_->setValue(choice.height);
  setPanelColour(pnlForegroundColor_, choice.foreground);
  setPanelColour(pnlBackgroundColor_, choice.background);
}

// Reads the fields back; the sizes are the spin boxes' values, which btnCreateClick has already
// checked against the typed text.
NewImageChoice TfrmNewFinalImage::Choice() const {
  NewImageChoice choice;
  choice.name = TrimmedName(edtName_->text());
  choice.width = spWidth_->value();
  choice.height = spHeight_->value();
  choice.foreground = panelColour(pnlForegroundColor_);
  choice.background = panelColour(pnlBackgroundColor_);
  return choice;
}

void TfrmNewFinalImage::ColorPanelClick(QPushButton* panel) {
  if (panel == nullptr) return;
  // Starts the prompt at the current colour. If the prompt gives no value, the button keeps its
  // colour.
  if (std::optional<QRgb> colour = GetPrompter().chooseColor(QStringLiteral("Color"), panelColour(panel)))
    setPanelColour(panel, *colour);
}

// Rejects a width or height whose typed text is empty, not a number, or not above zero. It shows
// an error and focuses that field instead of accepting.
void TfrmNewFinalImage::btnCreateClick() {
  // The typed text counts: a spin box that holds 0 as typed keeps its last value.
  auto typed = [](QSpinBox* spin) {
    bool ok = false;
    const int value = spin->text().trimmed().toInt(&ok);
    return ok ? value : 0;
  };
  // For example, a cleared width field still has value() 32, but its text is empty, so typed()
  // gives 0 and the dialog stays open.
  if (typed(spWidth_) <= 0) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Invalid width"), QStringLiteral("Width must be greater than 0."));
    spWidth_->setFocus();
    return;
  }
  if (typed(spHeight_) <= 0) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Invalid height"),
                          QStringLiteral("Height must be greater than 0."));
    spHeight_->setFocus();
    return;
  }
  accept();
}

// On Cancel, or on closing the window, choice is left as it was and false is returned.
bool ShowNewImageDialog(QWidget* parent, NewImageChoice& choice) {
  TfrmNewFinalImage dialog(parent);
  dialog.SetChoice(choice);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}
