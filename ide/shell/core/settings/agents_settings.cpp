#include "ide/shell/core/settings/agents_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <optional>

#include "ide/shell/core/json_text.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/staged_write.h"

namespace {

using ordered_json = nlohmann::ordered_json;

const char* const kProviderNames[] = {"openai", "gemini"};

// Agents, the file's folder, may not be a link; the configuration folder
// above it is where the user keeps it.
constexpr int kAgentsSecretFolders = 1;

// The file's object: empty for a missing file, nothing for one that cannot
// be read or is not JSON (error: the path and why). A JSON value other than
// an object counts as empty. *version: what the file held.
std::optional<ordered_json> readFile(const QString& path, QString* error, TFileVersion* version) {
  *version = TFileVersion::Missing();
  if (!QFileInfo::exists(path)) return ordered_json::object();
  QByteArray bytes;
  ordered_json document;
  QString reason;
  *version = TFileVersion::Unreadable();
  if (ReadRegularFile(path, static_cast<qint64>(JsonLimits{}.maxBytes), &bytes, &reason) == ReadStatus::Ok) {
    *version = TFileVersion::Of(bytes);
    if (ReadJsonBytes(bytes, document, &reason)) return document.is_object() ? document : ordered_json::object();
  }
  if (error != nullptr) *error = path + QStringLiteral(": ") + reason;
  return std::nullopt;
}

const ordered_json* member(const ordered_json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

void readText(const ordered_json* object, const char* name, QString* field) {
  if (object == nullptr) return;
  const ordered_json* value = member(*object, name);
  if (value != nullptr && value->is_string()) *field = QString::fromStdString(value->get<std::string>());
}

// Sets a member at the end of its object (removed first, then added).
void setLast(ordered_json& object, const char* name, ordered_json value) {
  object.erase(name);
  object[name] = std::move(value);
}

// The object member `name`, made (or a non-object replaced) when needed.
ordered_json& objectMember(ordered_json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_object()) object[name] = ordered_json::object();
  return object[name];
}

}  // namespace

TZorvAgentsSettings::TZorvAgentsSettings(const QString& configFolder) {
  QString folder = configFolder.isEmpty() ? ApplicationConfigFolder() : configFolder;
  ConfigPath = QDir(folder).filePath(QStringLiteral("Agents/zorv-agents.json"));
  SetDefaults();
}

int TZorvAgentsSettings::ProviderIndex(const QString& name) {
  QString key = name.trimmed().toLower();
  for (int i = 0; i < 2; ++i) {
    if (key == QLatin1String(kProviderNames[i])) return i;
  }
  return -1;
}

QString TZorvAgentsSettings::DefaultModel(int providerIndex) {
  return providerIndex == 1 ? QStringLiteral("gemini-2.5-flash") : QStringLiteral("gpt-5.1");
}

QString TZorvAgentsSettings::NormaliseProvider(const QString& name) {
  QString key = name.trimmed().toLower();
  return key == QStringLiteral("fake") || ProviderIndex(key) >= 0 ? key : QStringLiteral("fake");
}

void TZorvAgentsSettings::SetDefaults() {
  DefaultProvider = QStringLiteral("fake");
  for (int i = 0; i < 2; ++i) {
    Providers[i] = TZorvProviderSettings{QLatin1String(kProviderNames[i]), DefaultModel(i), QString(), 4096};
  }
  I2CProvider = QStringLiteral("inherit");
  I2CModel.clear();
}

namespace {

// The settings the document holds over the fields; a member that is missing
// (or not of its type) leaves its field.
void readSettings(const ordered_json& document, TZorvAgentsSettings& settings) {
  readText(&document, "default_provider", &settings.DefaultProvider);
  const ordered_json* providers = member(document, "providers");
  for (TZorvProviderSettings& provider : settings.Providers) {
    const ordered_json* entry = providers != nullptr ? member(*providers, provider.Name.toUtf8().constData()) : nullptr;
    if (entry == nullptr || !entry->is_object()) continue;
    readText(entry, "model", &provider.Model);
    readText(entry, "api_key", &provider.ApiKey);
    const ordered_json* tokens = member(*entry, "max_output_tokens");
    if (tokens != nullptr && tokens->is_number_integer()) provider.MaxOutputTokens = static_cast<int32_t>(tokens->get<int64_t>());
  }
  const ordered_json* agents = member(document, "agents");
  const ordered_json* i2c = agents != nullptr ? member(*agents, "i2c_driver") : nullptr;
  readText(i2c, "provider", &settings.I2CProvider);
  readText(i2c, "model", &settings.I2CModel);
}

// Takes theirs where mine is still what was read.
template <typename T>
void takeUnchanged(T& mine, const T& read, const T& theirs) {
  if (mine == read) mine = theirs;
}

}  // namespace

