// The main window with the IDE's real windows on a screen of a given size
// (screen_fit_screen.h): opening editors and tool windows, one by one and all
// together, never makes the window larger than the screen's available area,
// docks never draw over each other, each editor's Save and Close buttons
// stay on screen, inside the window and unclipped, and the music editor's grid
// shows eight whole rows beside the Output window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMouseEvent>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "ide/editors/views/sprite_editor_form.h"
#include "ide/editors/views/sprite_image_grid.h"
#include "ide/editors/views/tilemap_editor_form.h"
#include "ide/editors/core/new_asset_files.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/music_tools.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/shell/core/document_editors.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/file_bytes.h"
#include "ide/support/ide_main_window.h"
#include "ide/widgets/flow_layout.h"
#include "screen_fit_checks.h"
#include "screen_fit_screen.h"

namespace screen_fit_test {

// The editors with the object names of their Save and Close buttons.
struct EditorButtons {
  const char* form;
  const char* save;
  const char* close;
};
const EditorButtons kEditors[] = {
    {FormNames::FormSourceCode, "BCBSave", "BCBClose"},
    {FormNames::FormImageEditorFinal, "btnSave", "btnCloseTab"},
    {FormNames::FormSpriteEditor, "btnSave", "BCButton2"},
    {FormNames::FormTilemapEditor, "btSave", "btClose"},
    {FormNames::FormMusicEditor, "btnSave", "btnCloseMusicTab"},
};

// The other windows that dock in the main window.
const char* const kToolWindows[] = {
    FormNames::FormESP32,       FormNames::frmZorvSim,        FormNames::FormI2CDriverManager,
    FormNames::FormWindowsCfg,  FormNames::SourceControlForm, FormNames::FormTodoWindow,
    FormNames::FormWatch,       FormNames::FormErrorWindow,   FormNames::OutputWin,
};

// The IDE as ZorvIDE makes it, over a project with one file of every kind.
class ScreenFitIde : public IdeMainWindow {
 public:
  ScreenFitIde() {
    showWindow();
    makeProject();
  }

  // Opens the project's file of that kind in its editor.
  void open(int32_t nodeType) {
    int32_t id = nodes_.at(static_cast<size_t>(nodeType));
    const char* form = DocumentEditorFormFor(nodeType);
    auto* editor = context().show<DocumentEditorPort>(QLatin1String(form));
    ASSERT_NE(editor, nullptr) << form;
    editor->OpenDocument(id);
    settle();
  }
  void show(const char* form) {
    ASSERT_NE(window->ShowToolWindow(QLatin1String(form)), nullptr) << form;
    settle();
  }

  // The frame lies within the screen's available area and no two shown docks
  // overlap.
  void expectFits(const QString& when) const {
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << when.toStdString() << ": window " << RectText(window->frameGeometry()).toStdString() << " on "
        << RectText(available).toStdString();
    // Docks of the editor site too, in the window's coordinates; a dock of a
    // tab group that is not in front lies outside.
    std::vector<std::pair<QString, QRect>> shown;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
      const QRect placed(dock->mapTo(window.get(), QPoint(0, 0)), dock->size());
      if (dock->isVisible() && !dock->isFloating() && placed.intersects(window->rect())) {
        shown.emplace_back(dock->objectName(), placed);
      }
    }
    for (size_t a = 0; a < shown.size(); ++a) {
      EXPECT_TRUE(window->rect().contains(shown[a].second))
          << when.toStdString() << ": " << shown[a].first.toStdString() << " at "
          << RectText(shown[a].second).toStdString() << " outside " << RectText(window->rect()).toStdString();
      for (size_t b = a + 1; b < shown.size(); ++b) {
        EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
            << when.toStdString() << ": " << shown[a].first.toStdString() << " "
            << RectText(shown[a].second).toStdString() << " overlaps " << shown[b].first.toStdString() << " "
            << RectText(shown[b].second).toStdString();
      }
    }
  }

