// The one round of questions before documents with unsaved work close. Every
// editor (code, image, sprite, tile map, music) and the shell's close flow
// (closing a document, the project, the IDE, reloading the project after a
// branch switch) go through it, so a Cancel or a failed save means the same
// everywhere.
//
// An editor gives its question as data (TCloseTexts: caption, question with
// the document's name, buttons, what a failed save says) and each unsaved
// document as a TUnsavedDocument (name, path, how to show it, how to save it).
// TCloseRound asks them in the order added, through the prompter:
//   Save (Yes)     the document is saved first; a failed save ends the round
//                  (its message shown with the editor's texts);
//   Discard (No)   the edits are dropped when the caller closes;
//   Cancel         ends the round; nothing after it is asked.
// What was saved before a refusal stays saved. The round closes nothing: its
// caller closes the documents (or the project) when it answered true.
//
// The close flow asks windows rather than documents (AskWindow): each editor
// runs its own round, then each tool window with state of its own is asked.
//
// Errors, for everything under documents/: this layer returns results (true,
// or false with a message text) and throws nothing. An exception from an
// editor's own code (a save callback, a document's Encode or Decode) is caught
// at this layer's edge and reported as that save's or read's failure. Windows
// run their slot bodies through RunGuarded (guarded_call.h): no exception
// crosses a slot.
//
// GUI thread only.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class Prompter;

enum class TCloseButtons {
  YesNoCancel,  // Save, Discard, Cancel
  YesNo,        // Save or Discard; the round cannot be cancelled here
};

// An editor's texts for the question about one unsaved document. Placeholders:
// {name} the document's name, {path} its file, {error} a failed save's message.
struct TCloseTexts {
  QString Caption;
  QString Question;  // e.g. "The file \"{name}\" has unsaved changes. Do you want to save them?"
  TCloseButtons Buttons = TCloseButtons::YesNoCancel;
  // The error box after a failed save. An empty text: the editor's save
  // reports its failures itself.
  QString SaveFailedCaption;
  QString SaveFailed;  // e.g. "Error saving {path}: {error}"
};

// One document with unsaved work, as the round sees it.
struct TUnsavedDocument {
  QString Name;
  QString Path;
  // Brings the document to the front before its question (its tab); may be empty.
  std::function<void()> Reveal;
  // Writes the document. False when it was not written: `error` says why
  // (shown with the texts' SaveFailed), or stays empty when the user
  // cancelled a step of the save or the save reported it itself.
  std::function<bool(QString& error)> Save;
  // The user chose not to save; may be empty.
  std::function<void()> Discard;
};

class TCloseRound {
 public:
  // Without a prompter: the one in use (GetPrompter()).
  explicit TCloseRound(Prompter* prompter = nullptr);

  // A document to ask about with its editor's texts (copied).
  TCloseRound& AskDocument(const TCloseTexts& texts, TUnsavedDocument document);
  // A window that asks about its own documents; true when it may close.
  TCloseRound& AskWindow(std::function<bool()> ask);

  // Asks in the order added and stops at the first refusal (Cancel, a failed
  // or cancelled save, a window answering false). True when everything may close.
  bool Run();

 private:
  struct Item {
    TCloseTexts texts;
    TUnsavedDocument document;
    std::function<bool()> window;
  };
  bool AskAbout(Item& item);

  Prompter* prompter_;
  std::vector<Item> items_;
};

// The error box of a failed save with the editor's texts; nothing when the
// texts or the message are empty.
void ReportSaveFailure(const TCloseTexts& texts, const QString& name, const QString& path, const QString& error,
                       Prompter* prompter = nullptr);

// format with each {key} replaced by its value in one pass (a value that holds
// "{...}" is not replaced again); unknown keys stay as they are.
QString FillDocumentText(const QString& format, std::initializer_list<std::pair<const char*, QString>> values);
