// The project file: one JSON object holding the project's settings and its
// whole tree, node by node with each node's editor settings (see json_text.h
// for the layout). Reading builds a separate model and takes it over only when
// everything was read, so a broken file never leaves half a tree behind that a
// later save would write over the file.
#include <QDir>
#include <QFileInfo>

#include <optional>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Deeper trees than this are refused rather than read recursively.
constexpr int kMaxTreeDepth = 200;

// QString::toStdString yields UTF-8, which is the encoding the JSON text is written in.
std::string Utf8(const QString& text) { return text.toStdString(); }

// A JSON number that holds a whole value within [low, high].
std::optional<int64_t> IntegerMember(const OrderedJson& object, const char* key, int64_t low, int64_t high) {
  // A missing key gives nullopt, so the caller's fallback applies; a string, boolean, null or any
  // other non-number value also gives nullopt.
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) {
    // Unsigned values are compared as uint64_t before the cast, so 3000000000 with high INT32_MAX
    // gives nullopt instead of wrapping around. This branch checks only the upper bound, and every
    // caller here passes a negative low.
    if (found->is_number_unsigned()) {
      uint64_t value = found->get<uint64_t>();
      if (value > static_cast<uint64_t>(high)) return std::nullopt;
      return static_cast<int64_t>(value);
    }
    int64_t value = found->get<int64_t>();
    if (value < low || value > high) return std::nullopt;
    return value;
  }
  // Only a whole, in-range float is accepted: 7.0 gives 7, while 7.5 gives nullopt because 7.5 !=
  // 7. The negated comparison also rejects NaN, since NaN fails both tests.
  if (found->is_number_float()) {
    double value = found->get<double>();
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != static_cast<int64_t>(value)) {
      return std::nullopt;
    }
    return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

int32_t Int32Member(const OrderedJson& object, const char* key, int32_t fallback) {
  return static_cast<int32_t>(IntegerMember(object, key, INT32_MIN, INT32_MAX).value_or(fallback));
}

// The error thrown for content that parsed as JSON but does not fit the project layout.
ProjectError Invalid(const QString& path, const QString& reason) {
  return ProjectError(QStringLiteral("Invalid project file %1: %2").arg(path, reason));
}

}  // namespace

JsonLimits TProjectManager::ProjectFileLimits() {
  // Each level of the tree is a node object and its "children" array; the
  // top object, "nodes" and a node's "metadata" add three more, so a tree
  // nested too deeply meets NodeFromJSON's own refusal first.
  JsonLimits limits;
  // With kMaxTreeDepth 200 this gives 2 × 201 + 3 = 405 nesting levels.
  limits.maxDepth = 2 * (kMaxTreeDepth + 1) + 3;
  return limits;
}

OrderedJson TProjectManager::NodeToJSON(const TProjectNode& node) const {
  OrderedJson json = OrderedJson::object();
  json["id"] = node.Id;
  json["name"] = Utf8(node.Name);
  json["filename"] = Utf8(node.FileName);
  json["filepathrelative"] = Utf8(node.RelativePath);
  json["filesize"] = node.FileSize;
  json["nodetype"] = node.NodeType;
  OrderedJson metadata = OrderedJson::object();
  // The keys come from the same per-type table that NodeFromJSON reads, so each saved setting
  // reads back into the same member.
  for (const NodeMetadataKey& key : MetadataKeysOf(node.NodeType)) {
    switch (key.type) {
      case NodeMetadataKey::Type::Integer: metadata[key.key] = node.*key.integer; break;
      case NodeMetadataKey::Type::Double: metadata[key.key] = node.*key.real; break;
      case NodeMetadataKey::Type::Boolean:
        // A Boolean key with no member is still written, as its read default, so the file carries
        // the same keys for each node of a type.
        metadata[key.key] = key.boolean != nullptr ? node.*key.boolean : key.readDefault != 0;
        break;
    }
  }
  json["metadata"] = std::move(metadata);
  // Leaves get no "children" key, and NodeFromJSON reads a missing key as no children.
  if (!node.Children.empty()) {
    OrderedJson children = OrderedJson::array();
    for (const auto& child : node.Children) children.push_back(NodeToJSON(*child));
    json["children"] = std::move(children);
  }
  return json;
}

OrderedJson TProjectManager::RootsToJSON() const {
  OrderedJson nodes = OrderedJson::array();
  // Roots are written in their order in Roots, each with its whole subtree.
  for (const auto& root : Roots) nodes.push_back(NodeToJSON(*root));
  return nodes;
}

