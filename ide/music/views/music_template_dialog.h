// The new-music template chooser: the four template names in a list, the
// selected one's description under it, OK and Cancel.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;

class TMusicTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TMusicTemplateDialog(QWidget* owner);

  // Shows the dialog modally on the owner: true and the chosen index on OK,
  // else false with the index 0.
  static bool Execute(QWidget* owner, int& index);

  QListWidget* templateList() const { return templateList_; }
  QLabel* descriptionLabel() const { return descriptionLabel_; }

 private:
  QListWidget* templateList_;
  QLabel* descriptionLabel_;
};
