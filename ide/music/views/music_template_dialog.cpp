/*
 * Builds the new-music template chooser with fixed geometry in a 420 by 320 dialog. A list holds
 * each template name in index order, and a greyed, word-wrapped label shows the description of the
 * current row. OK and Cancel are wired to accept and reject. Execute runs the dialog modally and
 * turns the list's current row into the template index.
 */
#include "ide/music/views/music_template_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ide/music/core/music_templates.h"

namespace {

// Copies exactly size bytes, so the view does not need to end with a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TMusicTemplateDialog::TMusicTemplateDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("MusicTemplateDialog"));
  setWindowTitle(QStringLiteral("New music — pick a template"));
  setFixedSize(420, 320);

  auto* heading = new QLabel(QStringLiteral("Pick a starting template:"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setGeometry(16, 12, 380, heading->sizeHint().height());

  templateList_ = new QListWidget(this);
  templateList_->setGeometry(16, 36, 388, 140);
  // Row i of the list is template i, which lets Execute return the current row as the index.
  for (int index = 0; index < kMusicTemplateCount; index++) templateList_->addItem(Text(MusicTemplateName(index)));

  descriptionLabel_ = new QLabel(this);
  descriptionLabel_->setGeometry(16, 184, 388, 60);
  descriptionLabel_->setWordWrap(true);
  descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette grey = descriptionLabel_->palette();
  grey.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
  descriptionLabel_->setPalette(grey);
  // A row of -1 (no current item) leaves the previous description in place.
  connect(templateList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) descriptionLabel_->setText(Text(MusicTemplateDescription(row)));
  });
  // Runs after the connection is made, so the first template's description is already shown when
  // the dialog opens.
  templateList_->setCurrentRow(0);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(228, 250, 80, 28);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setGeometry(316, 250, 80, 28);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TMusicTemplateDialog::Execute(QWidget* owner, int& index) {
  // Set before showing the dialog, so a cancel leaves the caller with 0.
  index = 0;
  TMusicTemplateDialog dialog(owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Clamped so that a list with no current row still yields template 0.
  index = std::max(0, dialog.templateList_->currentRow());
  return true;
}
