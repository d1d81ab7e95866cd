// The image editor's tabs: opening, New, Save and Save As, closing with the
// unsaved-changes question, the shell's operations and importing.
#include <QFile>
#include <QFileInfo>

#include "image_window.h"

namespace {

// Both a missing file and a file holding text instead of an image make OpenImageFile return null
// without adding a tab or a page. The window then falls back to its empty state.
TEST(ImageEditorTabs, AFileThatDoesNotReadLeavesNoTab) {
  ImageWindow w;
  w.project.write("Images/broken.png", "not a picture");
  for (const QString& path : {w.project.path("Images/missing.png"), w.project.path("Images/broken.png")}) {
    EXPECT_EQ(w.form->OpenImageFile(path), nullptr);
    EXPECT_EQ(w.form->TabCount(), 0);
    EXPECT_EQ(w.form->Pages()->count(), 0);
  }
  // Each failed open adds one message, so the two tries give two identical entries.
  EXPECT_EQ(w.messages(), QStringList({"Could not open the image.", "Could not open the image."}));
  EXPECT_TRUE(w.child<QWidget>("pnBackgroundTab")->isVisible());
  EXPECT_EQ(w.form->StatusText(), "No image open");
}

TEST(ImageEditorTabs, OpeningAnOpenFileShowsItsTab) {
  ImageWindow w;
  const QString a = w.external("a.png", Gradient(8, 8));
  const QString b = w.external("b.png", Gradient(4, 4));
  TImageEditorTabData* first = w.form->OpenImageFile(a);
  ASSERT_NE(first, nullptr);
  w.form->OpenImageFile(b);
  EXPECT_EQ(w.form->TabCount(), 2);
  // The "/./" path resolves to the file already open, so the existing tab is returned and
  // activated instead of a third being made.
  EXPECT_EQ(w.form->OpenImageFile(QFileInfo(a).absolutePath() + "/./a.png"), first);
  EXPECT_EQ(w.form->TabCount(), 2);
  EXPECT_EQ(w.form->ActiveTab(), first);
  EXPECT_EQ(w.caption(0), "a.png");
  // The status line shows the name, the size in pixels, the zoom as a percentage and then where
  // the image comes from.
  EXPECT_TRUE(w.form->StatusText().startsWith("a.png   8 x 8 px   Zoom ")) << Text(w.form->StatusText());
  EXPECT_TRUE(w.form->StatusText().endsWith("%   External file"));
  EXPECT_EQ(first->Document->Bitmap(), Gradient(8, 8));
}

TEST(ImageEditorTabs, NewImagesAreNumbered) {
  ImageWindow w;
  // shownChoices records the colours the New dialog was opened with. The bottom-right pixel being
  // black shows the canvas is filled with the background colour.
  w.newImage(QString(), 20, 10);
  ASSERT_EQ(w.shownChoices.size(), 1u);
  EXPECT_EQ(w.shownChoices[0].foreground, 0xFFFFFFFFu);  // the window asks with a white foreground
  EXPECT_EQ(w.shownChoices[0].background, 0xFF000000u);
  EXPECT_EQ(w.caption(0), "Untitled 1");
  EXPECT_EQ(w.tab().Document->Bitmap().size(), QSize(20, 10));
  EXPECT_EQ(w.tab().Document->Bitmap().pixel(19, 9), 0xFF000000u);
  EXPECT_EQ(w.tab().Document->ForegroundColor(), 0xFFFFFFFFu);
  EXPECT_FALSE(w.tab().Document->Modified());
  EXPECT_FALSE(w.tab().IsProject());
  // The output width starts at the width of the new bitmap.
  EXPECT_EQ(w.tab().OutputWidth, 20);
  // The tab is unmodified, so closing asks nothing and returns true.
  EXPECT_TRUE(w.form->btnCloseTabClick());
  w.newImage();
  // The counter goes on to 2 even though Untitled 1 is closed, so numbers are not reused.
  EXPECT_EQ(w.caption(0), "Untitled 2");
  // The given name is trimmed: "  hero  " becomes "hero".
  w.newImage("  hero  ");
  EXPECT_EQ(w.caption(1), "hero");
  // A declined dialog makes nothing.
  w.form->btnNewClick();
  EXPECT_EQ(w.form->TabCount(), 2);
}

TEST(ImageEditorTabs, SaveOfAProjectTabWritesToTheNodesPath) {
  ImageWindow w;
  TProjectNode* node = w.addImage("hero.png", Gradient(6, 6));
  w.form->OpenProjectImageNode(node->Id);
  ASSERT_EQ(w.form->TabCount(), 1);
  EXPECT_TRUE(w.form->StatusText().endsWith("Project"));
  // While the tab is modified its caption follows FilePath, but the save writes to node->FullPath.
  // After the save the caption is the node's name again.
  w.tab().FilePath = w.project.root() + "/elsewhere.png";  // the node's path wins
  w.touch(QPoint(1, 1), 0xFF00FF00);
  EXPECT_EQ(w.caption(0), "* elsewhere.png");
  ASSERT_TRUE(w.form->btnSaveClick());
  EXPECT_EQ(Read(node->FullPath).pixel(1, 1), 0xFF00FF00u);
  EXPECT_FALSE(QFileInfo::exists(w.project.root() + "/elsewhere.png"));
  EXPECT_FALSE(w.tab().Document->Modified());
  EXPECT_EQ(w.caption(0), "hero.png");
  // The save refreshes the node's Width and FileSize from what was written, and asks no question.
  EXPECT_EQ(node->Width, 6);
  EXPECT_EQ(node->FileSize, QFileInfo(node->FullPath).size());
  EXPECT_EQ(w.prompter().prompts().size(), 0u);
}

TEST(ImageEditorTabs, SaveAsYesKeepsTheTabLinked) {
  ImageWindow w;
  TProjectNode* node = w.addImage("hero.png", Gradient(6, 6));
  w.form->OpenProjectImageNode(node->Id);
  w.touch();
  const QByteArray before = w.project.read("Images/hero.png");
  const QString copy = w.project.root() + "/copy.png";
  // Two answers are queued: Yes to the three-way question, then the file name for the save dialog.
  // The three prompts are the question, the dialog and the closing message.
  w.prompter().answerYes();
  w.prompter().answerText(copy);
  ASSERT_TRUE(w.form->btnSaveAsClick());
  EXPECT_EQ(Read(copy).pixel(0, 0), 0xFFFF0000u);
  // The project file is untouched and the tab stays modified, because only the external copy was
  // written.
  EXPECT_EQ(w.project.read("Images/hero.png"), before);
  EXPECT_EQ(w.tab().ProjectNodeId, node->Id);
  EXPECT_TRUE(w.tab().Document->Modified());
  EXPECT_EQ(w.tab().FilePath, node->FullPath);
  ASSERT_EQ(w.prompter().prompts().size(), 3u);
  EXPECT_EQ(w.prompter().prompts()[0].text,
            "Yes = Save an external copy and keep this tab linked to the project.\n"
            "No = Detach this tab from the project and continue editing the external copy.\nCancel = Cancel.");
  EXPECT_EQ(w.prompter().prompts()[2].text, "Copy saved successfully. This tab is still linked to the project resource.");
}

TEST(ImageEditorTabs, SaveAsNoDetachesTheTab) {
  ImageWindow w;
  TProjectNode* node = w.addImage("hero.png", Gradient(6, 6));
  w.form->OpenProjectImageNode(node->Id);
  w.touch();
  const QString copy = w.project.root() + "/detached.bmp";
  w.prompter().answerNo();
  w.prompter().answerText(copy);
  ASSERT_TRUE(w.form->btnSaveAsClick());
  // After a No, the tab's node id is -1 and its path is the copy. It is saved, it reports External
  // file, and the node counts as no longer open.
  EXPECT_EQ(w.tab().ProjectNodeId, -1);
  EXPECT_EQ(w.tab().FilePath, copy);
  EXPECT_FALSE(w.tab().Document->Modified());
  EXPECT_TRUE(w.form->StatusText().startsWith("detached.bmp")) << Text(w.form->StatusText());
  EXPECT_TRUE(w.form->StatusText().endsWith("External file"));
  EXPECT_FALSE(w.form->IsProjectImageOpen(node->Id));
  // Cancel at the question writes nothing.
  w.touch();
  w.prompter().answerCancel();
  w.prompter().clear();
  EXPECT_FALSE(w.form->btnSaveAsClick());
}

// Cancel keeps the tab. No closes it without writing, so the file still holds the gradient. Yes
// writes the edit and then closes.
TEST(ImageEditorTabs, CloseAsksYesNoCancel) {
  ImageWindow w;
  const QString path = w.external("a.png", Gradient(4, 4));
  w.form->OpenImageFile(path);
  w.touch();
  w.prompter().answerCancel();
  EXPECT_FALSE(w.form->btnCloseTabClick());
  EXPECT_EQ(w.form->TabCount(), 1);
  EXPECT_EQ(w.prompter().prompts()[0].text,
            "The image \"a.png\" has unsaved changes.\nDo you want to save them before closing?");
  w.prompter().answerNo();
  EXPECT_TRUE(w.form->btnCloseTabClick());
  EXPECT_EQ(w.form->TabCount(), 0);
  EXPECT_EQ(Read(path), Gradient(4, 4));
  w.form->OpenImageFile(path);
  w.touch(QPoint(2, 2), 0xFF0000FF);
  w.prompter().answerYes();
  EXPECT_TRUE(w.form->btnCloseTabClick());
  EXPECT_EQ(w.form->TabCount(), 0);
  EXPECT_EQ(Read(path).pixel(2, 2), 0xFF0000FFu);
}

TEST(ImageEditorTabs, SaveAllModifiedStopsAtACancelledDialog) {
  ImageWindow w;
  w.newImage();
  w.touch();
  const QString path = w.external("b.png", Gradient(4, 4));
  w.form->OpenImageFile(path);
  w.touch();
  // An empty text answer cancels the untitled tab's save dialog. Because that tab comes first,
  // b.png is not written and only one prompt is ever shown.
  w.prompter().answerText(QString());  // the untitled tab's dialog, cancelled
  EXPECT_FALSE(w.form->SaveAllModifiedTabs());
  EXPECT_EQ(Read(path), Gradient(4, 4));
  EXPECT_EQ(w.prompter().prompts().size(), 1u);
  EXPECT_EQ(w.prompter().prompts()[0].kind, ScriptedPrompter::Kind::SaveFile);
  // Answered, both are written in order.
  w.prompter().answerText(w.project.root() + "/untitled.png");
  // With a file name queued, both modified tabs are saved and nothing unsaved remains.
  w.form->SaveAllModified();
  EXPECT_TRUE(QFileInfo::exists(w.project.root() + "/untitled.png"));
  EXPECT_EQ(Read(path).pixel(0, 0), 0xFFFF0000u);
  EXPECT_FALSE(w.form->HasUnsavedChanges());
}

// Closing the project: one round over the modified tabs, which stops at the
// first Cancel and closes nothing; when it agrees, every tab closes.
TEST(ImageEditorTabs, ClosingAllTabsStopsAtCancel) {
  ImageWindow w;
  w.newImage();
  w.touch();
  w.newImage();
  w.newImage();
  w.touch();
  w.prompter().answerCancel();
  EXPECT_FALSE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->TabCount(), 3);
  EXPECT_EQ(w.prompter().prompts().size(), 1u) << "nothing is asked after the Cancel";
  EXPECT_EQ(w.caption(0), "* Untitled 1");
  // Only the two modified tabs are asked about, so the Cancel round and these two Nos make 3
  // prompts. CloseAllDocuments then closes all three tabs without asking again.
  w.prompter().answerNo();
  w.prompter().answerNo();
  EXPECT_TRUE(w.form->QueryCloseAll());
  w.form->CloseAllDocuments();
  EXPECT_EQ(w.form->TabCount(), 0);
  EXPECT_EQ(w.prompter().prompts().size(), 3u);
}

