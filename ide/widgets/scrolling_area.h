// Content that scrolls when its window is smaller than it, so that a panel
// with many controls never makes its dock (and the main window) larger than
// the screen: it fills the room it gets and asks for little of its own.
// The wheel scrolls it; a field inside takes the wheel only once it has
// focus (see wheel_guard.h).
#pragma once

#include <QScrollArea>

// Scrolls both ways, without a frame; fills the area when there is room.
QScrollArea* NewScrollingArea(QWidget* content, QWidget* parent = nullptr);
// A column that scrolls up and down only: as wide as its content and the
// scroll bar, as low as its window wants.
QScrollArea* NewScrollingColumn(QWidget* content, QWidget* parent = nullptr);
