/*
 * Holds the watch list and the expanded children of its entries. Top-level items are kept in order
 * and looked up by name; child lists are keyed by the parent's name and hold a `Count` and the
 * elements fetched so far. `ChildAt` returns a "Loading..." placeholder until `ApplyPageItems`
 * stores the element from a page reply. Reply fields are read with `TryGetJSONString` and
 * `JsonDimensions`, which take numbers as well as strings. Expandable children get a parsed tree
 * of their own name.
 */
#include "ide/shell/core/debug/watch_model.h"

#include <cmath>

#include "ide/shell/core/debug/watch_expression.h"

using nlohmann::ordered_json;

namespace {

// Gives the fallback when the field is missing or is neither a string nor a number.
QString textOr(const ordered_json& object, const char* name, const QString& fallback) {
  QString text;
  return TryGetJSONString(object, name, &text) ? text : fallback;
}

}  // namespace

std::vector<int32_t> JsonDimensions(const ordered_json& object) {
  std::vector<int32_t> sizes;
  auto found = object.find("dimensions");
  if (found == object.end() || !found->is_array()) return sizes;
  for (const ordered_json& size : *found) {
    // Entries that are not whole numbers within 32 bits become 0 instead of being dropped, so [2,
    // 3.5, "x"] gives [2, 0, 0]; a missing field gives no sizes.
    const double value = size.is_number() ? size.get<double>() : 0;
    const bool whole = value >= INT32_MIN && value <= INT32_MAX && value == std::trunc(value);
    sizes.push_back(whole ? static_cast<int32_t>(value) : 0);
  }
  return sizes;
}

bool TryGetJSONString(const ordered_json& object, const char* name, QString* text) {
  if (!object.is_object()) return false;
  auto found = object.find(name);
  if (found == object.end()) return false;
  if (found->is_string()) {
    *text = QString::fromStdString(found->get<std::string>());
    return true;
  }
  // A number comes back as its JSON text: 3 gives "3" and 2.5 gives "2.5".
  if (found->is_number()) {
    *text = QString::fromStdString(found->dump());
    return true;
  }
  return false;
}

TWatchItem TWatchModel::GetItem(int index) const {
  TWatchItem item;
  // An index out of range leaves the default-constructed item.
  TryGetItem(index, &item);
  return item;
}

bool TWatchModel::TryGetItem(int index, TWatchItem* item) const {
  if (index < 0 || index >= Count()) return false;
  *item = Items[static_cast<size_t>(index)];
  return true;
}

int TWatchModel::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    // A linear scan; the first item with that name wins.
    if (Items[static_cast<size_t>(i)].Name == name) return i;
  }
  return -1;
}

bool TWatchModel::FindByName(const QString& name, TWatchItem* item) const { return TryGetItem(IndexOfName(name), item); }

bool TWatchModel::AddWatch(const QString& name, std::shared_ptr<const TSymbolNode> tree) {
  // A name already present is refused, and the new item shows "..." until `UpdateWatch` fills it.
  if (IndexOfName(name) >= 0) return false;
  TWatchItem item;
  item.Name = name;
  item.Value = QStringLiteral("...");
  item.TypeName = QStringLiteral("...");
  item.Node = std::move(tree);
  Items.push_back(std::move(item));
  return true;
}

bool TWatchModel::UpdateWatch(const QString& name, const QString& value, const QString& type, const QString& scope,
                              bool evaluated, const std::vector<int32_t>& dimensions, bool hasRef, const QString& refId,
                              const QString& refType) {
  int index = IndexOfName(name);
  if (index < 0) return false;
  TWatchItem& item = Items[static_cast<size_t>(index)];
  item.Value = value;
  item.TypeName = type;
  item.Scope = scope;
  item.Evaluated = evaluated;
  item.Dimensions = dimensions;
  item.HasRef = hasRef;
  item.RefId = refId;
  item.RefType = refType;
  // Whether the item can be expanded is worked out again from the new type and value.
  item.Expandable = IsExpandable(type, value);
  return true;
}

bool TWatchModel::MarkCollection(const QString& name, const QString& type, const QString& scope,
                                 const std::vector<int32_t>& dimensions, bool hasRef, const QString& refId,
                                 const QString& refType) {
  int index = IndexOfName(name);
  if (index < 0) return false;
  TWatchItem& item = Items[static_cast<size_t>(index)];
  item.TypeName = type;
  item.Scope = scope;
  item.Dimensions = dimensions;
  item.HasRef = hasRef;
  item.RefId = refId;
  item.RefType = refType;
  // The value is left as it was, and a collection always counts as evaluated and expandable.
  item.Evaluated = true;
  item.Expandable = true;
  return true;
}

void TWatchModel::ResetEvaluated() {
  for (TWatchItem& item : Items) item.Evaluated = false;
}

bool TWatchModel::DeleteWatch(int index) {
  if (index < 0 || index >= Count()) return false;
  QString name = Items[static_cast<size_t>(index)].Name;
  Items.erase(Items.begin() + index);
  // Only the child list keyed by this exact name is dropped.
  RemoveChildren(name);
  return true;
}

void TWatchModel::RemoveChildren(const QString& key) { Children.erase(key); }

const TWatchChildren* TWatchModel::TryGetChildren(const QString& key) const {
  auto found = Children.find(key);
  return found == Children.end() ? nullptr : &found->second;
}

TWatchChildren& TWatchModel::EnsureChildren(const QString& key, int32_t count) {
  // `operator[]` creates an empty list when none exists, and `Count` only grows: a smaller count
  // keeps the larger one.
  TWatchChildren& children = Children[key];
  if (count > children.Count) children.Count = count;
  return children;
}