TZorvAgentsSettings::Values TZorvAgentsSettings::Current() const {
  return Values{DefaultProvider, Providers, I2CProvider, I2CModel};
}

bool TZorvAgentsSettings::LoadAgentsSettings(QString* error) {
  SetDefaults();
  std::optional<ordered_json> document = readFile(ConfigPath, error, &version_);
  if (document) readSettings(*document, *this);
  read_ = Current();
  return document.has_value();
}

void TZorvAgentsSettings::TakeUnchangedFrom(const TZorvAgentsSettings& theirs) {
  takeUnchanged(DefaultProvider, read_.DefaultProvider, theirs.DefaultProvider);
  for (size_t i = 0; i < Providers.size(); ++i) {
    takeUnchanged(Providers[i].Model, read_.Providers[i].Model, theirs.Providers[i].Model);
    takeUnchanged(Providers[i].ApiKey, read_.Providers[i].ApiKey, theirs.Providers[i].ApiKey);
    takeUnchanged(Providers[i].MaxOutputTokens, read_.Providers[i].MaxOutputTokens, theirs.Providers[i].MaxOutputTokens);
  }
  takeUnchanged(I2CProvider, read_.I2CProvider, theirs.I2CProvider);
  takeUnchanged(I2CModel, read_.I2CModel, theirs.I2CModel);
}

bool TZorvAgentsSettings::SaveAgentsSettings(QString* error) {
  TFileVersion now;
  std::optional<ordered_json> read = readFile(ConfigPath, error, &now);
  if (!read) return false;
  ordered_json& document = *read;
  // Changed since it was read or written here (another IDE's settings
  // window, an editor): a setting changed here is written, every other one
  // keeps the file's value.
  if (version_.ChangedIn(now)) {
    // The file's settings as a load would read them now.
    TZorvAgentsSettings theirs = *this;
    theirs.SetDefaults();
    readSettings(document, theirs);
    TakeUnchangedFrom(theirs);
  }
  setLast(document, "default_provider", NormaliseProvider(DefaultProvider).toStdString());
  ordered_json& providers = objectMember(document, "providers");
  for (int i = 0; i < 2; ++i) {
    const TZorvProviderSettings& provider = Providers[i];
    ordered_json& entry = objectMember(providers, kProviderNames[i]);
    QString model = provider.Model.trimmed();
    setLast(entry, "model", (model.isEmpty() ? DefaultModel(i) : model).toStdString());
    setLast(entry, "api_key", provider.ApiKey.toStdString());
    setLast(entry, "max_output_tokens", provider.MaxOutputTokens > 0 ? provider.MaxOutputTokens : 4096);
  }
  ordered_json& i2c = objectMember(objectMember(document, "agents"), "i2c_driver");
  QString i2cProvider = I2CProvider.trimmed();
  if (!i2cProvider.isEmpty() && i2cProvider.compare(QStringLiteral("inherit"), Qt::CaseInsensitive) != 0) {
    setLast(i2c, "provider", NormaliseProvider(i2cProvider).toStdString());
  } else {
    i2c.erase("provider");
  }
  QString i2cModel = I2CModel.trimmed();
  if (!i2cModel.isEmpty()) {
    setLast(i2c, "model", i2cModel.toStdString());
  } else {
    i2c.erase("model");
  }
  // The file holds API keys: owner-only, in Agents closed to others.
  QString reason;
  const QByteArray bytes = QByteArray::fromStdString(document.dump());
  if (WriteOwnerOnlyFileStaged(ConfigPath, bytes, kAgentsSecretFolders, &reason)) {
    version_ = TFileVersion::Of(bytes);
    read_ = Current();
    return true;
  }
  if (error != nullptr) *error = QStringLiteral("could not write ") + ConfigPath + QStringLiteral(": ") + reason;
  return false;
}