  // The editor's Save and Close buttons, and every button of its wrapping
  // toolbars, with its dock in front, are shown whole: nothing of them is off
  // the screen or cut off by the window, the dock, a scroll area or a neighbour.
  void expectButtonsShown(const EditorButtons& editor, const QString& when) const {
    QDockWidget* dock = window->dockOf(QLatin1String(editor.form));
    ASSERT_NE(dock, nullptr) << editor.form;
    dock->raise();
    settle();
    std::vector<QAbstractButton*> buttons;
    for (const char* name : {editor.save, editor.close}) {
      auto* button = dock->widget()->findChild<QAbstractButton*>(QLatin1String(name));
      ASSERT_NE(button, nullptr) << editor.form << " " << name;
      buttons.push_back(button);
    }
    for (FlowLayout* toolbar : dock->widget()->findChildren<FlowLayout*>()) {
      for (int i = 0; i < toolbar->count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(toolbar->itemAt(i)->widget());
        if (button != nullptr && !button->isHidden()) buttons.push_back(button);
      }
    }
    for (QAbstractButton* button : buttons) {
      const QString why = NotWhole(*button, *window);
      EXPECT_TRUE(why.isEmpty()) << when.toStdString() << ": " << editor.form << " " << button->objectName().toStdString()
                                 << " " << button->text().toStdString() << " " << why.toStdString();
    }
  }

  int32_t nodeOf(int32_t nodeType) const { return nodes_.at(static_cast<size_t>(nodeType)); }

 private:
  void makeProject() {
    TProjectManager& project = newProject(QStringLiteral("Fit"));
    const QString folder = project.ProjectDir;
    auto write = [&](const QString& relative, const QByteArray& bytes) {
      const QString path = folder + QLatin1Char('/') + relative;
      WriteFileMakingFolders(path, bytes);
      return path;
    };
    nodes_.assign(6, -1);
    auto base = [&](const char* name) { return project.FindFolderByName(QLatin1String(name))->Id; };
    const QByteArray code =
        "// The sample game's main loop.\n"
        "import Display\n\n"
        "var score = 0\n"
        "Display.open(320, 240)\n"
        "while Display.update() {\n"
        "  score = score + 1\n"
        "  print(\"score: \" + score)\n"
        "}\n";
    nodes_[pnCode] = project.AddCodeNode(write(QStringLiteral("Code/Main.zrv"), code), base("Code"))->Id;
    QImage tiles(128, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 128; ++x) tiles.setPixel(x, y, qRgb(30 + (x / 16) * 25, 60 + (y / 16) * 40, 120));
    const QString image = folder + QStringLiteral("/Images/tiles.png");
    EXPECT_TRUE(tiles.save(image));
    nodes_[pnImage] = project.AddImageNode(image, base("Images"))->Id;
    nodes_[pnSprite] =
        project.AddSpriteNode(write(QStringLiteral("Sprites/hero.spr"), NewAssetFileText(pnSprite)), base("Sprites"))->Id;
    nodes_[pnTileMap] =
        project.AddTileMapNode(write(QStringLiteral("Maps/level.map"), NewAssetFileText(pnTileMap)), base("Maps"))->Id;
    nodes_[pnMusic] = project
                          .AddMusicNode(write(QStringLiteral("Music/theme.zms"), InstalledMusicTemplateText(2).toUtf8()),
                                        base("Music"))
                          ->Id;
    project.SaveProject();
    openProject();
  }

  std::vector<int32_t> nodes_;
};

// The tracker grid's rows a person sees whole from row 000 down: each row's
// number cell lies within what the grid's viewport shows (not under the
// header, not cut off by a scroll area, the dock or the window).
int WholeTrackerRows(const TTrackerGridView& grid) {
  const QRegion shown = grid.viewport()->visibleRegion();
  int rows = 0;
  while (rows < grid.model()->rowCount()) {
    const QRect cell = grid.visualRect(grid.model()->index(rows, 0));
    if (cell.isEmpty() || shown.intersected(cell) != QRegion(cell)) break;
    rows++;
  }
  return rows;
}

bool OffscreenScreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

TEST(ScreenFit, TheScreenIsTheOneAskedFor) {
  if (!OffscreenScreen()) GTEST_SKIP() << "screen of the platform " << QGuiApplication::platformName().toStdString();
  EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), ScreenFitExpectedScreen());
}

TEST(ScreenFit, EachEditorAloneFitsAndShowsItsButtons) {
  for (const EditorButtons& editor : kEditors) {
    ScreenFitIde ide;
    ide.expectFits(QStringLiteral("started on ") + ScreenText());
    const DocumentKind* kind = nullptr;
    for (int32_t type : {pnCode, pnImage, pnSprite, pnTileMap, pnMusic}) {
      if (QLatin1String(DocumentEditorFormFor(type)) == QLatin1String(editor.form)) kind = DocumentKindOf(type);
    }
    ASSERT_NE(kind, nullptr) << editor.form;
    ide.open(kind->nodeType);
    const QString when = QLatin1String(editor.form) + QStringLiteral(" open on ") + ScreenText();
    ide.expectFits(when);
    ide.expectButtonsShown(editor, when);
  }
}