std::string TProjectManager::ProjectJsonText() const {
  OrderedJson document = OrderedJson::object();
  document["projectname"] = Utf8(ProjectName);
  document["description"] = Utf8(Description);
  document["mainfilename"] = Utf8(MainFileName);
  document["mainfileid"] = MainFileId;
  document["active_esp32_profile_id"] = Utf8(ActiveEsp32ProfileId);
  document["active_esp32_chip"] = Utf8(ActiveEsp32Chip);
  document["nodes"] = RootsToJSON();
  // Only when a deleted node held the largest id: keeps that id from being
  // handed out again after the project is reopened.
  if (NextNodeId > MaxNodeId() + 1) document["nextnodeid"] = NextNodeId;
  // For example, with ids 0 to 9 and node 9 deleted, MaxNodeId is 8 and NextNodeId is 10. Since 10
  // > 9, "nextnodeid": 10 is written, and ReadProjectJson then takes max(9, 10).
  return JsonToText(document);
}

QString TProjectManager::ProjectFileNewLinkTarget() const {
  // Empty when no project file is set yet. Otherwise non-empty when the link at the file's place
  // no longer matches the one recorded at the last read or write.
  return projectFilePath_.isEmpty() ? QString() : NewLinkTarget(IoPath(projectFilePath_), projectFileLink_);
}

bool TProjectManager::ProjectFileChangedOnDisk() const {
  // Compares the file on disk with the version recorded at the last read or write; with no project
  // file it is always false.
  return !projectFilePath_.isEmpty() && projectFileVersion_.ChangedAt(IoPath(projectFilePath_));
}

namespace {

// Where the project file leads as it is now. Through a held folder the
// descriptor is the folder: only a link as the file itself counts.
TPathLink ProjectFileLinkOf(const QString& ioPath, bool held) {
  TPathLink link = TPathLink::Of(ioPath);
  // With a held folder only the file's own link is recorded, so the folder part of the link is
  // dropped.
  if (held) link.Folder.clear();
  return link;
}

}  // namespace

bool TProjectManager::WriteProjectFile(const QString& path) {
  // ownFile separates a save to the project's own file, which gets the link and change checks,
  // from a write to another path.
  const bool ownFile = path == projectFilePath_;
  const QString ioPath = IoPath(path);
  const QString linkTarget = ownFile ? ProjectFileNewLinkTarget() : QString();
  // A link that changed under the project file is refused, not followed. The project stays marked
  // unsaved so the changes are not taken as written.
  if (!linkTarget.isEmpty()) {
    projectUnsaved_ = true;
    throw ProjectError(
        QStringLiteral("Could not write the project file %1: %2").arg(path, NewLinkRefusal(path, linkTarget)));
  }
  // The overwrite question is asked only for the project's own file. Declining returns false with
  // nothing written and the project still marked unsaved.
  if (ownFile && projectFileVersion_.ChangedAt(ioPath) &&
      !GetPrompter().confirm(QStringLiteral("Save Project"),
                             OverwriteChangedFileQuestion(QStringLiteral("Project file"), path))) {
    projectUnsaved_ = true;
    LogOutput(KeptChangedFileLine(path, QStringLiteral("the project's changes made in the IDE are not saved. Save "
                                                       "writes them over it; opening the project again reads it.")),
              LogColors::Yellow);
    return false;
  }
  // The text is built only after the checks, so a refused or declined save does no serializing.
  const std::string text = ProjectJsonText();
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QString error;
  if (!WriteFileStaged(ioPath, bytes, &error)) {
    if (ownFile) projectUnsaved_ = true;
    // The write goes to the I/O path, which may be a /proc/self/fd path. The error names the path
    // the user knows instead.
    throw ProjectError(QStringLiteral("Could not write the project file %1: %2").arg(path, error.replace(ioPath, path)));
  }
  // A new project's first file becomes the one saves go to.
  if (ownFile || projectFilePath_.isEmpty()) {
    // Recording the link and the bytes just written makes the next save's link and change checks
    // compare against this write.
    projectFileLink_ = ProjectFileLinkOf(ioPath, heldFolder_ >= 0);
    projectFileVersion_ = TFileVersion::Of(bytes);
    projectUnsaved_ = false;
  }
  return true;
}

void TProjectManager::SaveToFile(const QString& fileName) {
  // A relative fileName resolves against the project root. WriteProjectFile's false result (a
  // declined overwrite) is not passed on.
  const QString path = QDir(ProjectRoot()).absoluteFilePath(fileName);
  WriteProjectFile(path);
  // Only the first file saved becomes the project's file; a later SaveToFile to another name
  // leaves it as it is.
  if (projectFilePath_.isEmpty()) projectFilePath_ = path;
}

