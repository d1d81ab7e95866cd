// A sprite editor window over a temporary project with a 64 x 32 sheet image
// (magenta background, coloured squares), its prompter scripted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "ide/editors/core/sprite_file.h"
#include "ide/editors/views/sprite_editor_form.h"
#include "ide/editors/views/sprite_frame_strip.h"
#include "ide/editors/views/sprite_image_grid.h"
#include "ide/editors/views/sprite_preview.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/support/log_recorder.h"
#include "ide/support/recording_explorer.h"
#include "ide/support/temp_project.h"

inline constexpr QRgb kSheetMagenta = 0xFFFF00FF;

// Magenta with a 12 x 12 square of a distinct colour in each 16 x 16 cell.
inline QImage TestSheet(int width = 64, int height = 32) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(kSheetMagenta);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x % 16 >= 2 && x % 16 < 14 && y % 16 >= 2 && y % 16 < 14) image.setPixel(x, y, qRgb(x / 16 * 60, y / 16 * 120, 40));
    }
  return image;
}

class SpriteWindow {
 public:
  SpriteWindow() {
    TestSheet().save(project.path("Images/sheet.png"));
    image = project.model->AddImageNode(project.path("Images/sheet.png"), project.folder("Images")->Id);
    form = std::make_unique<TFormSpriteEditor>(*project.model, [this]() -> ExplorerPort* { return &explorer; });
    form->resize(1100, 750);
  }

  // A sprite node on a file with that content (none: no file).
  TProjectNode* addSprite(const QString& name, const std::optional<QByteArray>& content) {
    if (content) project.write("Sprites/" + name, *content);
    return project.model->AddSpriteNode(project.path("Sprites/" + name), project.folder("Sprites")->Id);
  }
  // A sprite on the sheet image with its regions.
  QByteArray spriteText(const QString& regions = QString()) const {
    return QString(R"({"version":1,"imageNodeID":%1,"imageRelativePath":"","animation":{"fps":15,"alignment":0,)"
                   R"("isTransparent":false,"backgroundColor":16711935,"gridWidth":16,"gridHeight":16},"regions":[%2]})")
        .arg(image->Id)
        .arg(regions)
        .toUtf8();
  }

  template <typename T>
  T* child(const char* name) const {
    T* found = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void click(const char* name) const { child<QPushButton>(name)->click(); }
  TSpriteEditorTabData& tab() const { return *form->GetActiveTabData(); }
  QString saveCaption() const { return child<QPushButton>("btnSave")->text(); }

  static void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
  // A left click at a view point of the active image grid.
  void clickGrid(QPoint at) const {
    mouse(form->ActiveGrid(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(form->ActiveGrid(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void rightClickStrip(int x) const {
    mouse(form->Strip(), QEvent::MouseButtonPress, QPoint(x, 50), Qt::RightButton, Qt::RightButton);
    mouse(form->Strip(), QEvent::MouseButtonRelease, QPoint(x, 50), Qt::RightButton, Qt::NoButton);
  }

  TempProject project;
  LogRecorder log;
  RecordingExplorer explorer;
  TProjectNode* image = nullptr;
  std::unique_ptr<TFormSpriteEditor> form;
};
