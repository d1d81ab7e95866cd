/*
 * Builds the Display page in three groups: panel settings, a bus group whose title, captions and
 * visible controls follow the chosen bus, and a pin assignment group whose rows are rebuilt for
 * each bus. Bus and pin controls are kept in fields_, indexed by DisplayControl; pinCells_ uses
 * the same index and holds a cell only for pins. The constructor binds every control, hidden ones
 * included, to an Esp32Settings member, then applies the SPI layout as the starting state.
 * ApplyLayout can be called again whenever the bus changes: it shows or hides fields by the layout
 * and puts the pin cells back into rows in the layout's order.
 */
#include "ide/esp32/views/display_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/settings_binding.h"
#include "ide/esp32/views/signed_num_filter.h"
#include "ide/widgets/flow_layout.h"

namespace {

using Text = std::function<QString&(Esp32Settings&)>;
using Choice = std::function<ChoiceList&(Esp32Settings&)>;
using Flag = std::function<bool&(Esp32Settings&)>;

// The binder's accessor for a settings member: the lambda keeps the member pointer by value and
// returns that member of whatever settings object it is given.
Text textField(QString Esp32Settings::*field) {
  return [field](Esp32Settings& s) -> QString& { return s.*field; };
}
Choice choiceField(ChoiceList Esp32Settings::*field) {
  return [field](Esp32Settings& s) -> ChoiceList& { return s.*field; };
}
Flag flagField(bool Esp32Settings::*field) {
  return [field](Esp32Settings& s) -> bool& { return s.*field; };
}

// One DSI edit: its section, its caption and the hint given to both caption and edit.
struct DsiField {
  const char* section;
  const char* caption;
  const char* hint;
};
// The order matters: index i also picks DsiMembers()[i] for the edit's object name and dsiEdits[i]
// for its binding, so these twelve must stand in the same order as those.
constexpr DsiField kDsiFields[12] = {
    {"DSI link", "Lanes", "Number of MIPI-DSI data lanes"},
    {"DSI link", "Mbps", "Per-lane bitrate (Mbps)"},
    {"DSI link", "LDO mV", "MIPI D-PHY LDO voltage (mV)"},
    {"DSI link", "DPI MHz", "DPI pixel clock (MHz)"},
    {"Horizontal timing (px)", "HPW", "Horizontal sync pulse width (px)"},
    {"Horizontal timing (px)", "HBP", "Horizontal back porch (px)"},
    {"Horizontal timing (px)", "HFP", "Horizontal front porch (px)"},
    {"Vertical timing (lines)", "VPW", "Vertical sync pulse width (lines)"},
    {"Vertical timing (lines)", "VBP", "Vertical back porch (lines)"},
    {"Vertical timing (lines)", "VFP", "Vertical front porch (lines)"},
    {"Auxiliary LDO", "Channel", "Auxiliary panel LDO channel"},
    {"Auxiliary LDO", "mV", "Auxiliary panel LDO voltage (mV)"},
};
// Section s covers the fields from kDsiSectionStart[s] up to but not including kDsiSectionStart[s
// + 1]; e.g. section 1, horizontal timing, is fields 4 to 6 (HPW, HBP, HFP). The last entry, 12,
// ends the final section.
constexpr int kDsiSectionStart[5] = {0, 4, 7, 10, 12};
const char* const kDsiSectionNames[4] = {"DSI link", "Horizontal timing (px)", "Vertical timing (lines)",
                                         "Auxiliary LDO"};
// ApplyLayout matches a layout's pin group label against these texts, so a heading appears only
// when the label is spelled exactly as here.
const char* const kPinGroupNames[3] = {"Data bus", "Control", "Reset & Backlight"};

// Either part may be missing: the bus hint field has a control but no label.
void setShown(const Esp32DisplayPage::Field& field, bool shown) {
  if (field.label != nullptr) field.label->setVisible(shown);
  if (field.control != nullptr) field.control->setVisible(shown);
}

// A caption and its edit side by side, wrapping as one.
QWidget* newCell(QWidget* parent) {
  // No margins, so a cell is only as wide as its caption, the 4 px gap and its edit.
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  return cell;
}

// The captions as wide as the widest, so that cells of one width stand in
// columns.
void alignCaptions(const std::vector<QLabel*>& labels) {
  // Widened to the widest size hint, the captions end at one x, so edits of cells in different
  // rows line up when the rows wrap alike.
  int widest = 0;
  for (const QLabel* label : labels) widest = std::max(widest, label->sizeHint().width());
  for (QLabel* label : labels) label->setMinimumWidth(widest);
}

// A row of cells that wraps when the page is narrow.
FlowLayout* newCellRow() { return new FlowLayout(nullptr, 10, 4); }

// Removes the rows (their layouts), keeping the widgets.
void clearRows(QVBoxLayout* column) {
  // takeAt(0) returns null once the column is empty. For a nested row its own items are deleted,
  // then the row's item; deleting a layout item leaves its widget, which stays a child of the
  // group to be placed again.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) delete inner;
    }
    delete item;
  }
}

}  // namespace

