/*
 * Reads and writes the saved dock layout as XML: a root element holding a Docks list of named Dock
 * elements, plus base64 text in State and Geometry. Reading loads the file through ReadWholeFile
 * and parses it into a local LayoutFile, which is copied to the caller only when the whole
 * document parsed without error. A failed read therefore leaves the caller's layout untouched.
 * Writing builds the whole document in memory and then hands it to WriteFileStaged.
 */
#include "ide/shell/core/settings/layout_file.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "ide/shell/core/staged_write.h"

namespace {

const QString kRoot = QStringLiteral("ZorvLayout");

}  // namespace

bool ReadLayoutFile(const QString& path, LayoutFile* layout, QString* error) {
  QByteArray data;
  if (!ReadWholeFile(path, &data, error)) return false;
  QXmlStreamReader xml(data);
  LayoutFile result;
  // The first start element must be the root; any other first element ends the read with "not a
  // layout file".
  bool sawRoot = xml.readNextStartElement() && xml.name() == kRoot;
  if (sawRoot) {
    while (xml.readNextStartElement()) {
      if (xml.name() == QStringLiteral("Docks")) {
        while (xml.readNextStartElement()) {
          QString name = xml.attributes().value(QStringLiteral("name")).toString();
          // Dock elements without a name and repeated names are dropped, so names A, B, A read as
          // A, B; other children of Docks are skipped without effect.
          if (xml.name() == QStringLiteral("Dock") && !name.isEmpty() && !result.docks.contains(name)) {
            result.docks << name;
          }
          xml.skipCurrentElement();
        }
      } else if (xml.name() == QStringLiteral("State")) {
        result.state = QByteArray::fromBase64(xml.readElementText().toLatin1());
      } else if (xml.name() == QStringLiteral("Geometry")) {
        result.geometry = QByteArray::fromBase64(xml.readElementText().toLatin1());
      } else {
        // Unknown elements are skipped with their contents, so the loop resumes at the next
        // sibling instead of failing.
        xml.skipCurrentElement();
      }
    }
  }
  if (xml.hasError() || !sawRoot) {
    if (error != nullptr) *error = xml.hasError() ? xml.errorString() : QStringLiteral("not a layout file");
    return false;
  }
  *layout = result;
  return true;
}

bool WriteLayoutFile(const QString& path, const LayoutFile& layout, QString* error) {
  QByteArray data;
  {
  QXmlStreamWriter xml(&data);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(kRoot);
  // The version attribute is written but ReadLayoutFile does not look at it.
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  xml.writeStartElement(QStringLiteral("Docks"));
  for (const QString& name : layout.docks) {
    xml.writeEmptyElement(QStringLiteral("Dock"));
    xml.writeAttribute(QStringLiteral("name"), name);
  }
  xml.writeEndElement();
  xml.writeTextElement(QStringLiteral("State"), QString::fromLatin1(layout.state.toBase64()));
  xml.writeTextElement(QStringLiteral("Geometry"), QString::fromLatin1(layout.geometry.toBase64()));
  xml.writeEndElement();
  xml.writeEndDocument();
  }  // the writer hands its last bytes over when it goes
  // The writer's scope has closed by now, so data holds the finished document before it is staged.
  return WriteFileStaged(path, data, error);
}
