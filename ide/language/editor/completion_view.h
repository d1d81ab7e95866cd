// The completion popup of one code editor: a dark list under the caret whose
// rows show the item's icon, its kind label in the kind's colour, the name in
// bold and the signature and description; "No matches" when nothing fits.
//
// The popup never takes the focus: the editor keeps it, and while the popup is
// open the editor's keys are looked at first. Up, Down, Page Up and Page Down
// move the selection; Enter and Tab insert the chosen name; Esc closes; typed
// identifier characters and Backspace go to the editor and filter the list by
// the word before the caret; any other typed character inserts the chosen
// name and is then typed after it ("No matches" keeps the typed word). The
// inserted name replaces the whole word at the caret.
//
// What the list holds comes from the owner: `onBeforeExecute` runs when the
// popup opens (Ctrl+Space or Execute), `onSearchPosition` whenever the typed
// word changes and refills the list with ClearList / AddItem / AddNoMatches.
// UseManager ties both to a completion manager.
//
// A row wider than the list is shown whole when the mouse rests on it for
// half a second, in a strip over the row that reaches half of the overflow
// to the left.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

class QListWidget;
class QsciScintilla;
class TCodeCompletionManager;

// How a kind label is drawn: its colour and the picture of the IDE's icon list.
struct TCompletionKindStyle {
  QColor Colour;
  int Icon = 0;
};
TCompletionKindStyle CompletionKindStyle(const std::string& kind);

class TZORVCompletionView : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 700;
  static constexpr int kDefaultHeight = 200;

  // The popup serves `editor` (its parent: it goes with the editor).
  explicit TZORVCompletionView(QsciScintilla* editor);
  ~TZORVCompletionView() override;

  QsciScintilla* Editor() const { return editor_; }

  // Runs before the popup opens: bring the file's analysis and items up to date.
  std::function<void()> onBeforeExecute;
  // Runs when the popup opens and whenever the typed word changes: refill the list.
  std::function<void()> onSearchPosition;
  // Fills the popup from `manager`: on opening `beforeFill` (the window's
  // analysis and RefreshSources) and the manager's FillList for the caret;
  // then its visible items for the typed word, or "No matches".
  void UseManager(TCodeCompletionManager* manager, std::function<void()> beforeFill = {});

  // Opens the popup under the caret (Ctrl+Space in the editor does this).
  void Execute();
  // Closes the popup without inserting.
  void Cancel();
  bool IsActive() const { return isVisible(); }

  // The visible list, as entries "Name - Kind - Signature - Description".
  void ClearList();
  // Skipped when the name is empty or does not contain the typed word.
  void AddItem(const std::string& name, const std::string& kind, const std::string& signature,
               const std::string& description);
  void AddNoMatches();
  QStringList ItemList() const;

  // The word typed so far: from the start of the word to the caret.
  QString CurrentString() const { return typed_; }
  int Position() const;
  void SetPosition(int row);
  // Inserts the selected entry in place of the word at the caret and closes
  // (Enter, Tab, a double click, or a typed character that ends the word).
  void Choose();

  QListWidget* List() const { return list_; }
  // The strip that shows a long row whole; null before the first one.
  QWidget* LongLineHint() const { return longHint_; }
  static constexpr int kLongLineHintDelay = 500;
  // The width a row's drawing needs.
  int RowWidth(int row) const;

 signals:
  // After an entry was chosen: the text that replaced the word.
  void inserted(const QString& value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool EditorKey(QObject* target, class QKeyEvent& event);
  // The caret left the word or the typed word changed: close or refilter.
  void Update();
  void Rebuild();
  void Place();
  void Forward(QObject* target, QEvent& event);
  void ShowLongLineHint();
  void HideLongLineHint();

  QsciScintilla* editor_;
  QListWidget* list_;
  QWidget* grip_;
  QString typed_;
  long wordStart_ = 0;  // byte offset where the completed word starts
  bool forwarding_ = false;
  QWidget* longHint_ = nullptr;
  QTimer longHintTimer_;
  int hintRow_ = -1;  // the row under the mouse
};
