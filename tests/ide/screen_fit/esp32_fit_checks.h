// The ESP32 tools window in the main window as ZorvIDE makes it, and what the
// screen-fit tests check it by: on the page in front every command button is
// shown whole, every field shows its text whole (a list its longest item, an
// edit or a spin box its value, a check box its caption), every label its
// text, nothing is cut across by the window, a scroll area or a neighbour,
// and no page scrolls sideways.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "ide/esp32/views/esp32_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/ribbon.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/ide_main_window.h"
#include "screen_fit_checks.h"

// The IDE as ZorvIDE makes it, with the ESP32 tools once opened.
class Esp32Ide : public IdeMainWindow {
 public:
  // The ribbon's ESP32 command, as a person clicks it: its tab (Config) in
  // front, then the button.
  void openFromRibbon() {
    QToolButton* command = window->commandButton(QStringLiteral("ESP32Cfg"));
    ASSERT_NE(command, nullptr);
    Ribbon* ribbon = window->ribbon();
    for (int tab = 0; tab < ribbon->count(); ++tab) {
      if (ribbon->widget(tab)->isAncestorOf(command)) ribbon->setCurrentIndex(tab);
    }
    settle();
    ASSERT_TRUE(command->isVisible());
    command->click();
    settle();
    findWindow();
  }
  // The window and its dock, where the IDE made them.
  void findWindow() {
    esp32 = form<TFormESP32>(FormNames::FormESP32);
    dock = window->dockOf(QLatin1String(FormNames::FormESP32));
  }

  // That page in front, as its button shows it.
  void showPage(TFormESP32::Page page) {
    esp32->pageButtons[page]->click();
    settle();
  }

  // The main window's picture, as exposed on the screen, saved into the
  // folder as STEM_WIDTHxHEIGHT.png (the screen's available size).
  void savePicture(const QString& folder, const QString& stem) const {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    const QString name = QStringLiteral("%1_%2x%3.png").arg(stem).arg(available.width()).arg(available.height());
    ASSERT_TRUE(SaveWidgetPicture(window.get(), QDir(folder).filePath(name)));
  }

  TFormESP32* esp32 = nullptr;
  QDockWidget* dock = nullptr;
};

inline const std::pair<TFormESP32::Page, const char*> kEsp32Pages[] = {
    {TFormESP32::HardwarePage, "Hardware"}, {TFormESP32::DisplayPage, "Display"},
    {TFormESP32::AudioPage, "Audio"},       {TFormESP32::StoragePage, "Storage"},
    {TFormESP32::NetworkPage, "Network"},   {TFormESP32::DeployPage, "Deploy"},
};

// The buses the Display page shows other fields for (the widest rows:
// QSPI's five data lines, MIPI-DSI's link and timing values).
inline const char* const kDisplayBuses[] = {"QSPI", "i80", "MIPI-DSI", "SPI"};

// The command buttons a person should see now (the device strip's, the page
// buttons and those of the page in front; check boxes are settings, not
// commands) and those of them shown whole: not cut by the window, the screen,
// the dock, a scroll area or a neighbour.
struct ButtonCount {
  int expected = 0;
  int whole = 0;
  QStringList cut;
};

// The visible widget beside the widget, or beside one of its containers, that
// lies over what a scroll area shows of it (a squeezed layout puts neighbours
// over each other); null when there is none. What a scroll area scrolled out
// of its view is hidden by the view, not by a neighbour.
inline QWidget* CoveringNeighbour(QWidget* widget, QWidget* top) {
  QRect place = widget->rect();
  for (QWidget* inner = widget; inner != top && inner->parentWidget() != nullptr; inner = inner->parentWidget()) {
    QWidget* outer = inner->parentWidget();
    place.translate(inner->pos());
    if (qobject_cast<QAbstractScrollArea*>(outer->parentWidget()) != nullptr) place &= outer->rect();  // a view
    if (place.isEmpty()) return nullptr;
    for (QWidget* other : outer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other != inner && other->isVisible() && !other->isWindow() && other->geometry().intersects(place)) {
        return other;
      }
    }
  }
  return nullptr;
}