// Makes the cell for one pin inside the pin group and records it under its control in both
// pinCells_ and fields_. The cell is not placed here; ApplyLayout puts it into a row.
Esp32DisplayPage::Field Esp32DisplayPage::addPin(DisplayControl control, const QString& name, const QString& caption,
                                                 const QString& hint) {
  QWidget* cell = newCell(pins_);
  Field field;
  field.label = NewLabel(caption, cell, hint);
  auto* edit = NewNumberEdit(name, cell, hint);
  field.control = edit;
  cell->layout()->addWidget(field.label);
  cell->layout()->addWidget(edit);
  pinCells_[static_cast<size_t>(control)] = cell;
  // The parallel bus pins, WR, RD and D0 to D7, are the ones not handed to the key filter; MISO to
  // BL and IO0 to IO3 are. The D range test relies on D0 to D7 being consecutive, as the
  // constructor's D0 + bit does.
  const bool i80 = control == DisplayControl::Wr || control == DisplayControl::Rd ||
                   (control >= DisplayControl::D0 && control <= DisplayControl::D7);
  if (!i80) keys_.watch(edit);
  fields_[static_cast<size_t>(control)] = field;
  return field;
}

Esp32DisplayPage::Esp32DisplayPage(SettingsBinder& binder, SignedNumKeyFilter& keys, const Handlers& handlers,
                                   QWidget* parent)
    : QWidget(parent), keys_(keys) {
  QVBoxLayout* column = NewPageColumn(this, QStringLiteral("display"), QStringLiteral("Display Configuration"));

  // Panel settings.
  QGroupBox* panel = NewGroup(QStringLiteral("Panel Settings"), this);
  panel->setObjectName(QStringLiteral("pnlDisplayPanel"));
  auto* panelGrid = new QGridLayout(panel);
  CbControllerModel = NewList(QStringLiteral("CbControllerModel"), panel);
  CbDisplayBus = NewList(QStringLiteral("CbDisplayBus"), panel);
  EdTFTWidth = NewNumberEdit(QStringLiteral("EdTFTWidth"), panel);
  EdTFTHeight = NewNumberEdit(QStringLiteral("EdTFTHeight"), panel);
  auto* offsetX = NewNumberEdit(QStringLiteral("EdTFTOffsetX"), panel);
  auto* offsetY = NewNumberEdit(QStringLiteral("EdTFTOffsetY"), panel);
  // Offset, rotation and invert are kept only as locals: they are bound below and never shown or
  // hidden by a layout.
  auto* rotation = NewList(QStringLiteral("CbControllerOffsetRotation"), panel);
  auto* invert = new QCheckBox(panel);
  invert->setObjectName(QStringLiteral("cbInvert"));
  AddRow(panelGrid, 0, QStringLiteral("Controller: "), CbControllerModel);
  AddRow(panelGrid, 1, QStringLiteral("Bus:"), CbDisplayBus);
  AddRow(panelGrid, 2, QStringLiteral("Width: "), EdTFTWidth);
  AddRow(panelGrid, 3, QStringLiteral("Height: "), EdTFTHeight);
  AddRow(panelGrid, 4, QStringLiteral("Offset x:"), offsetX);
  AddRow(panelGrid, 5, QStringLiteral("Offset y:"), offsetY);
  AddRow(panelGrid, 6, QStringLiteral("Offset Rotation:"), rotation);
  AddRow(panelGrid, 7, QStringLiteral("Invert Color: "), invert);
  column->addWidget(panel);

  // Bus settings.
  QGroupBox* bus = NewGroup(QString(), this);
  bus->setObjectName(QStringLiteral("pnlSPI"));
  auto* busGrid = new QGridLayout(bus);
  busTitle = NewLabel(QStringLiteral("SPI Configuration"), bus);
  busTitle->setObjectName(QStringLiteral("lblBusTitle"));
  QFont titleFont = busTitle->font();
  titleFont.setBold(true);
  busTitle->setFont(titleFont);
  busGrid->addWidget(busTitle, 0, 0, 1, 4);
  // One bus row: the blocking option is a check box, every other control here a list; its caption
  // stands in the given column and the control one column right. The pair is stored so ApplyLayout
  // can recaption and show or hide it.
  auto busRow = [&](DisplayControl control, int row, int column, const QString& name, const QString& caption) {
    QWidget* widget = nullptr;
    if (control == DisplayControl::SpiBlocking) {
      auto* box = new QCheckBox(bus);
      box->setObjectName(name);
      widget = box;
    } else {
      widget = NewList(name, bus);
    }
    QLabel* label = NewLabel(caption, bus);
    busGrid->addWidget(label, row, column);
    busGrid->addWidget(widget, row, column + 1);
    fields_[static_cast<size_t>(control)] = Field{label, widget};
  };
  busRow(DisplayControl::SpiHost, 1, 0, QStringLiteral("CbSPIHost"), QStringLiteral("Host SPI:"));
  busRow(DisplayControl::SpiMode, 2, 0, QStringLiteral("CbSPIMode"), QStringLiteral("SPI Mode:"));
  busRow(DisplayControl::FrequencyWrite, 3, 0, QStringLiteral("CbFrequencyWrite"), QStringLiteral("Frequency Write:"));
  busRow(DisplayControl::FrequencyRead, 4, 0, QStringLiteral("CbFrequencyRead"), QStringLiteral("Frequency Read:"));
  busRow(DisplayControl::DmaChannel, 5, 0, QStringLiteral("CbDMAChannel"), QStringLiteral("DMA Channel:"));
  busRow(DisplayControl::SpiBlocking, 6, 0, QStringLiteral("CheckBox1"), QStringLiteral("Enable SPI blocking:"));
  const char* const memoryNames[2] = {"EdTFTMemWidth", "EdTFTMemHeight"};
  const char* const memoryCaptions[2] = {"Mem W:", "Mem H:"};
  // The two memory size edits take columns 2 and 3 of rows 5 and 6, beside the DMA and blocking
  // rows, and are shown or hidden together as MemorySize.
  for (int i = 0; i < 2; ++i) {
    memorySize[i].label = NewLabel(QLatin1String(memoryCaptions[i]), bus);
    memorySize[i].control = NewNumberEdit(QLatin1String(memoryNames[i]), bus);
    keys.watch(static_cast<QLineEdit*>(memorySize[i].control));
    busGrid->addWidget(memorySize[i].label, 5 + i, 2);
    busGrid->addWidget(memorySize[i].control, 5 + i, 3);
  }
  // The bus hint spans all four columns and has no caption.
  auto* hint = new QLabel(QLatin1String(kBusHintText), bus);
  hint->setObjectName(QStringLiteral("lblBusHint"));
  hint->setWordWrap(true);
  busGrid->addWidget(hint, 7, 0, 1, 4);
  fields_[static_cast<size_t>(DisplayControl::BusHint)] = Field{nullptr, hint};

  // All four DSI sections share this box, so ApplyLayout can hide the whole block through the
  // first section label's parent.
  auto* dsiBox = new QWidget(bus);
  auto* dsiColumn = new QVBoxLayout(dsiBox);
  dsiColumn->setContentsMargins(0, 0, 0, 0);
  std::vector<QLabel*> dsiCaptions;
  for (int section = 0; section < 4; ++section) {
    dsiSections[section] = NewLabel(QLatin1String(kDsiSectionNames[section]), dsiBox);
    dsiColumn->addWidget(dsiSections[section]);
    FlowLayout* cells = newCellRow();
    // E.g. section 3, the auxiliary LDO, runs i = 10 and 11: Channel and mV.
    for (int i = kDsiSectionStart[section]; i < kDsiSectionStart[section + 1]; ++i) {
      const QString hintText = QLatin1String(kDsiFields[i].hint);
      QWidget* cell = newCell(dsiBox);
      dsiFields[i].label = NewLabel(QLatin1String(kDsiFields[i].caption), cell, hintText);
      // The object name is "EdDsi" followed by the matching DsiMembers key.
      auto* edit = NewNumberEdit(QStringLiteral("EdDsi%1").arg(QLatin1String(DsiMembers()[i].key)), cell, hintText);
      dsiFields[i].control = edit;
      keys.watch(edit);
      cell->layout()->addWidget(dsiFields[i].label);
      cell->layout()->addWidget(edit);
      cells->addWidget(cell);
      dsiCaptions.push_back(dsiFields[i].label);
    }
    dsiColumn->addLayout(cells);
  }
  // Aligned across all four sections, so every DSI caption has one width.
  alignCaptions(dsiCaptions);
  busGrid->addWidget(dsiBox, 8, 0, 1, 4);

  // Never shown: they carry values through configurations.
  const char* const hiddenEdits[2] = {"EdTFTDummyReadPixel", "EdTFTDummyReadBits"};
  // The dummy read edits fill neverShown[0] and [1]; [2] and [3] are the hidden TE and PEN pins
  // made below, and [4] to [8] the five check boxes.
  for (int i = 0; i < 2; ++i) {
    auto* edit = NewNumberEdit(QLatin1String(hiddenEdits[i]), bus);
    busGrid->addWidget(edit, 9, i);
    neverShown[i] = edit;
  }
  const std::pair<const char*, const char*> boxes[5] = {{"cbTFT3Wire", "3-wire"},
                                                        {"cbTFTRGBOrder", "RGB order"},
                                                        {"cbTFTReadable", "Readable"},
                                                        {"cbTFTBusShared", "Shared"},
                                                        {"cbTFT16Bit", "16-bit"}};
  for (int i = 0; i < 5; ++i) {
    auto* box = new QCheckBox(QLatin1String(boxes[i].second), bus);
    box->setObjectName(QLatin1String(boxes[i].first));
    // These boxes are hidden with the rest of neverShown and only carry their flags.
    busGrid->addWidget(box, 10, i % 4);
    neverShown[4 + i] = box;
  }
  column->addWidget(bus);

  // Pin assignment.
  pins_ = NewGroup(QStringLiteral("Pin Assignment"), this);
  pins_->setObjectName(QStringLiteral("pnlPins"));
  // The column whose rows ApplyLayout clears and rebuilds.
  pinRows_ = new QVBoxLayout(pins_);
  // Made here but not placed: ApplyLayout adds a heading only when a layout's pin group names it.
  for (int i = 0; i < 3; ++i) {
    pinGroupLabels[i] = NewLabel(QLatin1String(kPinGroupNames[i]), pins_);
    QFont font = pinGroupLabels[i]->font();
    font.setBold(true);
    pinGroupLabels[i]->setFont(font);
  }
  addPin(DisplayControl::Miso, QStringLiteral("EdTFTMISO"), QStringLiteral("MISO : "),
         QStringLiteral("MISO - Master In / Slave Out"));
  addPin(DisplayControl::Mosi, QStringLiteral("EdTFTMOSI"), QStringLiteral("MOSI :"),
         QStringLiteral("MOSI - Master Out / Slave In"));
  addPin(DisplayControl::Sclk, QStringLiteral("edTFTSCLK"), QStringLiteral("SCLK :"), QStringLiteral("SCLK - Serial Clock"));
  addPin(DisplayControl::Cs, QStringLiteral("EdTFTCS"), QStringLiteral("CS :"), QStringLiteral("CS - Chip Select"));
  addPin(DisplayControl::Dc, QStringLiteral("EdTFTDC"), QStringLiteral("DC :"),
         QStringLiteral("DC - Data / Command select"));
  addPin(DisplayControl::Rst, QStringLiteral("edTFTRst"), QStringLiteral("RST :"), QStringLiteral("RST - Reset"));
  addPin(DisplayControl::Bl, QStringLiteral("edTFTBl"), QStringLiteral("BL :"), QStringLiteral("BL - Backlight"));
  addPin(DisplayControl::Wr, QStringLiteral("EdTFTWR"), QStringLiteral("WR :"), QStringLiteral("WR - Write strobe"));
  addPin(DisplayControl::Rd, QStringLiteral("EdTFTRD"), QStringLiteral("RD :"), QStringLiteral("RD - Read strobe"));
  // D0 to D7, in bit order.
  for (int bit = 0; bit < 8; ++bit) {
    addPin(static_cast<DisplayControl>(static_cast<int>(DisplayControl::D0) + bit), QStringLiteral("EdTFTD%1").arg(bit),
           QStringLiteral("D%1 :").arg(bit), QStringLiteral("D%1 - Parallel data bus bit %1").arg(bit));
  }
  for (int line = 0; line < 4; ++line) {
    addPin(static_cast<DisplayControl>(static_cast<int>(DisplayControl::Io0) + line),
           QStringLiteral("EdTFTIO%1").arg(line), QStringLiteral("IO%1 :").arg(line),
           QStringLiteral("IO%1 - QSPI data line %1").arg(line));
  }
  // Only indexes with a cell, that is the pins, so the bus row captions are not widened with them.
  std::vector<QLabel*> pinCaptions;
  for (size_t i = 0; i < pinCells_.size(); ++i) {
    if (pinCells_[i] != nullptr) pinCaptions.push_back(fields_[i].label);
  }
  alignCaptions(pinCaptions);
  const char* const hiddenPins[2] = {"EdTFTTE", "EdTFTPEN"};
  for (int i = 0; i < 2; ++i) {
    // Parented to the pin group but never put into a layout.
    neverShown[2 + i] = NewNumberEdit(QLatin1String(hiddenPins[i]), pins_);
    neverShown[2 + i]->hide();
  }
  column->addWidget(pins_);
  column->addStretch(1);
  for (QWidget* widget : neverShown) widget->hide();

  // Bindings.
  binder.choice(CbControllerModel, choiceField(&Esp32Settings::controller), handlers.controllerChanged);
  binder.choice(CbDisplayBus, choiceField(&Esp32Settings::displayBus), handlers.busChanged);
  binder.edit(EdTFTWidth, textField(&Esp32Settings::width), handlers.dsiEdited);
  binder.edit(EdTFTHeight, textField(&Esp32Settings::height), handlers.dsiEdited);
  binder.edit(offsetX, textField(&Esp32Settings::offsetX));
  binder.edit(offsetY, textField(&Esp32Settings::offsetY));
  binder.choice(rotation, choiceField(&Esp32Settings::rotation));
  binder.check(invert, flagField(&Esp32Settings::invert));
  // Casts the stored controls back to their types; busRow made every bus control a list except
  // SpiBlocking, which is a check box.
  auto list = [this](DisplayControl control) { return static_cast<QComboBox*>(field(control).control); };
  auto edit = [this](DisplayControl control) { return static_cast<QLineEdit*>(field(control).control); };
  binder.choice(list(DisplayControl::SpiHost), choiceField(&Esp32Settings::spiHost));
  binder.choice(list(DisplayControl::SpiMode), choiceField(&Esp32Settings::spiMode));
  binder.choice(list(DisplayControl::FrequencyWrite), choiceField(&Esp32Settings::frequencyWrite));
  binder.choice(list(DisplayControl::FrequencyRead), choiceField(&Esp32Settings::frequencyRead));
  binder.choice(list(DisplayControl::DmaChannel), choiceField(&Esp32Settings::dmaChannel));
  binder.check(static_cast<QCheckBox*>(field(DisplayControl::SpiBlocking).control), flagField(&Esp32Settings::useLock));
  binder.edit(static_cast<QLineEdit*>(memorySize[0].control), textField(&Esp32Settings::memoryWidth));
  binder.edit(static_cast<QLineEdit*>(memorySize[1].control), textField(&Esp32Settings::memoryHeight));
  binder.edit(static_cast<QLineEdit*>(neverShown[0]), textField(&Esp32Settings::dummyReadPixel));
  binder.edit(static_cast<QLineEdit*>(neverShown[1]), textField(&Esp32Settings::dummyReadBits));
  binder.edit(static_cast<QLineEdit*>(neverShown[2]), textField(&Esp32Settings::pinTe));
  binder.edit(static_cast<QLineEdit*>(neverShown[3]), textField(&Esp32Settings::pinPen));
  // Same order as the boxes above: 3-wire, RGB order, readable, shared, 16-bit.
  bool Esp32Settings::*const flags[5] = {&Esp32Settings::spi3Wire, &Esp32Settings::rgbOrder, &Esp32Settings::readable,
                                         &Esp32Settings::busShared, &Esp32Settings::dlen16Bit};
  for (int i = 0; i < 5; ++i) binder.check(static_cast<QCheckBox*>(neverShown[4 + i]), flagField(flags[i]));
  const std::pair<DisplayControl, QString Esp32Settings::*> pins[] = {
      {DisplayControl::Miso, &Esp32Settings::pinMiso}, {DisplayControl::Mosi, &Esp32Settings::pinMosi},
      {DisplayControl::Sclk, &Esp32Settings::pinSclk}, {DisplayControl::Cs, &Esp32Settings::pinCs},
      {DisplayControl::Dc, &Esp32Settings::pinDc},     {DisplayControl::Rst, &Esp32Settings::pinRst},
      {DisplayControl::Bl, &Esp32Settings::pinBl},     {DisplayControl::Wr, &Esp32Settings::pinWr},
      {DisplayControl::Rd, &Esp32Settings::pinRd}};
  for (const auto& [control, member] : pins) binder.edit(edit(control), textField(member));
  // Data pin D<bit> edits pinData[bit], e.g. D3 edits pinData[3].
  for (int bit = 0; bit < 8; ++bit) {
    binder.edit(edit(static_cast<DisplayControl>(static_cast<int>(DisplayControl::D0) + bit)),
                [bit](Esp32Settings& s) -> QString& { return s.pinData[static_cast<size_t>(bit)]; });
  }
  // Pin IO<line> edits pinQspi[line].
  for (int line = 0; line < 4; ++line) {
    binder.edit(edit(static_cast<DisplayControl>(static_cast<int>(DisplayControl::Io0) + line)),
                [line](Esp32Settings& s) -> QString& { return s.pinQspi[static_cast<size_t>(line)]; });
  }
  // DSI edit i edits dsiEdits[i], the same index as kDsiFields.
  for (int i = 0; i < 12; ++i) {
    binder.edit(static_cast<QLineEdit*>(dsiFields[i].control),
                [i](Esp32Settings& s) -> QString& { return s.dsiEdits[static_cast<size_t>(i)]; }, handlers.dsiEdited);
  }
  // Until the bus is chosen the page shows the SPI layout.
  ApplyLayout(BusLayoutFor(QStringLiteral("spi")));
}

