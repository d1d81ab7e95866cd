// ide_config.xml: the IDE-wide tool paths, the update setting and the code
// editor's font, addressed
// by paths such as /Settings/Paths/PathCompiler. Each value is an element
// named after the last part of its path with the value in its Value
// attribute, nested as the path says, under the document element CONFIG.
//
// Another IDE may write the file while this one runs. SaveConfig writes the
// settings changed here since the file was last read or written here and
// takes the file's value for every other one (this model then holds it); a
// file that changed and no longer reads is written over on the user's Yes
// only.
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>
#include <iterator>
#include <map>
#include <optional>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

using ConfigValues = std::map<QString, QString>;

// The file's settings in its order: /Settings/<group>/<name>.
struct Setting {
  const char* group;
  const char* name;
};

constexpr Setting kSettings[] = {
    {"Paths", "PathCompiler"},     {"Paths", "PathVM"},         {"Paths", "PathESP32VM"},
    {"Paths", "PathPython"},       {"Paths", "PathI2CAgent"},   {"General", "CheckForUpdates"},
    {"General", "UpdateServer"},   {"Editor", "FontName"},      {"Editor", "FontSize"},
};

QString PathOf(const Setting& setting) {
  return QStringLiteral("/Settings/%1/%2").arg(QLatin1String(setting.group), QLatin1String(setting.name));
}

// The values of the file's text; false with the reason when it is not XML.
bool ParseConfigValues(const QByteArray& bytes, ConfigValues* values, QString* error) {
  QXmlStreamReader reader(bytes);
  QStringList elements;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      elements.append(reader.name().toString());
      // The document element is not part of a value's path.
      if (elements.size() > 1 && reader.attributes().hasAttribute(QLatin1String("Value"))) {
        (*values)[QLatin1Char('/') + elements.mid(1).join(QLatin1Char('/'))] =
            reader.attributes().value(QLatin1String("Value")).toString();
      }
    } else if (reader.isEndElement()) {
      elements.removeLast();
    }
  }
  if (!reader.hasError()) return true;
  *error = QStringLiteral("%1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber());
  return false;
}

// The file's values now; nothing when it cannot be read or is not XML.
std::optional<ConfigValues> ConfigValuesAt(const QString& path) {
  QByteArray bytes;
  ConfigValues values;
  QString error;
  if (!ReadWholeFile(path, &bytes, &error) || !ParseConfigValues(bytes, &values, &error)) return std::nullopt;
  return values;
}

void ReadString(const ConfigValues& values, const char* key, QString& field) {
  auto found = values.find(QLatin1String(key));
  if (found != values.end()) field = found->second;
}

void ReadBoolean(const ConfigValues& values, const char* key, bool& field) {
  auto found = values.find(QLatin1String(key));
  if (found == values.end()) return;
  const QString text = found->second.trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")) field = true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")) field = false;
}

void ReadInteger(const ConfigValues& values, const char* key, int32_t minimum, int32_t maximum, int32_t& field) {
  auto found = values.find(QLatin1String(key));
  if (found == values.end()) return;
  bool isNumber = false;
  const int value = found->second.trimmed().toInt(&isNumber);
  if (isNumber && value >= minimum && value <= maximum) field = value;
}

// The values that are there over the model's fields; one that does not read
// keeps the field.
void ApplyConfigValues(const ConfigValues& values, TProjectManager& model) {
  ReadString(values, "/Settings/Paths/PathCompiler", model.PathCompiler);
  ReadString(values, "/Settings/Paths/PathVM", model.PathVM);
  ReadString(values, "/Settings/Paths/PathESP32VM", model.PathESP32VM);
  ReadString(values, "/Settings/Paths/PathPython", model.PathPython);
  ReadString(values, "/Settings/Paths/PathI2CAgent", model.PathI2CAgent);
  ReadBoolean(values, "/Settings/General/CheckForUpdates", model.CheckForUpdates);
  ReadString(values, "/Settings/General/UpdateServer", model.UpdateServer);
  QString fontName;
  ReadString(values, "/Settings/Editor/FontName", fontName);
  if (!fontName.trimmed().isEmpty()) model.EditorFontName = fontName;
  ReadInteger(values, "/Settings/Editor/FontSize", TProjectManager::kMinEditorFontSize,
              TProjectManager::kMaxEditorFontSize, model.EditorFontSize);
}