inline QString CoveredText(QWidget* widget, QWidget* top) {
  QWidget* neighbour = CoveringNeighbour(widget, top);
  return neighbour == nullptr ? QString()
                              : QStringLiteral("under ") + neighbour->metaObject()->className() + QLatin1Char(' ') +
                                    neighbour->objectName();
}

inline ButtonCount CountWholeButtons(const Esp32Ide& ide) {
  ButtonCount count;
  for (QAbstractButton* button : ide.esp32->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr) continue;
    if (!button->isVisibleTo(ide.esp32)) continue;
    count.expected++;
    QString why = NotWhole(*button, *ide.window);
    const QString covered = CoveredText(button, ide.esp32);
    if (!covered.isEmpty()) why += (why.isEmpty() ? QString() : QStringLiteral(", ")) + covered;
    if (why.isEmpty()) {
      count.whole++;
    } else {
      count.cut << QStringLiteral("%1 \"%2\" %3").arg(button->objectName(), button->text(), why);
    }
  }
  return count;
}

// The labels shown now whose text does not fit their place: a label that
// wraps is lower than its lines or has a line (a word it cannot break) wider
// than itself, one that does not is narrower than its text.
inline QStringList CutLabels(const TFormESP32& form) {
  QStringList cut;
  for (QLabel* label : form.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QString where =
        QStringLiteral("%1 \"%2\" in %3").arg(label->objectName(), label->text().left(30), RectText(label->geometry()));
    if (!label->wordWrap()) {
      if (label->width() < label->sizeHint().width() || label->height() < label->fontMetrics().height()) cut << where;
      continue;
    }
    if (label->height() < label->heightForWidth(label->width())) cut << where + QStringLiteral(" lower than its lines");
    for (const QString& line : WiderLines(*label)) cut << where + QStringLiteral(": ") + line;
  }
  return cut;
}

// Why the field does not show its text whole (empty when it does): a list
// narrower than its longest item, an edit (a spin box's too) than its value,
// a check box than its caption.
inline QString FieldTextCut(QWidget* field) {
  if (auto* list = qobject_cast<QComboBox*>(field)) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect text = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int item = 0; item < list->count(); ++item) {
      const int needed = list->fontMetrics().horizontalAdvance(list->itemText(item));
      if (needed > text.width()) {
        return QStringLiteral("shows %1 of the %2 pixels of \"%3\"").arg(text.width()).arg(needed).arg(list->itemText(item));
      }
    }
    return QString();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    // The frame, then the edit's own 2 pixels on each side of the text.
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int room = edit->width() - 2 * frame - 4 - margins.left() - margins.right();
    const int needed = edit->fontMetrics().horizontalAdvance(edit->displayText());
    return needed > room ? QStringLiteral("shows %1 of the %2 pixels of \"%3\"").arg(room).arg(needed).arg(edit->displayText())
                         : QString();
  }
  if (auto* box = qobject_cast<QCheckBox*>(field)) {
    return box->width() < box->sizeHint().width()
               ? QStringLiteral("%1 of the %2 pixels its caption needs").arg(box->width()).arg(box->sizeHint().width())
               : QString();
  }
  return QString();
}

// The container that cuts the widget off on the left or the right (a scroll
// area's view, a group, the dock, the window); empty when none does. Up and
// down a page scrolls, so only across counts.
inline QString CutAcross(const QWidget& widget, const QWidget& top) {
  for (const QWidget* outer = widget.parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
    const QRect placed(widget.mapTo(outer, QPoint(0, 0)), widget.size());
    if (placed.left() < 0 || placed.right() >= outer->width()) {
      return QStringLiteral("at %1 in %2 %3 %4 wide")
          .arg(RectText(placed), QLatin1String(outer->metaObject()->className()), outer->objectName())
          .arg(outer->width());
    }
    if (outer == &top) break;
  }
  return QString();
}