TEST(ImageEditorTabs, ClosingTheWindowAsks) {
  ImageWindow w;
  w.newImage();
  w.touch();
  w.prompter().answerCancel();
  // close() returns false when the Cancel answer leaves the close event ignored. After a No the
  // window closes and drops its tab.
  EXPECT_FALSE(w.form->close());
  EXPECT_EQ(w.form->TabCount(), 1);
  w.prompter().answerNo();
  EXPECT_TRUE(w.form->close());
  EXPECT_EQ(w.form->TabCount(), 0);
  // The shell's question closes nothing.
  w.form->show();
  w.newImage();
  w.touch();
  w.prompter().answerNo();
  // QueryCloseAll only asks. A No agrees to the close but leaves the tab open.
  EXPECT_TRUE(w.form->QueryCloseAll());
  EXPECT_EQ(w.form->TabCount(), 1);
}

TEST(ImageEditorTabs, ThePortAsTheShellCallsIt) {
  ImageWindow w;
  TProjectNode* a = w.addImage("a.png", Gradient(4, 4));
  TProjectNode* b = w.addImage("b.png", Gradient(5, 5));
  // Drives the window through its DocumentEditorPort interface, the way the shell does.
  DocumentEditorPort& port = *w.form;
  port.OpenDocument(a->Id);
  port.OpenDocument(b->Id);
  EXPECT_TRUE(port.IsDocumentOpen(a->Id));
  EXPECT_FALSE(port.IsDocumentOpen(12345));
  port.ActivateDocument(a->Id);
  EXPECT_EQ(w.tab().ProjectNodeId, a->Id);
  // Opening a node that already has a tab activates that tab instead of adding one.
  port.OpenDocument(b->Id);
  EXPECT_EQ(w.tab().ProjectNodeId, b->Id);
  EXPECT_EQ(w.form->TabCount(), 2);
  port.OpenDocument(w.project.folder("Images")->Id);  // not an image: nothing
  EXPECT_EQ(w.form->TabCount(), 2);

  // Renamed in the explorer: the tab follows.
  ASSERT_NE(w.project.model->RenameNode(a->Id, "renamed.png"), nullptr);
  // After the model renames the node, RenameDocument carries the new path into the tab's FilePath,
  // its caption and the file name field.
  port.RenameDocument(a->Id);
  port.ActivateDocument(a->Id);
  EXPECT_EQ(w.tab().FilePath, a->FullPath);
  EXPECT_EQ(w.caption(w.form->Pages()->currentIndex()), "renamed.png");
  EXPECT_EQ(w.child<QLineEdit>("EditFileName")->text(), a->FileName);

  // Saving and asking.
  w.touch();
  EXPECT_TRUE(port.HasUnsavedChanges());
  // SaveDocument writes to the node's file without asking.
  EXPECT_TRUE(port.SaveDocument(a->Id));
  EXPECT_EQ(Read(a->FullPath).pixel(0, 0), 0xFFFF0000u);
  EXPECT_FALSE(port.HasUnsavedChanges());
  w.touch();
  w.prompter().answerCancel();
  EXPECT_FALSE(port.QueryCloseAll());
  w.prompter().answerCancel();
  // Both QueryCloseAll and CloseProjectImage ask, and each Cancel leaves the tab open, which
  // accounts for 2 prompts.
  w.form->CloseProjectImage(a->Id);  // the Close button's way: asks
  EXPECT_TRUE(port.IsDocumentOpen(a->Id));
  EXPECT_EQ(w.prompter().prompts().size(), 2u);

  // Deleted or reloaded: closed without asking.
  port.CloseDocument(a->Id);
  EXPECT_FALSE(port.IsDocumentOpen(a->Id));
  port.ActivateDocument(b->Id);
  w.touch();
  EXPECT_TRUE(port.SaveAllDocuments());
  port.CloseAllDocuments();
  EXPECT_EQ(w.form->TabCount(), 0);
  EXPECT_EQ(w.prompter().prompts().size(), 2u);
}

