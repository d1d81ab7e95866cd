// ide_config.xml: the IDE-wide tool paths, the update setting and the code
// editor's font, addressed
// by paths such as /Settings/Paths/PathCompiler. Each value is an element
// named after the last part of its path with the value in its Value
// attribute, nested as the path says, under the document element CONFIG.
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <map>

#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/staged_write.h"

namespace {

using ConfigValues = std::map<QString, QString>;

ConfigValues ReadConfigValues(const QString& path) {
  QByteArray bytes;
  QString error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    throw ProjectError(QStringLiteral("Could not read %1: %2").arg(path, error));
  }
  ConfigValues values;
  QXmlStreamReader reader(bytes);
  QStringList elements;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      elements.append(reader.name().toString());
      // The document element is not part of a value's path.
      if (elements.size() > 1 && reader.attributes().hasAttribute(QLatin1String("Value"))) {
        values[QLatin1Char('/') + elements.mid(1).join(QLatin1Char('/'))] =
            reader.attributes().value(QLatin1String("Value")).toString();
      }
    } else if (reader.isEndElement()) {
      elements.removeLast();
    }
  }
  if (reader.hasError()) {
    throw ProjectError(QStringLiteral("Could not read %1: %2 (line %3)")
                           .arg(path, reader.errorString())
                           .arg(reader.lineNumber()));
  }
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
  const ConfigValues values = ReadConfigValues(path);
  ReadString(values, "/Settings/Paths/PathCompiler", PathCompiler);
  ReadString(values, "/Settings/Paths/PathVM", PathVM);
  ReadString(values, "/Settings/Paths/PathESP32VM", PathESP32VM);
  ReadString(values, "/Settings/Paths/PathPython", PathPython);
  ReadString(values, "/Settings/Paths/PathI2CAgent", PathI2CAgent);
  ReadBoolean(values, "/Settings/General/CheckForUpdates", CheckForUpdates);
  ReadString(values, "/Settings/General/UpdateServer", UpdateServer);
  QString fontName;
  ReadString(values, "/Settings/Editor/FontName", fontName);
  if (!fontName.trimmed().isEmpty()) EditorFontName = fontName;
  ReadInteger(values, "/Settings/Editor/FontSize", kMinEditorFontSize, kMaxEditorFontSize, EditorFontSize);
  configError_.clear();
}

void TProjectManager::SaveConfig() {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  writer.writeStartDocument();
  writer.writeStartElement(QStringLiteral("CONFIG"));
  writer.writeStartElement(QStringLiteral("Settings"));
  writer.writeStartElement(QStringLiteral("Paths"));
  for (auto [name, value] : {std::pair{"PathCompiler", &PathCompiler}, std::pair{"PathVM", &PathVM},
                             std::pair{"PathESP32VM", &PathESP32VM}, std::pair{"PathPython", &PathPython},
                             std::pair{"PathI2CAgent", &PathI2CAgent}}) {
    writer.writeEmptyElement(QLatin1String(name));
    writer.writeAttribute(QStringLiteral("Value"), *value);
  }
  writer.writeEndElement();
  writer.writeStartElement(QStringLiteral("General"));
  writer.writeEmptyElement(QStringLiteral("CheckForUpdates"));
  writer.writeAttribute(QStringLiteral("Value"), CheckForUpdates ? QStringLiteral("True") : QStringLiteral("False"));
  writer.writeEmptyElement(QStringLiteral("UpdateServer"));
  writer.writeAttribute(QStringLiteral("Value"), UpdateServer);
  writer.writeEndElement();
  writer.writeStartElement(QStringLiteral("Editor"));
  writer.writeEmptyElement(QStringLiteral("FontName"));
  writer.writeAttribute(QStringLiteral("Value"), EditorFontName);
  writer.writeEmptyElement(QStringLiteral("FontSize"));
  writer.writeAttribute(QStringLiteral("Value"), QString::number(EditorFontSize));
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  QString error;
  if (!WriteFileStaged(ConfigFilePath(), bytes, &error)) {
    throw ProjectError(QStringLiteral("Could not write %1: %2").arg(ConfigFilePath(), error));
  }
}
