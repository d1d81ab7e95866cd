// A music editor window over a temporary project: its prompter scripted, the
// preview output on SDL's disk driver (the audio goes to a file in the
// project's temporary folder), the explorer a recording fake.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>

#include "ide/music/core/music_templates.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/views/instrument_grid_view.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/tracker_models.h"
#include "ide/music/views/virtual_keyboard.h"
#include "ide/support/temp_project.h"

class RecordingMusicExplorer : public ExplorerPort {
 public:
  void SetupTree() override {}
  void RefreshTree() override {}
  void AddTreeNode(int32_t, TProjectNode&) override {}
  void RepaintTree() override {}
  void NewMusicFile() override { newMusicCalls++; }
  int32_t GetMainFileId() const override { return -1; }
  QString OutputName() const override { return {}; }
  void SetOutputName(const QString&) override {}
  int newMusicCalls = 0;
};

class MusicWindow {
 public:
  explicit MusicWindow(int sampleRate = 22050) : rate(sampleRate) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", project.path("audio.raw").toUtf8().constData(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    project.model->SaveToFile(project.model->ProjectName + QStringLiteral(".zpr"));
    output = std::make_unique<TMusicPreview>();
    form = std::make_unique<TFormMusicEditor>(
        *project.model, [this]() -> ExplorerPort* { return withExplorer ? &explorer : nullptr; },
        [this] { return rate; }, *output);
    form->resize(1373, 800);
    form->show();
    QApplication::processEvents();
  }
  ~MusicWindow() {
    form.reset();
    output.reset();
  }

  // A music node under Music/ holding `content` (no file when null).
  TProjectNode* addSong(const QString& name, const char* content) {
    const QString relative = QStringLiteral("Music/") + name;
    if (content != nullptr) project.write(relative, QByteArray(content));
    else project.write(relative);
    TProjectNode* node = project.model->AddMusicNode(project.path(relative), project.folder("Music")->Id);
    if (content == nullptr) QFile::remove(project.path(relative));
    return node;
  }
  TProjectNode* addTemplate(const QString& name, int index) {
    return addSong(name, MusicTemplateJson(index).c_str());
  }
  TMusicEditorTabData& open(TProjectNode* node) {
    form->OpenMusicNode(node->Id);
    QApplication::processEvents();
    return *form->TabOfNode(node->Id);
  }
  TMusicEditorTabData& tab() { return *form->ActiveTabData(); }
  // Selects grid rows top..bottom of a column, cursor on the last.
  void select(int left, int top, int right, int bottom) {
    TTrackerTab& state = tab().Tab;
    state.CursorCol = right;
    state.CursorRow = bottom;
    state.Selection = {left, top, right, bottom};
    tab().TrackerGrid->ShowTabSelection();
  }
  // Types a text into a cell as a committed edit.
  void type(int column, int gridRow, const QString& text) {
    TTrackerGridModel& model = *tab().TrackerModel;
    model.setData(model.indexAt(column, gridRow), text);
  }

  TempProject project;
  int rate;
  bool withExplorer = true;
  RecordingMusicExplorer explorer;
  std::unique_ptr<TMusicPreview> output;
  std::unique_ptr<TFormMusicEditor> form;
};

// The window's validation text.
inline std::string Validation(MusicWindow& window) { return window.form->ValidationText().toStdString(); }
