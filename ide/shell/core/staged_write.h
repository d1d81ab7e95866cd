// Writing IDE files: the content goes to a temporary file in the same folder
// that is renamed over the target only when complete, so a failed write keeps
// the old file.
#pragma once

#include <QByteArray>
#include <QString>

// Writes data to path, creating the folder when missing. mode 0 gives the
// usual permissions; secrets pass 0600. False with a message on failure.
bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error = nullptr, unsigned mode = 0);

// Reads the whole file; false with a message when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray* data, QString* error = nullptr);
