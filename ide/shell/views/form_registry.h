// Every tool window exists at most once and is made by its form name
// ("FormSourceCode", "OutputWin", ...): from the ribbon, the explorer or a
// saved dock layout. Libraries register a factory per form; the program
// registers them all at start (app/forms.cpp). Every factory is handed
// the IDE's context, the only way a window reaches managers and other windows.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class IdeContext;

// How the main window shows a form.
enum class FormPlacement {
  Dockable,  // in a dock of the main window; may be named in the saved layout
  Window,    // a window of its own (settings, about box)
};

class FormRegistry {
 public:
  // Makes the form; the registry sets its objectName to the form name.
  using Factory = std::function<QWidget*(IdeContext& context, QWidget* parent)>;
  // A form that needs nothing of the context (stand-ins in tests).
  using PlainFactory = std::function<QWidget*(QWidget* parent)>;

  void registerForm(const QString& name, Factory factory, FormPlacement placement = FormPlacement::Dockable);
  void registerForm(const QString& name, PlainFactory factory, FormPlacement placement = FormPlacement::Dockable);
  // The context handed to the factories (the main window sets it); without
  // one, obtain makes nothing.
  void setContext(IdeContext* context) { context_ = context; }
  bool knows(const QString& name) const;
  FormPlacement placement(const QString& name) const;
  QStringList names() const;

  // The existing window, or nullptr (also after it was deleted).
  QWidget* find(const QString& name) const;
  // The existing window, else a new one made by its factory; nullptr for an
  // unknown name, or for a form that needs the context while there is none.
  QWidget* obtain(const QString& name, QWidget* parent = nullptr);
  // Adopts a window made elsewhere (the main window's own output console).
  void adopt(const QString& name, QWidget* window);
  // Forgets every window (not deleting them) and, with factories, every form.
  void forgetWindows();
  void clear();

  template <typename T>
  T* findAs(const QString& name) const {
    return dynamic_cast<T*>(find(name));
  }
  template <typename T>
  T* obtainAs(const QString& name, QWidget* parent = nullptr) {
    return dynamic_cast<T*>(obtain(name, parent));
  }

 private:
  struct Entry {
    Factory factory;
    PlainFactory plainFactory;
    FormPlacement placement = FormPlacement::Dockable;
    QPointer<QWidget> window;
  };
  std::map<QString, Entry> entries_;
  IdeContext* context_ = nullptr;
};
