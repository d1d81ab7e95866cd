/*
 * Reads and writes boot.cfg through one table of field descriptors that point into g_bootConfig,
 * each naming its JSON key, kind, storage and default. ApplyDefault walks the table to fill in
 * defaults, ReadField copies matching members from a parsed document, and FieldNode turns each
 * field back into a JSON node for BuildDocument. LoadBootConfig applies every default first and
 * then overlays what the file holds. Each failure goes through FailLoad, which applies the
 * defaults and records why in g_loadState. SaveBootConfig checks that state before it writes, and
 * builds the document twice: once as saved, once with the password masked for the printed echo.
 */
#include "vm/boot_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "vm/json_writer.h"
#include "vm/vm.h"

// Everything else starts zeroed and only gets real values from ApplyDefaultBootConfig or
// LoadBootConfig.
BootConfig g_bootConfig = {.devId = {}, .mqtt = {}, .window = {.scale = 1}};

namespace {

constexpr const char* kDefaultDeviceId = "ESP32_WINDOWS_SIM";
constexpr const char* kDefaultMqttServer = "localhost";
constexpr const char* kDefaultMqttUser = "";
constexpr const char* kDefaultMqttPassword = "pqxw8067";
constexpr const char* kWillTopicFormat = "devices/%s/%s";
constexpr const char* kFileVersion = "0.8.6";
constexpr const char* kPasswordMask = "********";
// boot.cfg is a settings file of a few hundred bytes; anything beyond this is
// not one, and is refused before it is read.
constexpr long kMaxBootConfigBytes = 64 * 1024;
// It holds the MQTT password: owner-only, from its creation, in the
// program's folder closed to others; neither it nor that folder may be a link.
constexpr int kBootConfigSecretFolders = 1;
// The saved file gets CR LF line ends; the echo printed to stdout uses the same layout without
// them.
constexpr JsonSerializeOptions kFileOptions = {JSON_MODE_MULTILINE, JSON_OPT_CRLF, 4};
constexpr JsonSerializeOptions kEchoOptions = {JSON_MODE_MULTILINE, 0, 4};

// Stays NOT_LOADED until LoadBootConfig runs; SaveBootConfig reads it to decide whether writing is
// allowed.
BootConfigState g_loadState = BOOT_CONFIG_NOT_LOADED;

enum FieldKind { FIELD_TEXT, FIELD_BOOL, FIELD_INT };

// The kind decides how target is cast: a char array of capacity bytes, a bool, or an int32_t.
struct Field {
  const char* key;
  FieldKind kind;
  void* target;
  size_t capacity;  // texts: bytes of the array
  const char* defaultText;
  int32_t defaultNumber;  // bools: 0 or 1
};

// The member is an array here, so target gets its first byte and capacity its full size, which
// SetText uses to cut long text.
#define TEXT_FIELD(key, member, text) {key, FIELD_TEXT, g_bootConfig.member, sizeof g_bootConfig.member, text, 0}
#define BOOL_FIELD(key, member, value) {key, FIELD_BOOL, &g_bootConfig.member, 0, nullptr, value}
#define INT_FIELD(key, member, value) {key, FIELD_INT, &g_bootConfig.member, 0, nullptr, value}

const Field kDeviceField = TEXT_FIELD("dev_id", devId, kDefaultDeviceId);

// The members of "mqtt", in file order. The will topic's default is formatted.
const Field kMqttFields[] = {
    BOOL_FIELD("enable", mqtt.enable, 0),
    TEXT_FIELD("server", mqtt.server, kDefaultMqttServer),
    INT_FIELD("port", mqtt.port, 1883),
    BOOL_FIELD("retain", mqtt.retain, 0),
    INT_FIELD("qos", mqtt.qos, 0),
    TEXT_FIELD("id", mqtt.id, kDefaultDeviceId),
    TEXT_FIELD("user", mqtt.user, kDefaultMqttUser),
    TEXT_FIELD("password", mqtt.password, kDefaultMqttPassword),
    BOOL_FIELD("clean_sessions", mqtt.cleanSession, 1),
    TEXT_FIELD("willTopic", mqtt.willTopic, nullptr),
    TEXT_FIELD("willMessage", mqtt.willMessage, "{\"connected\": false}"),
    INT_FIELD("willQoS", mqtt.willQos, 0),
    BOOL_FIELD("willRetain", mqtt.willRetain, 0),
    BOOL_FIELD("time_send", mqtt.timeSend, 1),
    INT_FIELD("time_interval", mqtt.timeInterval, 60000),
    BOOL_FIELD("status_send", mqtt.statusSend, 1),
};

#undef TEXT_FIELD
#undef BOOL_FIELD
#undef INT_FIELD

// Cuts to capacity - 1 bytes and always terminates: a 50-character server in the 39-byte array
// keeps 38.
void SetText(const Field& field, const char* text) {
  snprintf((char*)field.target, field.capacity, "%s", text);
}

void ApplyDefault(const Field& field) {
  switch (field.kind) {
    case FIELD_TEXT:
      // willTopic has no default text and is left alone here; ApplyDefaultBootConfig formats it
      // afterwards.
      if (field.defaultText != nullptr) SetText(field, field.defaultText);
      break;
    case FIELD_BOOL:
      *(bool*)field.target = field.defaultNumber != 0;
      break;
    case FIELD_INT:
      *(int32_t*)field.target = field.defaultNumber;
      break;
  }
}

// Exact, case-sensitive match on the key; when a key repeats in the file, the first one wins.
const json_value* Member(const json_value* object, const char* key) {
  for (unsigned i = 0; i < object->u.object.length; i++) {
    if (strcmp(object->u.object.values[i].name, key) == 0) return object->u.object.values[i].value;
  }
  return nullptr;
}

// Takes the member when it has the field's JSON type; otherwise the field keeps
// its default. Integers outside 32 bits are ignored rather than cut.
void ReadField(const json_value* object, const Field& field) {
  const json_value* value = Member(object, field.key);
  if (value == nullptr) return;
  switch (field.kind) {
    case FIELD_TEXT:
      if (value->type == json_string) SetText(field, value->u.string.ptr);
      break;
    case FIELD_BOOL:
      if (value->type == json_boolean) *(bool*)field.target = value->u.boolean != 0;
      break;
    case FIELD_INT:
      // A value such as 3000000000 fails the range check, so the field keeps the default set
      // before it.
      if (value->type == json_integer && value->u.integer >= INT32_MIN && value->u.integer <= INT32_MAX) {
        *(int32_t*)field.target = (int32_t)value->u.integer;
      }
      break;
  }
}

JsonNode* FieldNode(const Field& field, bool maskPassword) {
  switch (field.kind) {
    case FIELD_TEXT:
      // Masks by comparing the target with the password array, not by key, so only that one field
      // is hidden.
      if (maskPassword && field.target == g_bootConfig.mqtt.password) return JsonStringNew(kPasswordMask);
      return JsonStringNew((const char*)field.target);
    case FIELD_BOOL:
      return JsonBooleanNew(*(bool*)field.target);
    case FIELD_INT:
      return JsonIntegerNew(*(int32_t*)field.target);
  }
  return nullptr;
}

// The file's document, members in file order; none when memory runs out.
JsonNode* BuildDocument(bool maskPassword) {
  // Five members: dev_id, file_version, zorv, mqtt and window.
  JsonNode* root = JsonObjectNew(5);
  JsonNode* mqtt = JsonObjectNew(sizeof kMqttFields / sizeof kMqttFields[0]);
  JsonNode* window = JsonObjectNew(1);
  bool ok = root != nullptr && mqtt != nullptr && window != nullptr;
  // Once ok is false, the && skips both the add and the FieldNode call, so no further nodes are
  // built.
  for (const Field& field : kMqttFields) ok = ok && JsonObjectAdd(mqtt, field.key, FieldNode(field, maskPassword));
  ok = ok && JsonObjectAdd(window, "scale", JsonIntegerNew(g_bootConfig.window.scale));
  ok = ok && JsonObjectAdd(root, kDeviceField.key, FieldNode(kDeviceField, maskPassword)) &&
       JsonObjectAdd(root, "file_version", JsonStringNew(kFileVersion)) &&
       JsonObjectAdd(root, "zorv", JsonObjectNew(0));
  // Once handed to JsonObjectAdd a node belongs to root (or was freed).
  if (ok) {
    ok = JsonObjectAdd(root, "mqtt", mqtt);
    mqtt = nullptr;
    ok = ok && JsonObjectAdd(root, "window", window);
    window = nullptr;
  }
  // Handed-over containers were set to null above, so these calls only touch a container that
  // never reached root.
  JsonValueFree(mqtt);
  JsonValueFree(window);
  if (!ok) {
    JsonValueFree(root);
    return nullptr;
  }
  return root;
}

// Applies the defaults after a failed load and records why.
bool FailLoad(BootConfigState state, const char* message) {
  fputs(message, stdout);
  ApplyDefaultBootConfig();
  g_loadState = state;
  if (state == BOOT_CONFIG_UNUSABLE) printf("The existing boot.cfg is kept unchanged.\n");
  // Always false, so a failing step in LoadBootConfig can just return this call.
  return false;
}

}  // namespace

