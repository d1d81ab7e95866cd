// An image editor window over a temporary project, its prompter scripted and
// its New Image dialog answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

#include <deque>
#include <memory>
#include <optional>

#include "ide/editors/views/image_canvas.h"
#include "ide/editors/views/image_crop_view.h"
#include "ide/editors/views/image_editor_form.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/support/log_recorder.h"
#include "ide/support/recording_explorer.h"
#include "ide/support/temp_project.h"

// Distinct colours, so crops and resamples show.
inline QImage Gradient(int width, int height) {
  // Red spreads 0..255 across the width and green across the height, with blue fixed at 90. The
  // max(1, ...) avoids dividing by zero: a one-pixel width gives red 0 everywhere.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 90));
  return image;
}

// Converts to ARGB32 so read-back pixels compare directly with Gradient's.
inline QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

// Drives a real editor form. `project` is declared before `form`, so the project model exists when
// the form is built and outlives it. The explorer callback captures `this`, so the form reaches
// the recording explorer only through this object.
class ImageWindow {
 public:
  ImageWindow() {
    form = std::make_unique<TFormImageEditorFinal>(*project.model, [this]() -> ExplorerPort* { return &explorer; });
    // Records every choice the form offers, even when no answer is queued. An empty queue returns
    // false. Otherwise the front queued choice replaces the offered one and the dialog returns
    // true.
    form->SetNewImageDialog([this](NewImageChoice& choice) {
      shownChoices.push_back(choice);
      if (newImages.empty()) return false;
      choice = newImages.front();
      newImages.pop_front();
      return true;
    });
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
  }

  // A project image node on a picture written as PNG.
  TProjectNode* addImage(const QString& name, const QImage& picture) {
    project.write("Images/" + name);
    EXPECT_TRUE(picture.save(project.path("Images/" + name), "PNG"));
    return project.model->AddImageNode(project.path("Images/" + name), project.folder("Images")->Id);
  }
  // A picture outside the project.
  QString external(const QString& name, const QImage& picture) {
    const QString path = project.root() + "/" + name;
    EXPECT_TRUE(picture.save(path));
    return path;
  }
  // Queues the answer first, because btnNewClick shows the dialog at once and takes the queue's
  // front.
  void newImage(const QString& name = QString(), int width = 32, int height = 32, QRgb foreground = 0xFFFFFFFF,
                QRgb background = 0xFF000000) {
    newImages.push_back(NewImageChoice{name, width, height, foreground, background});
    form->btnNewClick();
  }

  template <typename T>
  T* child(const char* name) const {
    T* found = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  bool enabled(const char* name) const { return child<QWidget>(name)->isEnabled(); }
  TImageEditorTabData& tab() const { return *form->ActiveTab(); }
  QString caption(int index) const { return form->Pages()->tabText(index); }
  // Draws a pixel through the document, as a tool would.
  void touch(QPoint at = QPoint(0, 0), QRgb colour = 0xFFFF0000) {
    TImageEditorFinalDocument& document = *tab().Document;
    document.PushDrawingUndo(QStringLiteral("Pencil"));
    document.CoverUndoStep(QRect(at, QSize(1, 1)));
    document.Bitmap().setPixel(at, colour);
    document.MarkModified();
  }
  ScriptedPrompter& prompter() { return project.prompter; }
  // Returns only the texts of Message prompts, in the order they were shown.
  QStringList messages() const {
    QStringList texts;
    for (const auto& prompt : project.prompter.prompts())
      if (prompt.kind == ScriptedPrompter::Kind::Message) texts << prompt.text;
    return texts;
  }

  TempProject project;
  LogRecorder log;
  RecordingExplorer explorer;
  std::deque<NewImageChoice> newImages;
  std::vector<NewImageChoice> shownChoices;
  std::unique_ptr<TFormImageEditorFinal> form;
};
