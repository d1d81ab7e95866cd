// The main window's ribbon: tabs of panes, each pane a row of large buttons
// with its caption below. Buttons are found by their command name.
#pragma once

#include <QString>
#include <QTabWidget>

#include <map>

class QHBoxLayout;
class QMenu;
class QToolButton;

class Ribbon : public QTabWidget {
  Q_OBJECT

 public:
  explicit Ribbon(QWidget* parent = nullptr);

  // Starts a tab; panes and buttons go to the last tab and pane added.
  void addTab(const QString& caption);
  void addPane(const QString& caption);
  void addSeparator();
  // A large button named command (its objectName), with a caption and an
  // icon; checkable buttons show the pressed look of the command states.
  QToolButton* addButton(const QString& command, const QString& caption, const QString& iconName);
  // A button with a drop-down menu (Run with its targets).
  QToolButton* addMenuButton(const QString& command, const QString& caption, const QString& iconName, QMenu* menu);

  QToolButton* button(const QString& command) const;

 private:
  QHBoxLayout* tabRow_ = nullptr;
  QHBoxLayout* paneRow_ = nullptr;
  std::map<QString, QToolButton*> buttons_;
};