std::string BootConfigPath() {
  std::string folder = g_programFolder;
  // With no folder the path is relative, so it resolves against the current working folder.
  if (folder.empty()) return "boot.cfg";
  // Both "/a/b" and "/a/b/" give "/a/b/boot.cfg".
  if (folder.back() != '/') folder += '/';
  return folder + "boot.cfg";
}

BootConfigState BootConfigLoadState() { return g_loadState; }

void ApplyDefaultBootConfig() {
  ApplyDefault(kDeviceField);
  for (const Field& field : kMqttFields) ApplyDefault(field);
  char willTopic[150];
  // Uses the default device id, not dev_id: a file that sets dev_id but has no willTopic still
  // gets devices/<default id>/status.
  snprintf(willTopic, sizeof willTopic, kWillTopicFormat, kDefaultDeviceId, "status");
  snprintf(g_bootConfig.mqtt.willTopic, sizeof g_bootConfig.mqtt.willTopic, "%s", willTopic);
  g_bootConfig.window.scale = 1;
}

bool LoadBootConfig() {
  std::string path = BootConfigPath();
  // O_NONBLOCK: a FIFO in its place must not block the open; only a regular
  // file is read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as missing, which lets SaveBootConfig create the file; any other open
    // error marks it unusable, and saving is then refused.
    BootConfigState state = errno == ENOENT ? BOOT_CONFIG_MISSING : BOOT_CONFIG_UNUSABLE;
    return FailLoad(state, "Read config fail, apply default settings.\n");
  }
  struct stat info;
  // Directories, FIFOs and devices all end here, as unusable.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Read config fail, apply default settings.\n");
  }
  if (info.st_size <= 0) {
    close(fd);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Config file is empty, apply default settings.\n");
  }
  if (info.st_size > kMaxBootConfigBytes) {
    close(fd);
    printf("Config file is too large (%lld bytes, limit %ld bytes).\n", (long long)info.st_size, kMaxBootConfigBytes);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Read config fail, apply default settings.\n");
  }
  // From here the FILE owns fd, so later failures close it with fclose instead of close.
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Read config fail, apply default settings.\n");
  }
  size_t size = (size_t)info.st_size;
  // One extra byte for the terminator stored after the read.
  char* text = (char*)malloc(size + 1);
  if (text == nullptr) {
    fclose(file);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Memory allocation failed for config file.\n");
  }
  size_t read = fread(text, 1, size, file);
  fclose(file);
  // A short read is treated like any other read failure; nothing is parsed.
  if (read != size) {
    free(text);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Read config fail, apply default settings.\n");
  }
  text[size] = '\0';
  json_settings settings = {};
  // Settings are zeroed and the length is given explicitly, so the parse does not depend on the
  // terminator.
  json_value* root = json_parse_ex(&settings, text, size, nullptr);
  free(text);
  if (root == nullptr) return FailLoad(BOOT_CONFIG_UNUSABLE, "JSON parse fail, apply default settings.\n");
  // A file whose root is an array or a scalar parses fine but is still refused.
  if (root->type != json_object) {
    json_value_free(root);
    return FailLoad(BOOT_CONFIG_UNUSABLE, "Root of config is not a JSON object.\n");
  }
  // Members the file lacks keep their defaults.
  ApplyDefaultBootConfig();
  ReadField(root, kDeviceField);
  const json_value* mqtt = Member(root, "mqtt");
  // If mqtt is missing or not an object, every mqtt field keeps its default.
  if (mqtt != nullptr && mqtt->type == json_object) {
    for (const Field& field : kMqttFields) ReadField(mqtt, field);
  }
  const json_value* window = Member(root, "window");
  if (window != nullptr && window->type == json_object) {
    const json_value* scale = Member(window, "scale");
    if (scale != nullptr && scale->type == json_integer) {
      // Clamped to 1..4: 0 or -3 gives 1, 7 gives 4, 3 stays 3; a non-integer scale is ignored.
      g_bootConfig.window.scale = scale->u.integer <= 0 ? 1 : scale->u.integer >= 5 ? 4 : (int32_t)scale->u.integer;
    }
  }
  json_value_free(root);
  // LOADED is recorded only after every member has been read.
  g_loadState = BOOT_CONFIG_LOADED;
  printf("Config Ok\n");
  return true;
}

bool SaveBootConfig() {
  if (g_loadState == BOOT_CONFIG_UNUSABLE) return false;
  JsonNode* document = BuildDocument(false);
  // Built separately so the masked password never reaches the saved text and the real one is never
  // printed.
  JsonNode* echo = BuildDocument(true);
  if (document == nullptr || echo == nullptr) {
    JsonValueFree(document);
    JsonValueFree(echo);
    printf("Memory allocation failed for JSON string.\n");
    return false;
  }
  std::string text = JsonToText(document, kFileOptions);
  std::string shown = JsonToText(echo, kEchoOptions);
  JsonValueFree(document);
  JsonValueFree(echo);
  std::string error;
  // The text is written owner-only; on failure error holds the reason, which is printed below.
  if (!WriteOwnerOnlyFile(BootConfigPath(), text.data(), text.size(), kBootConfigSecretFolders, &error)) {
    printf("Failed to save configuration (could not open file)\n%s\n", error.c_str());
    return false;
  }
  printf("Configuration saved successfully\n");
  // Prints the masked document, so the password shown on the console is always the mask.
  printf("\n--- Contents of boot.cfg ---\n%s\n---------------------------\n", shown.c_str());
  return true;
}