bool TProjectManager::SaveProject() {
  // A name is needed, and either a project folder or an existing file path.
  if (ProjectName.isEmpty() || (ProjectDir.isEmpty() && projectFilePath_.isEmpty())) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Error"), QStringLiteral("The project file path is not set."));
    return false;
  }
  // Returns false when the user keeps the changed file on disk; a write failure throws a
  // ProjectError.
  if (!projectFilePath_.isEmpty()) return WriteProjectFile(projectFilePath_);
  // A new project: its file does not exist yet. An existing file that was
  // never read into this model (a failed open) is not written over.
  const QString path = QDir(ProjectRoot()).absoluteFilePath(ProjectName + QStringLiteral(".zpr"));
  if (QFileInfo::exists(IoPath(path))) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Error"),
                          QStringLiteral("The project file was not opened and is left as it is: ") + path);
    return false;
  }
  WriteProjectFile(path);
  // Reached only when the write did not throw, so the path is never recorded for a file that was
  // not written.
  projectFilePath_ = path;
  return true;
}

void TProjectManager::LoadFromFile(const QString& fileName) {
  const QString path = QDir(ProjectRoot()).absoluteFilePath(fileName);
  const QString ioPath = IoPath(path);
  // Taken before the read: a link put there meanwhile is not taken for the
  // one the project was opened through.
  const TPathLink link = ProjectFileLinkOf(ioPath, heldFolder_ >= 0);
  const JsonLimits limits = ProjectFileLimits();
  QByteArray bytes;
  QString error;
  // The read is capped at limits.maxBytes. Any status other than Ok (missing, too large, not a
  // regular file) throws before anything is parsed.
  if (ReadRegularFile(ioPath, static_cast<qint64>(limits.maxBytes), &bytes, &error) != ReadStatus::Ok) {
    throw ProjectError(QStringLiteral("Could not open the project file %1: %2").arg(path, error));
  }
  OrderedJson document;
  // Parsed under the same limits, so an over-deep document is refused by the parser before
  // NodeFromJSON recurses.
  if (!ReadJsonBytes(bytes, document, &error, limits)) throw Invalid(path, error);
  TProjectManager fresh{Detached{}};
  // Set before reading because NodeFromJSON resolves each node's host path and checks containment
  // through ProjectDir and the held folder.
  fresh.ProjectDir = ProjectDir;
  fresh.heldFolder_ = heldFolder_;
  fresh.ReadProjectJson(document, path);
  // A file without "projectname" is named from the file: "/p/Game.zpr" gives "Game", and "a.b.zpr"
  // gives "a.b".
  if (fresh.ProjectName.isEmpty()) fresh.ProjectName = QFileInfo(path).completeBaseName();
  fresh.projectFilePath_ = path;
  fresh.projectFileLink_ = link;
  fresh.projectFileVersion_ = TFileVersion::Of(bytes);
  // This model is touched only here, after every read step succeeded; any throw above leaves it
  // unchanged.
  TakeProjectFrom(fresh);
}

void TProjectManager::ReadProjectJson(const OrderedJson& document, const QString& path) {
  if (!document.is_object()) throw Invalid(path, QStringLiteral("the top level is not an object"));
  ProjectName = JsonStringMember(document, "projectname");
  Description = JsonStringMember(document, "description");
  MainFileName = JsonStringMember(document, "mainfilename");
  MainFileId = Int32Member(document, "mainfileid", 0);
  ActiveEsp32ProfileId = JsonStringMember(document, "active_esp32_profile_id");
  // A missing chip reads as "ESP32", the value ClearProject also sets.
  ActiveEsp32Chip = JsonStringMember(document, "active_esp32_chip", QStringLiteral("ESP32"));
  Roots.clear();
  NodeById.clear();
  auto nodes = document.find("nodes");
  if (nodes != document.end()) {
    if (!nodes->is_array()) throw Invalid(path, QStringLiteral("\"nodes\" is not an array"));
    for (const OrderedJson& element : *nodes) {
      if (!element.is_object()) throw Invalid(path, QStringLiteral("a node is not an object"));
      // Each root is read at depth 0; any bad node throws, discarding the whole read.
      AddRootNode(NodeFromJSON(element, path, 0));
    }
  }
  // NextNodeId comes after the largest id read, raised to "nextnodeid" when that is larger. A
  // missing or unreadable value falls back to 0 and changes nothing.
  NextNodeId = MaxNodeId() + 1;
  NextNodeId = std::max(NextNodeId, Int32Member(document, "nextnodeid", 0));
  // Base folders missing from the file are added and created on disk, and a folder whose name
  // differs only in letter case is reused; this can throw.
  EnsureBaseFolders();
}