// A song open in the music editor, in front, and the Output window docked
// where it docks by default.
TFormMusicEditor* OpenSongBesideTheOutput(ScreenFitIde& ide) {
  ide.open(pnMusic);
  QDockWidget* output = ide.window->dockOf(QLatin1String(FormNames::OutputWin));
  EXPECT_TRUE(output != nullptr && output->isVisible());
  EXPECT_EQ(ide.window->dockWidgetArea(output), Qt::BottomDockWidgetArea);
  ide.window->dockOf(QLatin1String(FormNames::FormMusicEditor))->raise();
  ScreenFitIde::settle();
  auto* music = ide.form<TFormMusicEditor>(FormNames::FormMusicEditor);
  EXPECT_TRUE(music != nullptr && music->ActiveTabData() != nullptr);
  return music != nullptr && music->ActiveTabData() != nullptr ? music : nullptr;
}

// The grid, the editor's main view, shows at least eight whole rows, and the
// piano range box stays on the toolbar's first row.
void ExpectTheGridShown(const TFormMusicEditor& music, const QString& when) {
  const TTrackerGridView& grid = *music.ActiveTabData()->TrackerGrid;
  ASSERT_GE(grid.model()->rowCount(), 8);
  EXPECT_GE(WholeTrackerRows(grid), 8) << when.toStdString() << ": the grid's viewport shows "
                                       << RegionText(grid.viewport()->visibleRegion()).toStdString() << " of "
                                       << RectText(grid.viewport()->rect()).toStdString();
  const QWidget* first = music.Button(QStringLiteral("btnNewMusic"));
  const auto* octave = music.findChild<QWidget*>(QStringLiteral("OctaveEdit"));
  ASSERT_TRUE(first != nullptr && octave != nullptr);
  const QPoint middle = octave->mapTo(&music, octave->rect().center());
  const QRect firstRow(first->mapTo(&music, QPoint(0, 0)), first->size());
  EXPECT_TRUE(middle.y() >= firstRow.top() && middle.y() <= firstRow.bottom())
      << when.toStdString() << ": the piano range box at " << middle.y() << ", the first row "
      << RectText(firstRow).toStdString();
}

TEST(ScreenFit, MusicGridShowsEightRowsBesideTheOutput) {
  ScreenFitIde ide;
  TFormMusicEditor* music = OpenSongBesideTheOutput(ide);
  ASSERT_NE(music, nullptr);
  const QString when = QStringLiteral("a song open on ") + ScreenText();
  ExpectTheGridShown(*music, when);
  ide.expectFits(when);
  ide.expectButtonsShown(kEditors[4], when);
  // Modified, the Save button is wider ("Save ●").
  music->btnInsertRowClick();
  ScreenFitIde::settle();
  const QString edited = QStringLiteral("a song edited on ") + ScreenText();
  ExpectTheGridShown(*music, edited);
  ide.expectFits(edited);
  ide.expectButtonsShown(kEditors[4], edited);
}

// The music editor as a person sees it with a song open and the Output window
// docked (saved only when ZORV_SCREENSHOT_DIR is set, as
// music_editor_WIDTHxHEIGHT.png).
TEST(ScreenFit, MusicEditorScreenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);  // as ZorvIDE starts
  ScreenFitIde ide;
  TFormMusicEditor* music = OpenSongBesideTheOutput(ide);
  ASSERT_NE(music, nullptr);
  QTest::qWait(300);
  ScreenFitIde::settle();
  const QString when = QStringLiteral("a song open on ") + ScreenText();
  ExpectTheGridShown(*music, when);
  ide.expectFits(when);
  const QRect available = ide.window->screen()->availableGeometry();
  const QString name = QStringLiteral("music_editor_%1x%2.png").arg(available.width()).arg(available.height());
  ASSERT_TRUE(SaveWidgetPicture(ide.window.get(), QDir(folder).filePath(name)));
}

TEST(ScreenFit, AllEditorsAndToolWindowsTogetherFit) {
  ScreenFitIde ide;
  for (int32_t type : {pnCode, pnImage, pnSprite, pnTileMap, pnMusic}) {
    ide.open(type);
    ide.expectFits(QLatin1String(DocumentEditorFormFor(type)) + QStringLiteral(" added on ") + ScreenText());
  }
  for (const char* form : kToolWindows) {
    ide.show(form);
    ide.expectFits(QLatin1String(form) + QStringLiteral(" added on ") + ScreenText());
  }
  for (const EditorButtons& editor : kEditors) {
    ide.expectButtonsShown(editor, QStringLiteral("everything open on ") + ScreenText());
  }
  ide.expectFits(QStringLiteral("everything open on ") + ScreenText());
}

