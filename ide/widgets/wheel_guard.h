// The wheel over a page that scrolls scrolls the page. A list, a number
// field or a slider (not a scroll bar) inside it takes the wheel only while
// it has keyboard focus, after the user clicked into it or tabbed to it; so
// scrolling past a field never changes a setting.
#pragma once

class QAbstractScrollArea;

// Guards the fields below the area's viewport, those there now and those
// added later, for as long as the area lives. A wheel turned over a field
// without focus scrolls the nearest scroll area around the field in its
// window, and the wheel no longer gives such a field focus. Fields of another
// window placed below the area (a dialog) are left as they are.
void GuardWheelInScrollArea(QAbstractScrollArea* area);