TWatchItem TWatchModel::ChildAt(const QString& key, int32_t index) const {
  if (const TWatchChildren* children = TryGetChildren(key)) {
    auto fetched = children->Fetched.find(index);
    if (fetched != children->Fetched.end()) return fetched->second;
  }
  // An unfetched child is a placeholder named after the key, e.g. "a[3]" for key "a" and index 3.
  return MakeChildItem(QStringLiteral("%1[%2]").arg(key).arg(index), key, index);
}

TWatchItem TWatchModel::MakeChildItem(const QString& name, const QString& parentKey, int32_t index) {
  TWatchItem item;
  item.Name = name;
  item.Value = QStringLiteral("Loading...");
  item.TypeName = QStringLiteral("Loading...");
  item.ParentKey = parentKey;
  item.Index = index;
  item.DisplayName = QStringLiteral("[%1]").arg(index);
  return item;
}

bool TWatchModel::IsExpandable(const QString& type, const QString& value) {
  // Type names are matched as substrings, ignoring case, so "integer[]" and "ArrayList" both
  // expand; so does a value starting with '{'.
  if (type.contains(QLatin1Char('['))) return true;
  QString lower = type.toLower();
  for (const char* kind : {"array", "list", "map", "instance", "struct", "sprite", "scene", "gridmap"}) {
    if (lower.contains(QLatin1String(kind))) return true;
  }
  return value.startsWith(QLatin1Char('{'));
}

QString TWatchModel::FormatArrayIndex(int32_t index, const std::vector<int32_t>& dimensions) {
  if (dimensions.empty()) return QStringLiteral("[%1]").arg(index);
  int64_t total = 1;
  for (int32_t size : dimensions) {
    if (size <= 0) return QStringLiteral("[ErrorEnDim:%1]").arg(index);
    total *= size;
    // Capping the product keeps it from overflowing across many dimensions.
    if (total > INT32_MAX) total = INT32_MAX;  // an index never reaches past this
  }
  // The range check comes before the negative check.
  if (total > 0 && index >= total) return QStringLiteral("[Idx FueraDeRango:%1]").arg(index);
  if (index < 0) return QStringLiteral("[Idx Inválido:%1]").arg(index);
  std::vector<int32_t> coordinates(dimensions.size());
  int32_t rest = index;
  // Row-major decomposition, last dimension fastest: dimensions [2, 3] and index 4 give 4 % 3 = 1,
  // then 1 % 2 = 1, so "[1][1]".
  for (size_t k = dimensions.size(); k-- > 0;) {
    coordinates[k] = rest % dimensions[k];
    rest /= dimensions[k];
  }
  QString result;
  for (int32_t coordinate : coordinates) result += QStringLiteral("[%1]").arg(coordinate);
  return result;
}

void TWatchModel::ApplyPageItems(const QString& key, const ordered_json& items) {
  auto list = Children.find(key);
  // Only a key already set up by `EnsureChildren` takes items; a missing key or a non-array reply
  // is ignored.
  if (list == Children.end() || !items.is_array()) return;
  TWatchChildren& children = list->second;
  TWatchItem root;
  // Multi-dimensional labels are used only when the key names a top-level watch of type "array"
  // with dimensions.
  bool rootArray = FindByName(key, &root) && !root.Dimensions.empty() && root.TypeName == QStringLiteral("array");
  for (const ordered_json& element : items) {
    if (!element.is_object()) continue;
    auto indexMember = element.find("index");
    int64_t index = indexMember != element.end() && indexMember->is_number_integer() ? indexMember->get<int64_t>() : -1;
    // Elements without an integer index, or with one outside the list's `Count`, are skipped.
    if (index < 0 || index >= children.Count) continue;
    TWatchItem child = MakeChildItem(QString(), key, static_cast<int32_t>(index));
    child.Value = textOr(element, "value", QStringLiteral("N/A"));
    child.Evaluated = true;
    QString refId;
    child.HasRef = TryGetJSONString(element, "ref_id", &refId);
    child.RefId = child.HasRef ? refId : QString();
    child.RefType = textOr(element, "ref_type", QString());
    QString property;
    QString mapKey;
    // A property element becomes "key.property", as in "p.x".
    if (TryGetJSONString(element, "property", &property)) {
      child.TypeName = textOr(element, "type", QStringLiteral("unknown"));
      child.DisplayName = property;
      child.Name = key + QLatin1Char('.') + property;
    } else if (TryGetJSONString(element, "key", &mapKey)) {
      child.TypeName = textOr(element, "value_type", QStringLiteral("unknown"));
      child.DisplayName = mapKey;
      // An integer map key gives m[3]; other keys are quoted with inner quotes escaped, so key a"b
      // under m gives m["a\"b"].
      if (textOr(element, "key_type", QString()) == QStringLiteral("integer")) {
        child.Name = QStringLiteral("%1[%2]").arg(key, mapKey);
      } else {
        QString escaped = mapKey;
        escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        child.Name = QStringLiteral("%1[\"%2\"]").arg(key, escaped);
      }
    } else {
      child.TypeName = textOr(element, "type", QStringLiteral("unknown"));
      child.DisplayName = rootArray ? FormatArrayIndex(static_cast<int32_t>(index), root.Dimensions)
                                    : QStringLiteral("[%1]").arg(index);
      child.Name = key + child.DisplayName;
    }
    child.Expandable = IsExpandable(child.TypeName, child.Value);
    // Only expandable children get a tree, parsed from their full name.
    if (child.Expandable && !child.Name.trimmed().isEmpty()) child.Node = ParseWatchExpression(child.Name);
    child.Dimensions.clear();
    // A later reply for the same index replaces the stored element.
    children.Fetched[static_cast<int32_t>(index)] = std::move(child);
  }
}