// The main window as a person sees it with the code, sprite, tile map and
// music editors open at once, side by side in the editor site (saved only
// when ZORV_SCREENSHOT_DIR is set, as main_window_WIDTHxHEIGHT.png).
TEST(ScreenFit, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);  // as ZorvIDE starts
  ScreenFitIde ide;
  FillTheScreen(*ide.window);
  for (int32_t type : {pnCode, pnSprite, pnTileMap, pnMusic}) ide.open(type);

  // The sprite: its image, four frames cut from it.
  auto* sprites = ide.form<TFormSpriteEditor>(FormNames::FormSpriteEditor);
  ASSERT_NE(sprites, nullptr);
  auto* images = sprites->findChild<QComboBox*>(QStringLiteral("cbImageSelect1"));
  images->setCurrentIndex(images->findData(ide.nodeOf(pnImage)));
  for (int frame = 0; frame < 4; ++frame) {
    const QPoint at(frame * 16 + 8, 8);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), sprites->ActiveGrid()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(sprites->ActiveGrid(), &event);
    }
  }
  // The tile map: painted with the project's tiles.
  auto* maps = ide.form<TFormTilemapEditor>(FormNames::FormTilemapEditor);
  ASSERT_NE(maps, nullptr);
  ASSERT_TRUE(maps->LoadTileset(ide.nodeOf(pnImage)));
  TTilemap& map = maps->State().Map;
  for (int y = 0; y < map.MapHeight; ++y)
    for (int x = 0; x < map.MapWidth; ++x) map.Tiles[static_cast<size_t>(x + y * map.MapWidth)] = (x / 3 + y / 2) % 32;
  maps->SetMapZoom(2.0);

  // Side by side: code and music on the left, sprite and tile map on the right
  // (out of their tab group first: a dock split off a tabbed one joins its tabs).
  auto dock = [&ide](const char* name) { return ide.window->dockOf(QLatin1String(name)); };
  QDockWidget* code = dock(FormNames::FormSourceCode);
  QDockWidget* sprite = dock(FormNames::FormSpriteEditor);
  QDockWidget* tiles = dock(FormNames::FormTilemapEditor);
  QDockWidget* music = dock(FormNames::FormMusicEditor);
  auto* site = qobject_cast<QMainWindow*>(code->parentWidget());
  ASSERT_NE(site, nullptr);
  for (QDockWidget* each : {code, sprite, tiles, music}) site->removeDockWidget(each);
  site->addDockWidget(Qt::TopDockWidgetArea, code);
  site->splitDockWidget(code, sprite, Qt::Horizontal);
  site->splitDockWidget(code, music, Qt::Vertical);
  site->splitDockWidget(sprite, tiles, Qt::Vertical);
  for (QDockWidget* each : {code, sprite, tiles, music}) each->show();
  site->resizeDocks({code, music}, {250, 480}, Qt::Vertical);
  site->resizeDocks({sprite, tiles}, {360, 370}, Qt::Vertical);
  site->resizeDocks({sprite}, {660}, Qt::Horizontal);
  ide.window->resizeDocks({dock(FormNames::FormExplorer)}, {240}, Qt::Horizontal);
  ide.window->resizeDocks({ide.window->dockOf(QLatin1String(FormNames::OutputWin))}, {130}, Qt::Vertical);
  ScreenFitIde::settle();
  QTest::qWait(300);
  ScreenFitIde::settle();
  const QString when = QStringLiteral("four editors side by side on ") + ScreenText();
  ide.expectFits(when);
  for (const EditorButtons& editor : kEditors) {
    if (QLatin1String(editor.form) != QLatin1String(FormNames::FormImageEditorFinal)) ide.expectButtonsShown(editor, when);
  }
  const QRect available = ide.window->screen()->availableGeometry();
  const QString name = QStringLiteral("main_window_%1x%2.png").arg(available.width()).arg(available.height());
  ASSERT_TRUE(SaveWidgetPicture(ide.window.get(), QDir(folder).filePath(name)));
}

TEST(ScreenFit, EachToolWindowAloneFits) {
  ScreenFitIde ide;
  for (const char* form : kToolWindows) {
    ide.show(form);
    ide.expectFits(QLatin1String(form) + QStringLiteral(" shown on ") + ScreenText());
    if (QDockWidget* dock = ide.window->dockOf(QLatin1String(form)); dock != nullptr && form != FormNames::OutputWin) {
      dock->close();
      ScreenFitIde::settle();
    }
  }
}

}  // namespace screen_fit_test
