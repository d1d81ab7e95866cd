/*
 * Turns parsed driver metadata into what the library window shows and copies. Category names and
 * image numbers come from one table that is looked up ignoring ASCII case. The usage example gets
 * its placeholders filled, and the method texts are built for the grid and for calls. The
 * remaining functions locate a driver's file. CopyDriverIntoProject checks the destination from
 * DriverProjectPath first, then the source from DriverSourcePath. It then reads the whole source
 * and writes it with a staged write.
 */
#include "ide/esp32/drivers/driver_usage.h"

#include <QDir>
#include <QFileInfo>

#include "ide/esp32/drivers/driver_text.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Image is the number CategoryImageIndex returns. It is numbered apart from kDriverCategoryNodes'
// ImageIndex; for example, audio is 10 here and 8 there.
struct CategoryInfo {
  const char* Key;
  const char* Name;
  int32_t Image;
};
constexpr std::array<CategoryInfo, 7> kCategories{{
    {"pmu", "PMU", 0},
    {"rtc", "RTC", 1},
    {"sensor", "Sensors", 2},
    {"display", "Display", 3},
    {"radio", "Radio", 4},
    {"audio", "Audio", 10},
    {"misc", "Miscellaneous", 5},
}};

const CategoryInfo* findCategory(const QByteArray& category) {
  // Only the searched text is lowered, because the table keys are already lower case, so "PMU" and
  // "pmu" both find the first entry.
  const QByteArray key = AsciiLower(category);
  for (const CategoryInfo& info : kCategories) {
    if (key == info.Key) return &info;
  }
  return nullptr;
}

// The example a driver without its own gets.
const char* const kDefaultExample =
    "use I2C\r\n"
    "\r\n"
    "import \"{{PATH}}\"\r\n"
    "\r\n"
    "// Inicializar I2C\r\n"
    "I2C.init({{PORT}}, {{SDA}}, {{SCL}}, 100000)\r\n"
    "\r\n"
    "// Crear instancia\r\n"
    "var {{INSTANCE}} = {{CLASS}}({{PORT}})\r\n";

}  // namespace

QString CategoryDisplayName(const QByteArray& category) {
  const CategoryInfo* info = findCategory(category);
  // Any text not in the table gives "Otro", including "other" from CategoryName.
  return info != nullptr ? QLatin1String(info->Name) : QStringLiteral("Otro");
}

int32_t CategoryImageIndex(const QByteArray& category) {
  const CategoryInfo* info = findCategory(category);
  // 6 is a number that no entry of the table uses.
  return info != nullptr ? info->Image : 6;
}

QString RenderDriverExample(const TDriverMetadata& driver, const TDriverExampleConfig& config) {
  if (!driver.IsValid) return QStringLiteral("// Select a driver");
  // A driver with no example of its own gets the default one, whose lines end in CR LF like the
  // template's.
  QString text = driver.ExampleTemplate.isEmpty() ? QString::fromUtf8(kDefaultExample)
                                                  : QString::fromUtf8(driver.ExampleTemplate);
  // Each replace fills every occurrence, so {{PORT}}, which appears twice in the default example,
  // is filled in both places.
  text.replace(QStringLiteral("{{PATH}}"), driver.RelativePath);
  text.replace(QStringLiteral("{{PORT}}"), config.Port);
  text.replace(QStringLiteral("{{SDA}}"), QString::number(config.Sda));
  text.replace(QStringLiteral("{{SCL}}"), QString::number(config.Scl));
  text.replace(QStringLiteral("{{INSTANCE}}"), config.Instance);
  text.replace(QStringLiteral("{{CLASS}}"), QString::fromUtf8(driver.DriverName));
  return text;
}

QString MethodCellText(const TMethodInfo& method) {
  // The CR LF puts the parameter list on a second line of the grid cell.
  return QString::fromUtf8(method.Name) + QStringLiteral("\r\n(") + QString::fromUtf8(method.ParamsText) +
         QLatin1Char(')');
}

QString MethodCallText(const QString& instance, const TMethodInfo& method) {
  return instance + QLatin1Char('.') + QString::fromUtf8(method.Name) + QLatin1Char('(') +
         QString::fromUtf8(method.ParamsText) + QLatin1Char(')');
}

QString DriverSourcePath(const TDriverMetadata& driver, const QString& driversFolder) {
  // FilePath is used only while a file still exists there. Otherwise the path is rebuilt below
  // driversFolder.
  if (!driver.FilePath.isEmpty() && QFileInfo::exists(driver.FilePath)) return driver.FilePath;
  QString relative = driver.RelativePath;
  // Backslashes are turned into slashes before the prefix test. So "Drivers\rtc\x.zrv" becomes
  // "rtc/x.zrv" once the 8 characters of "drivers/" are removed, whatever their case.
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (relative.startsWith(QStringLiteral("drivers/"), Qt::CaseInsensitive)) relative.remove(0, 8);
  if (!relative.isEmpty()) return driversFolder + relative;
  // The last fallback joins Category and FileName, relying on driversFolder ending in '/'.
  return driversFolder + QString::fromUtf8(driver.Category) + QLatin1Char('/') + driver.FileName;
}

QString DriverProjectPath(const TDriverMetadata& driver, const QString& projectDir) {
  // An empty path tells the caller that there is no safe destination. An empty projectDir gives
  // the same result.
  if (!IsValidFileName(driver.FileName) || projectDir.isEmpty()) return {};
  return QDir(projectDir).filePath(QStringLiteral("Code/Drivers/") + driver.FileName);
}

TDriverCopyResult CopyDriverIntoProject(const TDriverMetadata& driver, const QString& driversFolder,
                                        const QString& projectDir, QString* error) {
  const QString destination = DriverProjectPath(driver, projectDir);
  if (destination.isEmpty()) return TDriverCopyResult::NotAPlainName;
  const QString source = DriverSourcePath(driver, driversFolder);
  // The isFile check comes before reading, so a missing source or a directory gives SourceMissing
  // rather than Failed.
  if (!QFileInfo(source).isFile()) return TDriverCopyResult::SourceMissing;
  QByteArray data;
  // Code and Code/Drivers are made here, never through a link: the copy
  // stays inside the project.
  if (!ReadWholeFile(source, &data, error) || !WriteProjectFileStaged(projectDir, destination, data, error)) {
    return TDriverCopyResult::Failed;
  }
  return TDriverCopyResult::Copied;
}