// A caption given as empty keeps the caption already there, so a layout need name only the
// captions that differ for its bus.
void Esp32DisplayPage::ApplyLayout(const BusLayout& layout) {
  busTitle->setText(layout.groupTitle);
  auto caption = [this](DisplayControl control, const QString& text) {
    if (!text.isEmpty()) field(control).label->setText(text);
  };
  caption(DisplayControl::FrequencyWrite, layout.frequencyWriteCaption);
  caption(DisplayControl::DmaChannel, layout.dmaCaption);
  caption(DisplayControl::SpiBlocking, layout.spiBlockingCaption);

  for (size_t i = 0; i < fields_.size(); ++i) {
    const auto control = static_cast<DisplayControl>(i);
    // These three stand for groups of widgets, not one field, and are handled after the loop.
    if (control == DisplayControl::MemorySize || control == DisplayControl::DsiFields ||
        control == DisplayControl::PinGroupLabels) {
      continue;
    }
    setShown(fields_[i], layout.shows(control));
    // The pin's cell is shown or hidden with its caption and edit.
    if (pinCells_[i] != nullptr) pinCells_[i]->setVisible(layout.shows(control));
  }
  for (const Field& memory : memorySize) setShown(memory, layout.shows(DisplayControl::MemorySize));
  const bool dsi = layout.shows(DisplayControl::DsiFields);
  for (QLabel* section : dsiSections) section->setVisible(dsi);
  for (const Field& dsiField : dsiFields) setShown(dsiField, dsi);
  // The parent is the box holding all four sections.
  dsiSections[0]->parentWidget()->setVisible(dsi);
  // All headings start hidden; only those named by the layout's groups are shown again below.
  for (QLabel* label : pinGroupLabels) label->setVisible(false);
  for (QWidget* widget : neverShown) widget->setVisible(false);

  // Emptied before being filled again, so cells and headings from the previous layout do not
  // remain in old rows.
  clearRows(pinRows_);
  for (const BusLayout::PinGroup& group : layout.pinGroups) {
    if (!group.label.isEmpty()) {
      for (QLabel* label : pinGroupLabels) {
        if (label->text() != group.label) continue;
        // The heading is added to the column even when the layout hides headings; it then stays
        // hidden.
        label->setVisible(layout.shows(DisplayControl::PinGroupLabels));
        pinRows_->addWidget(label);
      }
    }
    // Each listed row becomes its own wrapping row of cells, in the layout's order.
    for (const std::vector<DisplayControl>& rowControls : group.rows) {
      FlowLayout* row = newCellRow();
      for (DisplayControl control : rowControls) row->addWidget(pinCells_[static_cast<size_t>(control)]);
      pinRows_->addLayout(row);
    }
  }
}