// The model's fields as the file writes them, in kSettings' order.
ConfigValues ConfigValuesOf(const TProjectManager& model) {
  const QString texts[] = {model.PathCompiler,
                           model.PathVM,
                           model.PathESP32VM,
                           model.PathPython,
                           model.PathI2CAgent,
                           model.CheckForUpdates ? QStringLiteral("True") : QStringLiteral("False"),
                           model.UpdateServer,
                           model.EditorFontName,
                           QString::number(model.EditorFontSize)};
  static_assert(std::size(texts) == std::size(kSettings));
  ConfigValues values;
  for (size_t i = 0; i < std::size(kSettings); ++i) values[PathOf(kSettings[i])] = texts[i];
  return values;
}

QByteArray ConfigXml(const ConfigValues& values) {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  writer.writeStartDocument();
  writer.writeStartElement(QStringLiteral("CONFIG"));
  writer.writeStartElement(QStringLiteral("Settings"));
  const char* group = nullptr;
  for (const Setting& setting : kSettings) {
    if (group == nullptr || std::strcmp(group, setting.group) != 0) {
      if (group != nullptr) writer.writeEndElement();
      group = setting.group;
      writer.writeStartElement(QLatin1String(group));
    }
    writer.writeEmptyElement(QLatin1String(setting.name));
    writer.writeAttribute(QStringLiteral("Value"), values.at(PathOf(setting)));
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  return bytes;
}

}  // namespace

QString TProjectManager::ConfigFilePath() const {
  QString folder = configFolder_;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("ide_config.xml");
}

void TProjectManager::LoadConfig() {
  const QString path = ConfigFilePath();
  if (!QFileInfo::exists(path)) {
    SaveConfig();
    return;
  }
  // A file that does not read is recorded too: a save writes over it as it
  // is, and asks when it changed since.
  configValues_ = ConfigValuesOf(*this);
  QByteArray bytes;
  QString error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    configVersion_ = TFileVersion::Unreadable();
    throw ProjectError(QStringLiteral("Could not read %1: %2").arg(path, error));
  }
  configVersion_ = TFileVersion::Of(bytes);
  ConfigValues values;
  if (!ParseConfigValues(bytes, &values, &error)) {
    throw ProjectError(QStringLiteral("Could not read %1: %2").arg(path, error));
  }
  ApplyConfigValues(values, *this);
  configValues_ = ConfigValuesOf(*this);
  configError_.clear();
}

void TProjectManager::SaveConfig() {
  const QString path = ConfigFilePath();
  if (configVersion_.ChangedAt(path)) {
    // Changed since it was read or written here (another IDE's settings
    // window): a setting changed here is written, every other one keeps the
    // file's value. A file that does not read is written over on Yes only.
    if (const std::optional<ConfigValues> now = ConfigValuesAt(path)) {
      ConfigValues merged = ConfigValuesOf(*this);
      for (auto& [key, value] : merged) {
        const auto read = configValues_.find(key);
        const auto theirs = now->find(key);
        if (read != configValues_.end() && read->second == value && theirs != now->end()) value = theirs->second;
      }
      ApplyConfigValues(merged, *this);
    } else if (!GetPrompter().confirm(QStringLiteral("Settings"),
                                      OverwriteChangedFileQuestion(QStringLiteral("Settings file"), path))) {
      LogOutput(KeptChangedFileLine(path, QStringLiteral("the IDE settings changed here are not saved; Apply config in "
                                                         "the Settings window writes them over it")),
                LogColors::Yellow, true);
      return;
    }
  }
  const ConfigValues values = ConfigValuesOf(*this);
  const QByteArray bytes = ConfigXml(values);
  QString error;
  if (!WriteFileStaged(path, bytes, &error)) {
    throw ProjectError(QStringLiteral("Could not write %1: %2").arg(path, error));
  }
  configVersion_ = TFileVersion::Of(bytes);
  configValues_ = values;
}