TEST(ImageEditorTabs, NodeSettingsAreReadAndStored) {
  ImageWindow w;
  TProjectNode* node = w.addImage("a.png", Gradient(8, 4));
  node->Width = 16;
  // A stored Height of 0 is taken from the bitmap (4), a PaletteOption of 0 is read as 1, and
  // SaveToData false becomes IncludeInBuild false. The panel fields show these values.
  node->Height = 0;
  node->PaletteOption = 0;
  node->SaveToData = false;
  w.form->OpenProjectImageNode(node->Id);
  EXPECT_EQ(w.tab().OutputWidth, 16);
  EXPECT_EQ(w.tab().OutputHeight, 4);
  EXPECT_EQ(w.tab().PaletteOption, 1);
  EXPECT_FALSE(w.tab().IncludeInBuild);
  EXPECT_EQ(w.child<QSpinBox>("EdOutWidth")->value(), 16);
  EXPECT_FALSE(w.child<QCheckBox>("cbSaveToData")->isChecked());
}

TEST(ImageEditorImport, AnExternalTabIsImported) {
  ImageWindow w;
  TProjectNode* images = w.project.folder("Images");
  w.addImage("taken.bmp", Gradient(2, 2));
  w.project.write("Images/stray.bmp", "x");
  w.form->OpenImageFile(w.external("shot.png", Gradient(6, 3)));
  EXPECT_EQ(w.child<QPushButton>("btnImport")->text(), "Import to Project");
  const QString folder = images->FullPath;
  struct Refusal {
    QString answer;
    QString text;
  };
  // Three destinations are refused: the project root instead of the Images folder, a name that
  // already belongs to a node, and a file on disk that is not in the project.
  const Refusal refusals[] = {
      {w.project.root() + "/shot.bmp", "The image must be imported into the project \"Images\" folder."},
      {folder + "/taken.bmp", "A file named \"taken.bmp\" already exists in the \"Images\" folder."},
      {folder + "/stray.bmp", "The file \"stray.bmp\" already exists in the destination folder."},
  };
  for (const Refusal& refusal : refusals) {
    w.prompter().clear();
    w.prompter().answerText(refusal.answer);
    w.form->btnImportClick();
    // After clear(), the count covers this attempt only. The save dialog suggests the Images
    // folder with a .bmp name, and the refusal follows; the tab stays external.
    ASSERT_EQ(w.prompter().prompts().size(), 2u);
    EXPECT_EQ(w.prompter().prompts()[0].text, folder + "/shot.bmp");  // the suggested name
    EXPECT_EQ(w.prompter().prompts()[1].text, refusal.text);
    EXPECT_EQ(w.tab().ProjectNodeId, -1);
  }
  w.prompter().clear();
  w.prompter().answerText(folder + "/shot.bmp");
  w.form->btnImportClick();
  // The accepted import adds an image node under Images, links the tab to it and tells the
  // explorer once with the pair (folder id, node id). It also changes the button text to Import.
  ASSERT_GE(w.tab().ProjectNodeId, 0);
  TProjectNode* node = w.project.model->FindNodeById(w.tab().ProjectNodeId);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->NodeType, pnImage);
  EXPECT_EQ(node->Parent, images);
  EXPECT_EQ(w.tab().FilePath, node->FullPath);
  EXPECT_EQ(Read(node->FullPath), Gradient(6, 3));
  ASSERT_EQ(w.explorer.added.size(), 1u);
  EXPECT_EQ(w.explorer.added[0], std::make_pair(images->Id, node->Id));
  EXPECT_EQ(w.messages(), QStringList({"The external tab has been imported into the project."}));
  EXPECT_EQ(w.child<QPushButton>("btnImport")->text(), "Import");
  EXPECT_TRUE(w.form->StatusText().endsWith("Project"));
}

