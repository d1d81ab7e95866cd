/*
 * Paints the pin list by drawing every cell itself from the model's row, not from the model's
 * display data. Each cell gets the dark background (lighter when selected) and a bottom line. The
 * GPIO and connected-to columns get a rounded pill, the direction column a coloured dot, and the
 * status column a level dot for digital pins or a level bar for the others.
 */
#include "ide/simulator/views/pin_list_delegate.h"

#include <QPainter>

#include "ide/simulator/core/device_kinds.h"
#include "ide/simulator/core/pin_list_model.h"

namespace {

constexpr QColor kBackground(0x21, 0x1E, 0x28);
constexpr QColor kBottomLine(0x3A, 0x2D, 0x2D);
constexpr QColor kText(0xE0, 0xD0, 0xD0);

void Pill(QPainter* painter, const QRect& cell, const QColor& fill, const QColor& outline, const QColor& textColor,
          const QString& text) {
  // The pill keeps 6 px clear at the sides and 8 px above and below, e.g. 34 px high in a 50 px
  // row. A cell too small for that draws no pill.
  const QRect pill = cell.adjusted(6, 8, -6, -8);
  if (pill.width() <= 0 || pill.height() <= 0) return;
  const qreal radius = pill.height() / 4.0;  // a corner ellipse of half the height
  painter->setPen(outline);
  painter->setBrush(fill);
  painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter->setPen(textColor);
  // The text starts 12 px inside the pill, clear of its rounded left end.
  painter->drawText(pill.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void Circle(QPainter* painter, const QPoint& centre, int radius, const QColor& fill) {
  painter->setPen(Qt::black);
  painter->setBrush(fill);
  painter->drawEllipse(centre, radius, radius);
}

}  // namespace

TPinListDelegate::TPinListDelegate(const PinListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// Every row is kRowHeight high, which the list's uniform row heights rely on.
QSize TPinListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

void TPinListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TPinRow* row = model_->RowAt(index.row());
  // A row the model does not have is left unpainted.
  if (row == nullptr) return;
  const QRect cell = option.rect;
  // The painter is shared by every cell, so its pen, brush and hints are saved here and restored
  // at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(cell, (option.state & QStyle::State_Selected) ? kBackground.lighter(140) : kBackground);
  const QString text = PinColumnText(*row, index.column());
  switch (index.column()) {
    case kColumnGpio: {
      const QColor colour = PinColor(row->direction, row->type, row->channel);
      Pill(painter, cell, ScaleColor(colour, 0.2), colour, colour, text);
      break;
    }
    case kColumnConnectedTo:
      // Case-insensitive, so the free-pin name matches however it is written in the wiring file,
      // and is drawn in the muted pill.
      if (row->connectedTo.compare(FreePinName(), Qt::CaseInsensitive) == 0) {
        Pill(painter, cell, QColor(0x33, 0x22, 0x22), QColor(0x50, 0x3A, 0x3A), QColor(0xBE, 0xA8, 0xA8), text);
      } else {
        Pill(painter, cell, ScaleColor(row->colour, 0.2), row->colour, row->colour, text);
      }
      break;
    default: {
      painter->setPen(kText);
      painter->drawText(cell.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
      const int middle = cell.top() + cell.height() / 2;
      if (index.column() == kColumnDirection) {
        Circle(painter, QPoint(cell.left() + 14, middle), 5,
               row->direction == kPinDirectionOutput ? QColor(0xFF, 0xA0, 0x28) : QColor(0x50, 0xA0, 0xFF));
      } else if (index.column() == kColumnStatus) {
        if (row->type == kPinTypeDigital) {
          Circle(painter, QPoint(cell.left() + 14, middle), 6, row->status ? QColor(0, 0xFF, 0) : QColor(0x80, 0x80, 0x80));
        } else {
          // The bar starts 70 px into the cell, after the dot and text, and ends 12 px before its
          // right edge, e.g. 118 px long in a 200 px cell. A narrower cell draws no bar.
          const QRect track(cell.left() + 70, middle - 4, cell.width() - 70 - 12, 8);
          if (track.width() > 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0x33, 0x22, 0x22));
            painter->drawRoundedRect(track, 3, 3);
            const int width = LevelBarWidth(*row, track.width());
            if (width > 0) {
              painter->setBrush(QColor(0x00, 0xFF, 0xFF));
              painter->drawRoundedRect(QRect(track.left(), track.top(), width, track.height()), 3, 3);
            }
          }
        }
      }
      break;
    }
  }
  painter->setPen(kBottomLine);
  painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  painter->restore();
}
