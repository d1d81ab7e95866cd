// The explorer window offscreen: the tree it builds, the filter, sizes,
// thumbnails, the popup's enabling, the main-file list and dropping an item
// onto a folder with real drag events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include "ide/shell/views/explorer_form.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/fifo_watchdog.h"
#include "ide/support/temp_project.h"
#include "support/hostile_files.h"

namespace {

// Shows the explorer window offscreen over a temporary project and checks it from outside through
// the tree's items. The fixture builds nodes in the model first, and open() then creates the
// window, so the tree is built from what is already there. RefreshTree rebuilds the tree after
// later changes. The helpers find a node's row through FindTreeNodeById and read its hidden flag,
// its expanded state, or the text of its Size column. The tests cover the folder and file rows,
// size wording, filtering, thumbnails fitted in a 24 pixel square, popup enabling, the main-file
// combo that edits the model without saving, and real drag events that move a file on disk, in the
// model and in the tree.
struct ExplorerWindow {
  TempProject project;
  TProjectManager& model = *project.model;
  std::unique_ptr<TFormExplorer> explorer;

  ExplorerWindow() { model.SaveProject(); }
  TFormExplorer& open() {
    explorer = std::make_unique<TFormExplorer>(model);
    explorer->resize(420, 600);
    explorer->show();
    return *explorer;
  }
  TProjectNode* addCode(const QString& relative, int32_t folder) {
    project.write(relative, "x");
    return model.AddCodeNode(project.path(relative), folder);
  }
  bool visible(int32_t id) const {
    QStandardItem* item = explorer->FindTreeNodeById(id);
    // isRowHidden wants the parent's index, and a root row has no parent item, so the model's
    // invisible root stands in for it.
    QStandardItem* parent = item->parent() != nullptr ? item->parent() : explorer->model()->invisibleRootItem();
    return !explorer->tree()->isRowHidden(item->row(), parent->index());
  }
  bool expanded(int32_t id) const { return explorer->tree()->isExpanded(explorer->FindTreeNodeById(id)->index()); }
  QString sizeText(int32_t id) const {
    QStandardItem* item = explorer->FindTreeNodeById(id);
    QStandardItem* parent = item->parent() != nullptr ? item->parent() : explorer->model()->invisibleRootItem();
    // The size is the text in column 1 of the same row, under the node's parent.
    return parent->child(item->row(), 1)->text();
  }
};

TEST(ExplorerForm, TreeMirrorsTheModel) {
  ExplorerWindow window;
  TProjectNode* main = window.addCode("Code/main.zrv", 0);
  TProjectNode* lib = window.model.AddFolderNode("Lib", 0);
  TFormExplorer& explorer = window.open();
  // Five root rows, one per base folder. Code holds main.zrv and Lib, hence "2 items".
  ASSERT_EQ(explorer.model()->rowCount(), 5);
  EXPECT_EQ(Text(explorer.model()->item(0)->text()), "Code");
  EXPECT_EQ(explorer.model()->item(0)->rowCount(), 2);
  EXPECT_EQ(explorer.FindTreeNodeById(main->Id)->data(TFormExplorer::NodeTypeRole).toInt(), pnCode);
  EXPECT_TRUE(window.expanded(0));  // SetupTree expands every folder
  EXPECT_EQ(Text(window.sizeText(0)), "2 items");
  EXPECT_EQ(Text(window.sizeText(lib->Id)), "0 items");
  // A file shows its byte count; one byte still reads "1 Bytes".
  EXPECT_EQ(Text(window.sizeText(main->Id)), "1 Bytes");
  // Adding One under Lib is only seen after RefreshTree, which gives the singular "1 item" and
  // does not expand folders again.
  window.model.AddFolderNode("One", lib->Id);
  explorer.RefreshTree();
  EXPECT_FALSE(window.expanded(0));  // RefreshTree leaves folders collapsed
  EXPECT_EQ(Text(window.sizeText(lib->Id)), "1 item");
  EXPECT_EQ(explorer.model()->headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(explorer.model()->headerData(1, Qt::Horizontal).toString(), "Size");

  // Closing the explorer has no effect.
  EXPECT_FALSE(explorer.close());
  EXPECT_TRUE(explorer.isVisible());
}

TEST(ExplorerForm, FileSizes) {
  // Below 1024 the size is shown in bytes. From 1024 it is divided by 1024 with two decimals, and
  // 1048575 / 1024 = 1023.999 rounds to "1024.00 KB". MB starts exactly at 1048576, and 5 << 20
  // gives "5.00 MB".
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 Bytes"}, {1023, "1023 Bytes"}, {1024, "1.00 KB"}, {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {5 << 20, "5.00 MB"}};
  for (const auto& [size, text] : cases) EXPECT_EQ(Text(TFormExplorer::FormatFileSize(size)), text) << size;
}

TEST(ExplorerForm, FilterShowsMatchesWithTheirFolders) {
  ExplorerWindow window;
  TProjectNode* main = window.addCode("Code/main.zrv", 0);
  TProjectNode* decor = window.model.AddFolderNode("Decor", 1);
  window.project.write("Images/icon.bmp");
  TProjectNode* icon = window.model.AddImageNode(window.project.path("Images/icon.bmp"), 1);
  window.project.write("Images/Decor/tree.bmp");
  TProjectNode* tree = window.model.AddImageNode(window.project.path("Images/Decor/tree.bmp"), decor->Id);
  TFormExplorer& explorer = window.open();
  explorer.RefreshTree();

  // Matching ignores letter case ("co" matches "Code" and "Decor"). A folder stays visible when it
  // matches or holds a match, and it is expanded. A matching folder does not reveal children that
  // do not match, so tree.bmp is hidden inside the visible Decor.
  explorer.filterEdit()->setText("co");
  EXPECT_TRUE(window.visible(0));  // Code matches by name
  EXPECT_FALSE(window.visible(main->Id));  // ... its file does not
  EXPECT_TRUE(window.visible(1));  // Images holds matches
  EXPECT_TRUE(window.expanded(1));
  EXPECT_TRUE(window.visible(decor->Id));
  EXPECT_TRUE(window.visible(icon->Id));
  EXPECT_FALSE(window.visible(tree->Id));
  EXPECT_FALSE(window.visible(2));  // Sprites

  // Cancelling the filter shows every row again and leaves the folders expanded.
  explorer.findChild<QToolButton*>("btCancelFilter")->click();
  for (int32_t id : {0, 1, 2, main->Id, tree->Id}) EXPECT_TRUE(window.visible(id)) << id;
  EXPECT_TRUE(window.expanded(0));
  EXPECT_TRUE(window.expanded(decor->Id));
}

TEST(ExplorerForm, Thumbnails) {
  ExplorerWindow window;
  // Writes a solid red picture of the given size into Images (id 1) and returns the new node's id.
  auto addImage = [&](const char* name, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.save(window.project.path(QString("Images/") + name));
    return window.model.AddImageNode(window.project.path(QString("Images/") + name), 1)->Id;
  };
  const int32_t wide = addImage("wide.png", 100, 40);
  const int32_t small = addImage("small.png", 10, 10);
  window.project.write("Images/broken.png", "no picture");
  const int32_t broken = window.model.AddImageNode(window.project.path("Images/broken.png"), 1)->Id;
  TFormExplorer& explorer = window.open();
  // The smallest rectangle around all pixels that are not fully transparent, that is, where the
  // picture was drawn inside the thumbnail.
  auto paintedBox = [](const QPixmap& pixmap) {
    QImage image = pixmap.toImage();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
    return box;
  };
  QPixmap thumbnail = explorer.Thumbnail(wide);
  ASSERT_EQ(thumbnail.size(), QSize(24, 24));
  // The 100 by 40 picture is scaled to 20 by 8 and centred in 24 by 24: (24 - 20) / 2 = 2 and (24
  // - 8) / 2 = 8.
  EXPECT_EQ(paintedBox(thumbnail), QRect(2, 8, 20, 8));
  // A picture smaller than that is not enlarged: 10 by 10 centred at (24 - 10) / 2 = 7.
  EXPECT_EQ(paintedBox(explorer.Thumbnail(small)), QRect(7, 7, 10, 10));
  // A file that does not decode, and a folder node (id 0), both give a null pixmap.
  EXPECT_TRUE(explorer.Thumbnail(broken).isNull());
  EXPECT_TRUE(explorer.Thumbnail(0).isNull());  // a folder
  explorer.repaint();  // painting with thumbnails and the generic picture does not fail
}

// An image node whose file is a FIFO or a link to a device: painting the tree
// neither waits for a writer nor reads for ever; such nodes get no thumbnail.
TEST(ExplorerForm, NoThumbnailForFilesThatAreNoPictures) {
  ExplorerWindow window;
  const QString fifo = window.project.path("Images/pipe.png");
  const QString zero = window.project.path("Images/zero.png");
  // The FIFO and the link to /dev/zero are made before the nodes are added, and the watchdog is
  // set up before the window opens, so painting and both thumbnail calls all happen while it
  // watches.
  MakeFifo(fifo.toStdString());
  MakeLinkToDevZero(zero.toStdString());
  const int32_t pipe = window.model.AddImageNode(fifo, 1)->Id;
  const int32_t device = window.model.AddImageNode(zero, 1)->Id;
  FifoWatchdog watchdog(fifo.toStdString());
  TFormExplorer& explorer = window.open();
  explorer.repaint();
  EXPECT_TRUE(explorer.Thumbnail(pipe).isNull());
  EXPECT_TRUE(explorer.Thumbnail(device).isNull());
  EXPECT_FALSE(watchdog.fired()) << "a thumbnail waited on the FIFO";
}

TEST(ExplorerForm, PopupEnablingFollowsTheSelection) {
  ExplorerWindow window;
  TProjectNode* main = window.addCode("Code/main.zrv", 0);
  window.project.write("Code/read.md");
  TProjectNode* notes = window.model.AddCodeNode(window.project.path("Code/read.md"), 0);
  TFormExplorer& explorer = window.open();
  struct Case {
    // Each case selects a node (or nothing) and refreshes the popup. Set Main needs a .zrv code
    // file (read.md is a code node but not one). Rename needs a file. Delete is on for any
    // selection, a base folder included.
    int32_t selected;  // -1: nothing
    bool setMain, rename, remove;
  };
  for (Case c : {Case{-1, false, false, false}, Case{0, false, false, true}, Case{main->Id, true, true, true},
                 Case{notes->Id, false, true, true}}) {
    if (c.selected < 0) {
      explorer.tree()->clearSelection();
    } else {
      explorer.SelectNode(c.selected);
    }
    explorer.UpdatePopupMenu();
    EXPECT_EQ(explorer.action("Set Main")->isEnabled(), c.setMain) << c.selected;
    EXPECT_EQ(explorer.action("Rename File")->isEnabled(), c.rename) << c.selected;
    EXPECT_EQ(explorer.action("Delete File")->isEnabled(), c.remove) << c.selected;
    for (const char* always : {"New Source", "New Image", "New Sprite", "New TileMap", "New Music", "New Folder",
                               "Open in Explorer"}) {
      EXPECT_TRUE(explorer.action(always)->isEnabled()) << always;
    }
  }
  QStringList entries;
  for (QAction* action : explorer.popupMenu()->actions()) entries << (action->isSeparator() ? "-" : action->text());
  // The popup's order, with separators shown as "-".
  EXPECT_EQ(entries, QStringList({"Set Main", "-", "New Source", "New Image", "New Sprite", "New TileMap", "New Music",
                                  "New Folder", "-", "Open in Explorer", "-", "Rename File", "Delete File"}));

  // A click where there is no item clears the selection.
  explorer.SelectNode(main->Id);
  // A click 5 pixels above the bottom of the viewport hits no row, since the tree has only a few.
  QTest::mouseClick(explorer.tree()->viewport(), Qt::LeftButton, {}, QPoint(10, explorer.tree()->viewport()->height() - 5));
  EXPECT_TRUE(explorer.tree()->selectionModel()->selectedRows().isEmpty());
}

TEST(ExplorerForm, MainFileListChangesTheModelWithoutSaving) {
  ExplorerWindow window;
  TProjectNode* a = window.addCode("Code/a.zrv", 0);
  TProjectNode* b = window.addCode("Code/b.zrv", 0);
  window.project.write("Code/c.txt");
  // A code node that is not a .zrv file: it is left out of the combo, which is why only a and b
  // are counted.
  window.model.AddCodeNode(window.project.path("Code/c.txt"), 0);  // not a source file
  window.model.MainFileId = a->Id;
  window.model.MainFileName = "a.zrv";
  const QByteArray saved = window.project.read("Demo.zpr");
  TFormExplorer& explorer = window.open();
  QComboBox* combo = explorer.mainFileCombo();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(explorer.GetMainFileId(), a->Id);
  combo->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
  // is emitted by hand to run the explorer's handler.
  emit combo->activated(1);
  EXPECT_EQ(window.model.MainFileId, b->Id);
  EXPECT_EQ(Text(window.model.MainFileName), "b.zrv");
  // The model now names b, but Demo.zpr is byte for byte what it was before the window opened.
  EXPECT_EQ(window.project.read("Demo.zpr"), saved);
  explorer.SetOutputName("b.zxr");
  EXPECT_EQ(Text(explorer.OutputName()), "b.zxr");
}

TEST(ExplorerForm, DraggingAFileOntoAFolderMovesIt) {
  ExplorerWindow window;
  TProjectNode* a = window.addCode("Code/a.zrv", 0);
  TProjectNode* lib = window.model.AddFolderNode("Lib", 0);
  TFormExplorer& explorer = window.open();
  QTreeView* tree = explorer.tree();
  explorer.SelectNode(a->Id);
  QApplication::processEvents();

  // Sends a full enter, move and drop sequence to the tree's viewport at an offset from the target
  // row's centre. The mime data carries only the selected file's id, in the explorer's drag
  // format. The acceptance of the move event is returned, which is the explorer's answer to
  // whether the drop is allowed.
  auto dragTo = [&](int32_t targetId, QPoint offset) {
    QRect rect = tree->visualRect(explorer.FindTreeNodeById(targetId)->index());
    QPoint point = rect.center() + offset;
    QMimeData data;
    data.setData(TFormExplorer::kDragFormat, QByteArray::number(a->Id));
    QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    const bool accepted = move.isAccepted();
    QDropEvent drop(QPointF(point), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    return accepted;
  };

  // Onto the folder's middle: accepted and moved on disk, in the model and in the tree.
  EXPECT_TRUE(dragTo(lib->Id, QPoint(0, 0)));
  EXPECT_EQ(a->Parent, lib);
  EXPECT_EQ(window.project.read("Code/Lib/a.zrv"), "x");
  EXPECT_EQ(explorer.FindTreeNodeById(a->Id)->parent(), explorer.FindTreeNodeById(lib->Id));
  EXPECT_EQ(Text(window.sizeText(lib->Id)), "1 item");

  // A folder is never dragged; a file onto itself is refused.
  explorer.SelectNode(lib->Id);
  // With a folder selected, even a drop onto another folder (Images, id 1) is refused.
  EXPECT_FALSE(dragTo(1, QPoint(0, 0)));
  explorer.SelectNode(a->Id);
  // The refused drop leaves a in Lib.
  EXPECT_FALSE(dragTo(a->Id, QPoint(0, 0)));
  EXPECT_EQ(a->Parent, lib);
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/explorer.sh): a project
// with every kind of file, picture thumbnails, the main file chosen and a
// sprite selected.
TEST(ExplorerForm, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Skipped unless the variable names a folder for the picture.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  ExplorerWindow window;
  TProjectNode* main = window.addCode("Code/Platformer.zrv", 0);
  TProjectNode* lib = window.model.AddFolderNode("lib", 0);
  window.addCode("Code/lib/physics.zrv", lib->Id);
  window.addCode("Code/lib/enemies.zrv", lib->Id);
  // Fills the top half of a picture with one colour and the bottom half with another, saves it in
  // Images and adds it as an image node.
  const auto picture = [&](const char* name, int width, int height, QRgb top, QRgb bottom) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, y < height / 2 ? top : bottom);
    image.save(window.project.path(QString("Images/") + name));
    window.model.AddImageNode(window.project.path(QString("Images/") + name), 1);
  };
  picture("hero.png", 32, 32, 0xFFE0A030, 0xFF3050C0);
  picture("tiles.png", 128, 64, 0xFF40A040, 0xFF805020);
  window.project.write("Sprites/hero.spr", QByteArray(2400, ' '));
  TProjectNode* sprite = window.model.AddSpriteNode(window.project.path("Sprites/hero.spr"), 2);
  window.project.write("Maps/level1.map", QByteArray(18000, ' '));
  window.model.AddTileMapNode(window.project.path("Maps/level1.map"), 3);
  window.project.write("Music/theme.zms", QByteArray(5300, ' '));
  window.model.AddMusicNode(window.project.path("Music/theme.zms"), 4);
  // README.md is only written to disk and never added as a node.
  window.project.write("README.md", "# Platformer");
  window.model.MainFileId = main->Id;
  window.model.MainFileName = main->FileName;
  TFormExplorer& explorer = window.open();
  explorer.resize(420, 640);
  explorer.RefreshTree();
  // RefreshTree leaves folders collapsed, and SetupTree then expands them for the picture.
  explorer.SetupTree();
  explorer.SelectNode(sprite->Id);
  // Runs pending events, so the resize, the selection and the thumbnails are laid out and painted
  // before the widget is saved.
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&explorer, QDir(folder).filePath("explorer.png")));
}

// The music editor's New button reaches the explorer's new-music command
// through the port: the same template, name prompt and node as the toolbar.
TEST(ExplorerForm, NewMusicThroughThePort) {
  ExplorerWindow window;
  TFormExplorer& explorer = window.open();
  // The window is used only through its ExplorerPort interface, as the music editor uses it.
  ExplorerPort& port = explorer;
  window.project.prompter.answerText(QStringLiteral("theme"));
  port.NewMusicFile();
  QFile file(window.project.path(QStringLiteral("Music/theme.zms")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // No template dialog is answered here, and the file holds the default music template text.
  EXPECT_EQ(QString::fromUtf8(file.readAll()), DefaultMusicTemplateText());
  TProjectNode* node = window.model.FindNodeByRelativePath(QStringLiteral("Music/theme.zms"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->NodeType, pnMusic);
}

}  // namespace