// The fields and labels shown now that do not show whole: text cut, cut off
// across, or under a neighbour.
inline QStringList CutFieldsAndLabels(const Esp32Ide& ide) {
  QStringList cut;
  for (QWidget* widget : ide.esp32->findChildren<QWidget*>()) {
    const bool field = qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
                       qobject_cast<QCheckBox*>(widget) != nullptr;
    const bool label = qobject_cast<QLabel*>(widget) != nullptr;
    if ((!field && !label) || !widget->isVisible()) continue;
    QStringList why;
    if (field) why << FieldTextCut(widget);
    why << CutAcross(*widget, *ide.window) << CoveredText(widget, ide.esp32);
    why.removeAll(QString());
    if (why.isEmpty()) continue;
    QString text = widget->objectName();
    if (auto* shown = qobject_cast<QLabel*>(widget)) text += QStringLiteral(" \"") + shown->text().left(30) + '"';
    if (auto* box = qobject_cast<QCheckBox*>(widget)) text += QStringLiteral(" \"") + box->text() + '"';
    cut << QStringLiteral("%1 %2 %3").arg(QLatin1String(widget->metaObject()->className()), text, why.join(", "));
  }
  return cut;
}

// The scroll areas of the page in front (the page's own and those within it).
inline std::vector<QScrollArea*> PageAreas(const TFormESP32& form) {
  std::vector<QScrollArea*> areas;
  QWidget* page = form.pages->currentWidget();
  if (auto* area = qobject_cast<QScrollArea*>(page)) areas.push_back(area);
  for (QScrollArea* area : page->findChildren<QScrollArea*>()) areas.push_back(area);
  return areas;
}

// Nothing of the page lies beside what its scroll areas show: it never
// scrolls sideways.
inline void ExpectNoSidewaysScrolling(const Esp32Ide& ide) {
  for (QScrollArea* area : PageAreas(*ide.esp32)) {
    if (!area->isVisible()) continue;
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
        << area->objectName().toStdString() << ": " << RectText(area->widget()->geometry()).toStdString()
        << " in a view of " << RectText(area->viewport()->rect()).toStdString() << ", the dock "
        << RectText(ide.dock->geometry()).toStdString();
    EXPECT_LE(area->widget()->width(), area->viewport()->width())
        << area->objectName().toStdString() << ": " << RectText(area->widget()->geometry()).toStdString()
        << " in a view of " << RectText(area->viewport()->rect()).toStdString();
  }
}

// On the page in front: every command button whole, nothing scrolling
// sideways, no label cut.
inline void ExpectShownWhole(const Esp32Ide& ide) {
  const QRect available = ide.window->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(ide.window->frameGeometry()))
      << "window " << RectText(ide.window->frameGeometry()).toStdString();
  const ButtonCount count = CountWholeButtons(ide);
  EXPECT_GT(count.expected, 0);
  EXPECT_EQ(count.whole, count.expected) << count.cut.join(QStringLiteral("; ")).toStdString();
  ExpectNoSidewaysScrolling(ide);
  const QStringList cut = CutLabels(*ide.esp32);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

// All of the above, and every field and label of the page in front, the
// device strip's and the page buttons whole.
inline void ExpectEverythingWhole(const Esp32Ide& ide) {
  ExpectShownWhole(ide);
  const QStringList cut = CutFieldsAndLabels(ide);
  EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut: " << cut.join(QStringLiteral("; ")).toStdString();
}

// Each page in front in turn, the Display page with each bus, checked by
// ExpectEverythingWhole.
inline void ExpectEveryPageWhole(Esp32Ide& ide, const QString& layout) {
  for (const auto& [page, name] : kEsp32Pages) {
    ide.showPage(page);
    SCOPED_TRACE(QStringLiteral("%1: the %2 page on %3").arg(layout, QLatin1String(name), ScreenText()).toStdString());
    ExpectEverythingWhole(ide);
  }
  ide.showPage(TFormESP32::DisplayPage);
  const QString bus = ide.esp32->Settings().displayBus.text();
  for (const char* other : kDisplayBuses) {
    SCOPED_TRACE(QStringLiteral("%1: the Display page with %2 on %3").arg(layout, QLatin1String(other), ScreenText()).toStdString());
    ide.esp32->Settings().displayBus.setText(QLatin1String(other));
    ide.esp32->ShowSettings();
    ide.settle();
    ExpectEverythingWhole(ide);
  }
  ide.esp32->Settings().displayBus.setText(bus);
  ide.esp32->ShowSettings();
  ide.settle();
}
