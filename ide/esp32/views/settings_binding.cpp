/*
 * Two-way binding between widgets and fields of Esp32Settings. Each bind method connects a
 * user-edit signal that writes the widget's value into the field and then calls changed. It also
 * stores a show closure in shows_ that writes the field back into the widget with the widget's
 * signals blocked. Show runs every closure in the order of binding, so refreshing the widgets
 * never writes back into the settings. changed runs the field's own handler and then afterChange_,
 * inside runner_ when one is set.
 */
#include "ide/esp32/views/settings_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

QStringList listItems(const QComboBox* list) {
  QStringList items;
  items.reserve(list->count());
  for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
  return items;
}

void showItems(QComboBox* list, const QStringList& items) {
  // Equal items skip the refill, so the entries stay untouched and clear() does not reset the
  // current index.
  if (listItems(list) == items) return;
  list->clear();
  list->addItems(items);
}

}  // namespace

void ShowChoiceList(QComboBox* list, const ChoiceList& choice) {
  const QSignalBlocker blocker(list);
  showItems(list, choice.items);
  // The index comes straight from the ChoiceList; setCurrentIndex runs only when it differs from
  // the list's index.
  if (list->currentIndex() != choice.index) list->setCurrentIndex(choice.index);
}

void SettingsBinder::changed(const Handler& handler) {
  // The field's handler runs before the shared after-change step, so that step sees what the
  // handler did.
  const Handler body = [this, handler] {
    if (handler) handler();
    if (afterChange_) afterChange_();
  };
  if (runner_) {
    runner_(body);
  } else {
    body();
  }
}

void SettingsBinder::edit(QLineEdit* edit, std::function<QString&(Esp32Settings&)> field, Handler handler) {
  // textEdited is emitted for user typing and not for setText, so the show closure cannot echo
  // back into the settings.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this, field, handler](const QString& text) {
    field(settings_) = text;
    changed(handler);
  });
  shows_.push_back([this, edit, field] {
    const QString& value = field(settings_);
    // Skipping an equal value keeps setText from resetting the cursor while the user is typing.
    if (edit->text() == value) return;
    const QSignalBlocker blocker(edit);
    edit->setText(value);
  });
}

void SettingsBinder::check(QCheckBox* box, std::function<bool&(Esp32Settings&)> field, Handler handler) {
  // clicked, unlike toggled, is not emitted by setChecked.
  QObject::connect(box, &QCheckBox::clicked, box, [this, field, handler](bool checked) {
    field(settings_) = checked;
    changed(handler);
  });
  shows_.push_back([this, box, field] {
    const QSignalBlocker blocker(box);
    box->setChecked(field(settings_));
  });
}

void SettingsBinder::choice(QComboBox* list, std::function<ChoiceList&(Esp32Settings&)> field, Handler handler) {
  // activated fires only when the user picks an entry, not for setCurrentIndex.
  QObject::connect(list, &QComboBox::activated, list, [this, field, handler](int index) {
    field(settings_).setIndex(index);
    changed(handler);
  });
  shows_.push_back([this, list, field] { ShowChoiceList(list, field(settings_)); });
}

void SettingsBinder::editableChoice(QComboBox* list, std::function<QString&(Esp32Settings&)> field,
                                    const QStringList* items, Handler handler) {
  // currentTextChanged also fires for changes made by code, so the equality check stops writes
  // that change nothing. items is dereferenced on every Show, so the list it points to must
  // outlive the binder.
  QObject::connect(list, &QComboBox::currentTextChanged, list, [this, field, handler](const QString& text) {
    if (field(settings_) == text) return;
    field(settings_) = text;
    changed(handler);
  });
  shows_.push_back([this, list, field, items] {
    const QSignalBlocker blocker(list);
    showItems(list, *items);
    const QString& value = field(settings_);
    const int index = list->findText(value);
    // If the value is not an entry, the index stays as it was; the next line then puts the value
    // into the edit text, so free text is shown as typed.
    if (index >= 0) list->setCurrentIndex(index);
    if (list->currentText() != value) list->setEditText(value);
  });
}

void SettingsBinder::spin(QSpinBox* box, std::function<int32_t&(Esp32Settings&)> field, Handler handler) {
  // valueChanged fires for setValue too, so the show closure blocks it.
  QObject::connect(box, &QSpinBox::valueChanged, box, [this, field, handler](int value) {
    field(settings_) = value;
    changed(handler);
  });
  shows_.push_back([this, box, field] {
    const QSignalBlocker blocker(box);
    box->setValue(field(settings_));
  });
}

void SettingsBinder::Show() {
  // Closures run in binding order, so for a list bound both ways the last binding decides what is
  // shown.
  for (const Handler& show : shows_) show();
}
