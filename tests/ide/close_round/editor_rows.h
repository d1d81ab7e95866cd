// The editors of the close round's table, each its real window: how the
// window is made, how a document of its own gets unsaved work, what its
// question and a failed save say, and how to tell afterwards what happened
// to the document.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <memory>
#include <vector>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/editors/core/tilemap_file.h"
#include "ide/editors/views/image_editor_form.h"
#include "ide/editors/views/sprite_editor_form.h"
#include "ide/editors/views/tilemap_editor_form.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/support/file_bytes.h"

// One editor of the table, driven through the same calls each time. Register runs before the IDE
// makes its windows, OpenAndEdit once the project is open, then one close, then HoldsEdits or
// SavedEdits. The path, and for some rows failedStart, is known only after OpenAndEdit, since it
// names the file that call finds or creates.
class Row {
 public:
  virtual ~Row() = default;
  virtual const char* Form() const = 0;
  virtual void Register(FormRegistry& forms) = 0;
  // With the project open: opens the row's document and edits it.
  virtual void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) = 0;
  // The editor's own Close on the document (asking first); true when it closed.
  virtual bool CloseDocument(FormRegistry& forms) = 0;
  // The window still shows the document with its edits.
  virtual bool HoldsEdits(FormRegistry& forms) const = 0;
  // The file holds the edits (after a Save), given what it held before.
  virtual bool SavedEdits(const QByteArray& before) const = 0;

  // The question and what a failed save says (its caption and how its text starts).
  QString caption;
  QString question;
  QString failedCaption;
  QString failedStart;
  // The document's file.
  QString path;
};

// A project file of the row's own under `folder`, with its node.
inline TProjectNode* AddRowFile(TProjectManager& project, const char* folder, const char* file,
                                const QByteArray& content, TProjectNode* (TProjectManager::*add)(const QString&, int32_t)) {
  // The file goes in the project folder's subfolder named after the folder node it joins. For
  // example, "Maps" and "level.map" give ProjectDir/Maps/level.map.
  const QString path = QDir(project.ProjectDir).filePath(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(file));
  // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(WriteBytes(path, content));
  // add is the manager's member function for the node's kind, called with the path and the Id of
  // the project folder of the same name. FindFolderByName's result is used without a check, so
  // that folder is expected to exist in the sample project.
  return (project.*add)(path, project.FindFolderByName(QLatin1String(folder))->Id);
}

// The real code editor on the sample project's main file.
class CodeEditorRow : public Row {
 public:
  // failedStart is left to OpenAndEdit, because the save error names the document's full path,
  // known only once the tab is found.
  CodeEditorRow() {
    caption = QStringLiteral("Save Changes");
    question = QStringLiteral("The file \"Demo.zrv\" has unsaved changes. Do you want to save them?");
    failedCaption = QStringLiteral("Save File");
  }
  const char* Form() const override { return FormNames::FormSourceCode; }
  void Register(FormRegistry& forms) override {
    forms.registerForm(QLatin1String(Form()), [](IdeContext& context, QWidget* parent) {
      return new TFormSourceCode(&context.projectManager(), &context.errorManager(), &context.debugManager(), parent,
                                 &context);
    });
  }
  void OpenAndEdit(TMainIDEForm&, FormRegistry& forms) override {
    // Opening the project opened its main file, Code/Demo.zrv (node 5).
    TCodeEditorTabData* tab = Editor(forms)->TabOfNode(kNode);
    ASSERT_NE(tab, nullptr);
    path = tab->Document->FilePath();
    // A failed save's text starts with the path and a colon; the reason that follows is not
    // compared.
    failedStart = QStringLiteral("Error saving ") + path + QStringLiteral(": ");
    // Replacing the whole text marks the document modified and gives HoldsEdits and SavedEdits one
    // exact text to compare.
    tab->Document->SetText(kText.toStdString());
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->CloseTabCommand();
    // CloseTabCommand returns nothing, so success is read off whether the tab of the node is gone.
    return Editor(forms)->TabOfNode(kNode) == nullptr;
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    TCodeEditorTabData* tab = Editor(forms)->TabOfNode(kNode);
    // All three checks are needed: a tab reloaded from disk would be unmodified, and a modified
    // tab holding other text would not be these edits.
    return tab != nullptr && tab->Document->Modified() && tab->Document->Text() == kText.toStdString();
  }
  // The previous content is not needed: the file must equal kText byte for byte.
  bool SavedEdits(const QByteArray&) const override { return ReadBytes(path) == kText; }

