/*
 * Normalises selection rectangles and places the cursor; placing it also collapses the selection
 * to that single cell.
 */
#include "ide/music/core/tracker/tracker_tab.h"

#include <utility>

TGridRect NormalizedRect(TGridRect rect) {
  if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
  if (rect.Top > rect.Bottom) std::swap(rect.Top, rect.Bottom);
  return rect;
}

void SetCursor(TTrackerTab& tab, int column, int gridRow) {
  tab.CursorCol = column;
  tab.CursorRow = gridRow;
  tab.Selection = {column, gridRow, column, gridRow};
}
