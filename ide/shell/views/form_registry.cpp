/*
 * Keeps one entry per form name in a sorted map, holding either a context factory or a plain
 * factory, the placement and a guarded pointer to the window. obtain makes the window on first
 * request and caches it, while find only reads the cache, so a window deleted elsewhere reads as
 * null through the QPointer. Registering a name again swaps the factory but keeps the cached
 * window.
 */
#include "ide/shell/views/form_registry.h"

void FormRegistry::registerForm(const QString& name, Factory factory, FormPlacement placement) {
  Entry& entry = entries_[name];
  entry.factory = std::move(factory);
  // The two factory kinds exclude each other: obtain tries the plain one first, so the other is
  // cleared here.
  entry.plainFactory = nullptr;
  entry.placement = placement;
}

void FormRegistry::registerForm(const QString& name, PlainFactory factory, FormPlacement placement) {
  Entry& entry = entries_[name];
  entry.plainFactory = std::move(factory);
  entry.factory = nullptr;
  entry.placement = placement;
}

bool FormRegistry::knows(const QString& name) const { return entries_.count(name) != 0; }

FormPlacement FormRegistry::placement(const QString& name) const {
  auto found = entries_.find(name);
  // An unknown name reads as Dockable rather than failing.
  return found == entries_.end() ? FormPlacement::Dockable : found->second.placement;
}

QStringList FormRegistry::names() const {
  QStringList result;
  for (const auto& [name, entry] : entries_) result << name;
  return result;
}

QWidget* FormRegistry::find(const QString& name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : found->second.window.data();
}

QWidget* FormRegistry::obtain(const QString& name, QWidget* parent) {
  auto found = entries_.find(name);
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  // A live cached window is returned even if its factory was replaced since.
  if (entry.window) return entry.window;
  QWidget* window = nullptr;
  if (entry.plainFactory) {
    window = entry.plainFactory(parent);
  } else if (entry.factory && context_ != nullptr) {
    window = entry.factory(*context_, parent);
  }
  if (window == nullptr) return nullptr;
  window->setObjectName(name);
  entry.window = window;
  return window;
}

void FormRegistry::adopt(const QString& name, QWidget* window) {
  // An unknown name gets an entry without factories, so knows() reports it from now on; a null
  // window just empties the cache.
  Entry& entry = entries_[name];
  if (window != nullptr) window->setObjectName(name);
  entry.window = window;
}

void FormRegistry::forgetWindows() {
  // Only the pointers are dropped; the windows stay alive, and later obtain calls build new ones.
  for (auto& [name, entry] : entries_) entry.window.clear();
}

void FormRegistry::clear() { entries_.clear(); }