 private:
  static constexpr int32_t kNode = 5;
  inline static const QByteArray kText = "var edited = 1\n";
  static TFormSourceCode* Editor(FormRegistry& forms) {
    return forms.findAs<TFormSourceCode>(QLatin1String(FormNames::FormSourceCode));
  }
};

// The real music editor on a song of its own (Music/theme.zms).
class MusicEditorRow : public Row {
 public:
  MusicEditorRow() {
    caption = QStringLiteral("Save music");
    question = QStringLiteral("There are unsaved changes in \"theme.zms\". Save before closing?");
    failedCaption = caption;
  }
  const char* Form() const override { return FormNames::FormMusicEditor; }
  void Register(FormRegistry& forms) override {
    // The lambda captures this to hand the editor the row's output_, so the row must outlive every
    // window made from this registration.
    forms.registerForm(QLatin1String(Form()), [this](IdeContext& context, QWidget* parent) {
      return new TFormMusicEditor(
          context.projectManager(), [] { return static_cast<ExplorerPort*>(nullptr); }, [] { return 22050; }, output_,
          parent);
    });
  }
  void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) override {
    // Each Ide copies the sample project into a new temporary folder, so the song file is created
    // again on every run.
    TProjectNode* node = AddRowFile(window.projectManager(), "Music", "theme.zms",
                                    QByteArray::fromStdString(MusicTemplateJson(1)), &TProjectManager::AddMusicNode);
    nodeId_ = node->Id;
    path = node->FullPath;
    failedStart = QStringLiteral("cannot write ") + path + QStringLiteral(": ");
    Editor(forms)->OpenMusicNode(nodeId_);
    TSongDocument* song = Editor(forms)->Documents().Find(nodeId_);
    ASSERT_NE(song, nullptr);
    // The template's tempo must differ from kTempo, so that setting kTempo is a real change for
    // HoldsEdits and SavedEdits to detect.
    ASSERT_NE(song->Tab.Model.TempoMs(), kTempo);
    song->Tab.Model.SetTempoMs(kTempo);
    // NoteEdited follows the model change so the document counts as modified; HoldsEdits checks
    // both Modified() and the tempo.
    song->NoteEdited();
  }
  bool CloseDocument(FormRegistry& forms) override { return Editor(forms)->CloseMusicNode(nodeId_); }
  bool HoldsEdits(FormRegistry& forms) const override {
    TSongDocument* song = Editor(forms)->Documents().Find(nodeId_);
    return song != nullptr && song->Modified() && song->Tab.Model.TempoMs() == kTempo;
  }
  bool SavedEdits(const QByteArray& before) const override {
    const QByteArray now = ReadBytes(path);
    // Two checks: the file changed from what it held before the edit, and its text contains the
    // tempo's digits, here "99".
    return now != before && now.contains(QByteArray::number(kTempo));
  }

 private:
  static constexpr int32_t kTempo = 99;
  static TFormMusicEditor* Editor(FormRegistry& forms) {
    return forms.findAs<TFormMusicEditor>(QLatin1String(FormNames::FormMusicEditor));
  }
  TMusicPreview output_;
  int32_t nodeId_ = -1;
};

