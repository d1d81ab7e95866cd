// The New Image dialog ("New Image"): a name, a size of 1 .. 4096 a side and
// the foreground and background colours, the colours chosen through the
// Prompter. ShowNewImageDialog fills choice and answers true on Create.
#pragma once

#include <QDialog>
#include <QRgb>
#include <QString>

#include "ide/editors/core/image_editor_types.h"

class QLineEdit;
class QPushButton;
class QSpinBox;


class TfrmNewFinalImage : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxSide = 4096;

  explicit TfrmNewFinalImage(QWidget* parent = nullptr);
  // The fields from choice.
  void SetChoice(const NewImageChoice& choice);
  // The fields: the name trimmed of blanks and control characters.
  NewImageChoice Choice() const;

  void ColorPanelClick(QPushButton* panel);
  void btnCreateClick();

 private:
  QRgb panelColour(const QPushButton* panel) const;
  void setPanelColour(QPushButton* panel, QRgb colour);

  QLineEdit* edtName_ = nullptr;
  QSpinBox* spWidth_ = nullptr;
  QSpinBox* spHeight_ = nullptr;
  QPushButton* pnlForegroundColor_ = nullptr;
  QPushButton* pnlBackgroundColor_ = nullptr;
};

// Shows the dialog modally over parent; true when Create closed it.
bool ShowNewImageDialog(QWidget* parent, NewImageChoice& choice);
