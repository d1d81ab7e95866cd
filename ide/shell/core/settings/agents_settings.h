// The AI agent settings (Agents/zorv-agents.json in the IDE's configuration
// folder), read by the I2C driver agent. The file holds API keys: it is
// owner-only (WriteOwnerOnlyFileStaged: 0600 from its creation, Agents
// closed to group and others first, a link as the file or as Agents
// refused) and its keys are never logged. Members the IDE does not know
// survive a save.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "ide/shell/core/file_version.h"

struct TZorvProviderSettings {
  QString Name;
  QString Model;
  QString ApiKey;
  int32_t MaxOutputTokens = 4096;
};

class TZorvAgentsSettings {
 public:
  // configFolder: the IDE's configuration folder (ApplicationConfigFolder()
  // when empty).
  explicit TZorvAgentsSettings(const QString& configFolder = QString());

  void SetDefaults();
  // Reads the file over the defaults; a missing file keeps the defaults.
  // False with *error when it is not JSON (the defaults are then in place).
  bool LoadAgentsSettings(QString* error = nullptr);
  // Writes the settings into the file, keeping members it does not know.
  // When the file changed since it was last read or written here (another
  // IDE, an editor), a setting not changed here since takes the file's value
  // (also in memory) rather than writing over it. False with *error when the
  // existing file is not JSON (it is kept) or the write failed.
  bool SaveAgentsSettings(QString* error = nullptr);

  // 0 "openai", 1 "gemini" (trimmed, any case); -1 otherwise.
  static int ProviderIndex(const QString& name);
  static QString DefaultModel(int providerIndex);
  // "fake" or a known provider, trimmed and lower-cased; anything else "fake".
  static QString NormaliseProvider(const QString& name);

  QString DefaultProvider;
  std::array<TZorvProviderSettings, 2> Providers;
  QString I2CProvider;
  QString I2CModel;
  QString ConfigPath;

 private:
  struct Values {
    QString DefaultProvider;
    std::array<TZorvProviderSettings, 2> Providers;
    QString I2CProvider;
    QString I2CModel;
  };
  Values Current() const;
  // Theirs for every setting not changed here since read_.
  void TakeUnchangedFrom(const TZorvAgentsSettings& theirs);

  TFileVersion version_;  // the file as last read or written
  Values read_;           // the settings then
};