// The real image editor on a picture of its own (Images/hero.png).
class ImageEditorRow : public Row {
 public:
  // The image editor's failure text carries no path, so failedStart is fixed here rather than in
  // OpenAndEdit.
  ImageEditorRow() {
    caption = QStringLiteral("Save Changes");
    question = QStringLiteral("The image \"hero.png\" has unsaved changes.\nDo you want to save them before closing?");
    failedCaption = QStringLiteral("Image Editor");
    failedStart = QStringLiteral("Could not save the image: ");
  }
  const char* Form() const override { return FormNames::FormImageEditorFinal; }
  void Register(FormRegistry& forms) override {
    forms.registerForm(QLatin1String(Form()), [](IdeContext& context, QWidget* parent) {
      return new TFormImageEditorFinal(context.projectManager(), nullptr, parent);
    });
  }
  void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) override {
    TProjectManager& project = window.projectManager();
    // The picture is written with QImage rather than AddRowFile, since its content is a PNG
    // encoding made here.
    path = QDir(project.ProjectDir).filePath(QStringLiteral("Images/hero.png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(4, 4, QImage::Format_RGB32);
    // A 4x4 image of one colour, so a single pixel tells whether the picture was inverted;
    // Inverted reads only (0, 0).
    picture.fill(kColour);
    ASSERT_TRUE(picture.save(path, "PNG"));
    nodeId_ = project.AddImageNode(path, project.FindFolderByName(QStringLiteral("Images"))->Id)->Id;
    Editor(forms)->OpenProjectImageNode(nodeId_);
    ASSERT_TRUE(Editor(forms)->IsProjectImageOpen(nodeId_));
    // Invert Colors: an edit of every pixel.
    auto* invert = Editor(forms)->findChild<QAbstractButton*>(QStringLiteral("btnInvert"));
    ASSERT_NE(invert, nullptr);
    // Clicking the real button runs the editor's own edit path; HasUnsavedChanges confirms that it
    // counted as an edit.
    invert->click();
    ASSERT_TRUE(Editor(forms)->HasUnsavedChanges());
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->btnCloseTabClick();
    return !Editor(forms)->IsProjectImageOpen(nodeId_);
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    const TImageEditorTabData* tab = Editor(forms)->ActiveTab();
    // The active tab is taken to hold this row's picture, the one opened here.
    return Editor(forms)->IsProjectImageOpen(nodeId_) && Editor(forms)->HasUnsavedChanges() && tab != nullptr &&
           Inverted(tab->Document->Bitmap());
  }
  // The saved file is loaded back; a missing or unreadable file gives a null image, and so false.
  bool SavedEdits(const QByteArray&) const override { return Inverted(QImage(path)); }

 private:
  static constexpr QRgb kColour = 0xFF0A141E;
  static bool Inverted(const QImage& image) {
    // Alpha is masked off on both sides: kColour 0xFF0A141E inverts to 0x00F5EBE1, so the pixel's
    // RGB must be 0xF5EBE1.
    return !image.isNull() && (image.pixel(0, 0) & 0xFFFFFF) == (~kColour & 0xFFFFFF);
  }
  static TFormImageEditorFinal* Editor(FormRegistry& forms) {
    return forms.findAs<TFormImageEditorFinal>(QLatin1String(FormNames::FormImageEditorFinal));
  }
  int32_t nodeId_ = -1;
};

// The real sprite editor on a sprite of its own (Sprites/hero.spr).
class SpriteEditorRow : public Row {
 public:
  SpriteEditorRow() {
    caption = QStringLiteral("Unsaved changes");
    question = QStringLiteral("There are unsaved changes in the sprite \"hero.spr\". Do you want to save before closing?");
    failedCaption = QStringLiteral("Sprite Manager");
  }
  const char* Form() const override { return FormNames::FormSpriteEditor; }
  void Register(FormRegistry& forms) override {
    forms.registerForm(QLatin1String(Form()), [](IdeContext& context, QWidget* parent) {
      return new TFormSpriteEditor(context.projectManager(), nullptr, parent);
    });
  }
  void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) override {
    // Kept for SavedEdits, which needs the project to read the sprite file back; it points into
    // the window that OpenAndEdit was given.
    project_ = &window.projectManager();
    TProjectNode* node = AddRowFile(window.projectManager(), "Sprites", "hero.spr", NewAssetFileText(pnSprite),
                                    &TProjectManager::AddSpriteNode);
    nodeId_ = node->Id;
    path = node->FullPath;
    failedStart = QStringLiteral("Error saving the sprite file ") + path + QStringLiteral(": ");
    Editor(forms)->OpenSpriteNode(nodeId_);
    ASSERT_TRUE(Editor(forms)->IsSpriteNodeOpen(nodeId_));
    // "Remove background": an edit of the sprite.
    auto* transparent = Editor(forms)->findChild<QCheckBox*>(QStringLiteral("cbClearBackground"));
    ASSERT_NE(transparent, nullptr);
    // The box must start unchecked, so the click turns transparency on, which HoldsEdits and
    // SavedEdits look for as IsTransparent.
    ASSERT_FALSE(transparent->isChecked());
    transparent->click();
    ASSERT_TRUE(Editor(forms)->HasUnsavedChanges());
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->CloseActiveTab();
    return !Editor(forms)->IsSpriteNodeOpen(nodeId_);
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    const TSpriteEditorTabData* data = Editor(forms)->GetActiveTabData();
    // The active tab's data stands for this sprite; Modified and IsTransparent together show that
    // the click's edit is still held.
    return Editor(forms)->IsSpriteNodeOpen(nodeId_) && data != nullptr && data->Modified && data->IsTransparent;
  }
  bool SavedEdits(const QByteArray&) const override {
    TSpriteEditorTabData saved;
    // The saved file is parsed back with the project; a parse failure counts as not saved.
    return ReadSpriteText(ReadBytes(path), path, saved, *project_) && saved.IsTransparent;
  }

 private:
  static TFormSpriteEditor* Editor(FormRegistry& forms) {
    return forms.findAs<TFormSpriteEditor>(QLatin1String(FormNames::FormSpriteEditor));
  }
  const TProjectManager* project_ = nullptr;
  int32_t nodeId_ = -1;
};

