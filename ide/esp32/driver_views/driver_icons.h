// The driver library's pictures, drawn in code: a rounded tile in the
// category's colour with its short name. Index as the library window's
// picture lists number them (0 all drivers, 1 PMU, 2 RTC, 3 sensors,
// 4 display, 5 radio, 6 miscellaneous, 7 other, 8 and 11 audio).
#pragma once

#include <QIcon>

QIcon DriverCategoryIcon(int imageIndex, int size);