TEST(ImageEditorImport, TheImportButtonOnAProjectTab) {
  ImageWindow w;
  TProjectNode* node = w.addImage("a.png", Gradient(4, 4));
  w.form->OpenProjectImageNode(node->Id);
  const QString source = w.external("photo.png", Gradient(7, 5));
  w.prompter().answerText(source);
  // On a project tab, the import asks for a source file, copies it into Images as photo.bmp and
  // opens it in a second tab.
  w.form->btnImportClick();
  TProjectNode* imported = w.project.model->FindNodeByFileName("photo.bmp");
  ASSERT_NE(imported, nullptr);
  EXPECT_TRUE(QFileInfo::exists(w.project.path("Images/photo.bmp")));
  ASSERT_EQ(w.explorer.added.size(), 1u);
  EXPECT_EQ(w.explorer.added[0].second, imported->Id);
  EXPECT_EQ(w.tab().ProjectNodeId, imported->Id);
  EXPECT_EQ(w.form->TabCount(), 2);
}

TEST(ImageEditorImport, WithoutAnImagesFolder) {
  ImageWindow w;
  // Once ClearProject has removed the Images folder, the import only reports the error.
  w.project.model->ClearProject();
  w.form->btnImportClick();
  EXPECT_EQ(w.messages(), QStringList({"Error: The default \"Images\" folder was not found in the project."}));
}

}  // namespace