// The real tile map editor on a map of its own (Maps/level.map).
class TilemapEditorRow : public Row {
 public:
  TilemapEditorRow() {
    caption = QStringLiteral("Save Changes");
    question = QStringLiteral("The map \"level.map\" has unsaved changes. Do you want to save the changes?");
    failedCaption = QStringLiteral("Tilemap Editor");
    // The map editor's failure text carries no path, so failedStart is fixed here.
    failedStart = QStringLiteral("Error saving map: ");
  }
  const char* Form() const override { return FormNames::FormTilemapEditor; }
  void Register(FormRegistry& forms) override {
    forms.registerForm(QLatin1String(Form()), [](IdeContext& context, QWidget* parent) {
      return new TFormTilemapEditor(
          context.projectManager(), [] { return static_cast<ExplorerPort*>(nullptr); }, parent);
    });
  }
  void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) override {
    TProjectNode* node = AddRowFile(window.projectManager(), "Maps", "level.map", NewAssetFileText(pnTileMap),
                                    &TProjectManager::AddTileMapNode);
    nodeId_ = node->Id;
    path = node->FullPath;
    Editor(forms)->LoadMapNode(nodeId_);
    // The editor reports a single open map id, which the close and HoldsEdits checks compare with
    // this node.
    ASSERT_EQ(Editor(forms)->OpenMapNodeId(), nodeId_);
    // "Include map in build" off: an edit of the map's options.
    auto* include = Editor(forms)->findChild<QCheckBox*>(QStringLiteral("cbSaveToData"));
    ASSERT_NE(include, nullptr);
    // A new map's include-in-build option starts on, so the click turns SaveToData off, the value
    // HoldsEdits and SavedEdits look for.
    ASSERT_TRUE(include->isChecked());
    include->click();
    ASSERT_TRUE(Editor(forms)->Modified());
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->btCloseClick();
    // Closed means the editor no longer reports this node as its open map.
    return Editor(forms)->OpenMapNodeId() != nodeId_;
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    return Editor(forms)->OpenMapNodeId() == nodeId_ && Editor(forms)->Modified() &&
           !Editor(forms)->State().Map.SaveToData;
  }
  bool SavedEdits(const QByteArray&) const override {
    TTilemap saved;
    // ReadMapText is given nullptr as its last argument here; only the parsed SaveToData flag is
    // checked.
    return ReadMapText(ReadBytes(path), saved, nullptr) && !saved.SaveToData;
  }

 private:
  static TFormTilemapEditor* Editor(FormRegistry& forms) {
    return forms.findAs<TFormTilemapEditor>(QLatin1String(FormNames::FormTilemapEditor));
  }
  int32_t nodeId_ = -1;
};

// In the close flow's order: code, image, sprite, tile map, music.
inline std::vector<std::unique_ptr<Row>> EditorRows() {
  // The table test compares the questions it records with the rows in this order, and other tests
  // take rows[0] as the code editor.
  std::vector<std::unique_ptr<Row>> rows;
  rows.push_back(std::make_unique<CodeEditorRow>());
  rows.push_back(std::make_unique<ImageEditorRow>());
  rows.push_back(std::make_unique<SpriteEditorRow>());
  rows.push_back(std::make_unique<TilemapEditorRow>());
  rows.push_back(std::make_unique<MusicEditorRow>());
  return rows;
}
