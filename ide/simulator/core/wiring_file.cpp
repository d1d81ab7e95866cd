#include "ide/simulator/core/wiring_file.h"

#include <QDir>
#include <QFileInfo>

#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/staged_write.h"
#include "ide/simulator/core/pin_model.h"

QString WiringFilePath(const QString& projectDir) {
  return QDir(projectDir).filePath(QStringLiteral("Config/zorv_sim.json"));
}

namespace {

WiringRead WiringOf(const OrderedJson& document) {
  WiringRead read;
  if (!document.is_object() || !document.contains("pins")) {
    read.outcome = WiringRead::Outcome::NoPins;
    return read;
  }
  read.outcome = WiringRead::Outcome::Read;
  const OrderedJson& pins = document["pins"];
  if (!pins.is_array()) return read;
  for (const OrderedJson& element : pins) {
    if (!element.is_object()) continue;
    WiringEntry entry;
    const auto gpio = element.find("gpio");
    if (gpio != element.end() && gpio->is_number_integer()) {
      const long long value = gpio->get<long long>();
      entry.gpio = value >= 0 && value <= kMaxGpio ? (int)value : -1;
    }
    if (entry.gpio < 0) continue;
    const auto name = element.find("connectedTo");
    entry.connectedTo = name != element.end() && name->is_string()
                            ? QString::fromStdString(name->get<std::string>())
                            : FreePinName();
    read.entries.push_back(entry);
  }
  return read;
}

}  // namespace

WiringRead ParseWiring(const QByteArray& text) {
  OrderedJson document;
  QString error;
  if (!ReadJsonBytes(text, document, &error)) {
    WiringRead read;
    read.outcome = WiringRead::Outcome::Unreadable;
    read.error = error;
    return read;
  }
  return WiringOf(document);
}

WiringRead ReadWiringFile(const QString& projectDir) {
  WiringRead read;
  if (projectDir.isEmpty()) return read;
  const QString path = WiringFilePath(projectDir);
  if (!PathTaken(path)) return read;
  OrderedJson document;
  if (ReadJsonFromFile(path, document, &read.error) != JsonFileStatus::Ok) {
    read.outcome = WiringRead::Outcome::Unreadable;
    return read;
  }
  return WiringOf(document);
}

QByteArray WiringJson(const std::vector<WiringEntry>& entries) {
  OrderedJson pins = OrderedJson::array();
  for (const WiringEntry& entry : entries) {
    OrderedJson element = OrderedJson::object();
    element["gpio"] = entry.gpio;
    element["connectedTo"] = entry.connectedTo.toStdString();
    pins.push_back(std::move(element));
  }
  OrderedJson document = OrderedJson::object();
  document["pins"] = std::move(pins);
  return QByteArray::fromStdString(document.dump(2, ' ', false, OrderedJson::error_handler_t::replace));
}

bool WriteWiringFile(const QString& projectDir, const std::vector<WiringEntry>& entries, QString* error) {
  return WriteProjectFileStaged(projectDir, WiringFilePath(projectDir), WiringJson(entries), error);
}