std::unique_ptr<TProjectNode> TProjectManager::NodeFromJSON(const OrderedJson& json, const QString& path, int depth) {
  if (depth > kMaxTreeDepth) throw Invalid(path, QStringLiteral("the project tree is nested too deeply"));
  // NewNode advances NextNodeId, but the id is replaced from the file right away, and
  // ReadProjectJson then recomputes NextNodeId from the largest id read.
  auto node = NewNode();
  node->Id = Int32Member(json, "id", 0);
  node->Name = JsonStringMember(json, "name");
  node->FileName = JsonStringMember(json, "filename");
  node->RelativePath = JsonStringMember(json, "filepathrelative");
  // Each pair of backslashes in the stored path is collapsed into one.
  node->RelativePath.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  node->FullPath = HostPathOf(node->RelativePath);
  // An absolute path, or one resolving outside the project folder, fails the whole read, so no
  // node ever points outside the project.
  if (!node->RelativePath.isEmpty() && (IsAbsoluteRelativePath(node->RelativePath) || !IsInsideProject(node->FullPath))) {
    throw Invalid(path, QStringLiteral("the path \"%1\" lies outside the project folder")
                            .arg(ShownRelativePath(node->RelativePath)));
  }
  // A missing or non-integer "filesize" falls back to the file's size on disk.
  node->FileSize = IntegerMember(json, "filesize", INT64_MIN, INT64_MAX).value_or(SizeOnDisk(IoPath(node->FullPath)));
  int32_t kind = Int32Member(json, "nodetype", pnFolder);
  // A code node whose file name is a text document is read as a text document node.
  if (kind == pnCode && IsTextDocumentName(node->FileName)) kind = pnTextDocument;
  node->InitKind(kind);

  auto metadataMember = json.find("metadata");
  // A missing or non-object "metadata" is read as empty, so each key takes its read default.
  static const OrderedJson kEmpty = OrderedJson::object();
  const OrderedJson& metadata =
      metadataMember != json.end() && metadataMember->is_object() ? *metadataMember : kEmpty;
  for (const NodeMetadataKey& key : MetadataKeysOf(kind)) {
    auto found = metadata.find(key.key);
    switch (key.type) {
      case NodeMetadataKey::Type::Integer:
        node.get()->*key.integer = Int32Member(metadata, key.key, static_cast<int32_t>(key.readDefault));
        break;
      case NodeMetadataKey::Type::Double:
        // Any JSON number is accepted here, whole or not; other values take the read default.
        node.get()->*key.real = found != metadata.end() && found->is_number() ? found->get<double>() : key.readDefault;
        break;
      case NodeMetadataKey::Type::Boolean:
        // A Boolean key with no member has nothing to read into; NodeToJSON writes its default for
        // it.
        if (key.boolean == nullptr) break;
        node.get()->*key.boolean = found != metadata.end() && found->is_boolean() ? found->get<bool>() : key.readDefault != 0;
        break;
    }
  }

  auto children = json.find("children");
  if (children != json.end()) {
    if (!children->is_array()) throw Invalid(path, QStringLiteral("\"children\" is not an array"));
    for (const OrderedJson& element : *children) {
      if (!element.is_object()) throw Invalid(path, QStringLiteral("a node is not an object"));
      auto child = NodeFromJSON(element, path, depth + 1);
      // Children listed under a file are dropped (and not written back).
      if (AddChildNode(node.get(), child) == nullptr) UnregisterTree(child.get());
    }
  }
  // Registered after its children, which registered themselves in their own calls. emplace leaves
  // an id that is already present unchanged, so with duplicate ids the node registered first stays
  // in NodeById.
  RegisterNode(node.get());
  return node;
}

void TProjectManager::TakeProjectFrom(TProjectManager& other) {
  // ParsedCodeNodes points into the old tree, which the swap hands to other, and it is destroyed
  // with it.
  ParsedCodeNodes.clear();
  // The old tree moves to other and is destroyed with it. ProjectDir is not copied, so callers set
  // it themselves.
  std::swap(Roots, other.Roots);
  std::swap(NodeById, other.NodeById);
  NextNodeId = other.NextNodeId;
  ProjectName = other.ProjectName;
  Description = other.Description;
  MainFileName = other.MainFileName;
  MainFileId = other.MainFileId;
  ActiveEsp32ProfileId = other.ActiveEsp32ProfileId;
  ActiveEsp32Chip = other.ActiveEsp32Chip;
  projectFilePath_ = other.projectFilePath_;
  projectFileLink_ = other.projectFileLink_;
  projectFileVersion_ = other.projectFileVersion_;
  projectUnsaved_ = other.projectUnsaved_;
  heldFolder_ = other.heldFolder_;
  // Observers learn of the new tree only after every field has been taken over.
  Tell({TProjectChange::Kind::TreeReplaced});
}
