// What the driver library window shows of a driver and puts into a project,
// without its widgets: the category nodes, the usage example with its
// placeholders filled, the method texts and where a driver's file is.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

#include "ide/esp32/drivers/driver_metadata.h"

// One node of the category tree.
struct TDriverCategoryNode {
  const char* Caption;  // without the count
  int32_t ImageIndex;
  const char* Key;  // "all" or a category key
};
inline constexpr std::array<TDriverCategoryNode, 8> kDriverCategoryNodes{{
    {"All drivers", 0, "all"},
    {"PMU", 1, "pmu"},
    {"RTC", 2, "rtc"},
    {"Sensors", 3, "sensor"},
    {"Display", 4, "display"},
    {"Radio", 5, "radio"},
    {"Audio", 8, "audio"},
    {"Miscellaneous", 6, "misc"},
}};

// pmu "PMU", rtc "RTC", sensor "Sensors", display "Display", radio "Radio",
// audio "Audio", misc "Miscellaneous", anything else "Otro" (ASCII case ignored).
QString CategoryDisplayName(const QByteArray& category);
// pmu 0, rtc 1, sensor 2, display 3, radio 4, audio 10, misc 5, else 6.
int32_t CategoryImageIndex(const QByteArray& category);

// Where the example's placeholders come from.
struct TDriverExampleConfig {
  QString Port = QStringLiteral("0");
  int32_t Sda = 10;
  int32_t Scl = 11;
  QString Instance;
};

// The driver's example (or the default one) with {{PATH}}, {{PORT}}, {{SDA}},
// {{SCL}}, {{INSTANCE}} and {{CLASS}} replaced in that order; "// Select a
// driver" for a driver that is not valid.
QString RenderDriverExample(const TDriverMetadata& driver, const TDriverExampleConfig& config);

// The methods grid's first cell: the name, CR LF, then "(params)".
QString MethodCellText(const TMethodInfo& method);
// instance + "." + name + "(params)".
QString MethodCallText(const QString& instance, const TMethodInfo& method);

// The driver's file in the library: FilePath when it exists, else found from
// RelativePath (without its leading "drivers/") or Category/FileName below
// the library folder (which ends in '/').
QString DriverSourcePath(const TDriverMetadata& driver, const QString& driversFolder);

// Where "Use driver" puts the driver's file: Code/Drivers/<FileName> below the
// project folder. Empty when FileName is not a plain file name: the cache's
// text could otherwise point outside Code/Drivers.
QString DriverProjectPath(const TDriverMetadata& driver, const QString& projectDir);

enum class TDriverCopyResult { Copied, NotAPlainName, SourceMissing, Failed };
// Copies the driver's library file to DriverProjectPath, making the folders,
// through a staged write that keeps the copy inside the project on disk: a
// link as Code or Code/Drivers is refused (error names it), a link as the
// file is replaced by the copy. Nothing is written unless it returns Copied;
// Failed says why in error.
TDriverCopyResult CopyDriverIntoProject(const TDriverMetadata& driver, const QString& driversFolder,
                                        const QString& projectDir, QString* error = nullptr);
