// The watches of the watch window, independent of the tree control: the root
// watches in the order they were added, and for every collection whose pages
// arrived, its entries keyed by the collection's name. Only the entries of
// fetched pages are held: a collection of ten million items costs what its
// fetched pages cost, and an entry not fetched yet reads as a placeholder.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class TSymbolNode;

struct TWatchItem {
  QString Name;          // root: the watch text; child: the expression that reaches it
  QString Value;
  QString TypeName;
  QString Scope;
  bool Evaluated = false;
  bool Expandable = false;
  QString ParentKey;     // child: its parent's Name
  int32_t Index = -1;    // child: its index in the parent collection
  QString DisplayName;   // child: "[3]", a property name or a key
  std::vector<int32_t> Dimensions;
  bool HasRef = false;
  QString RefId;
  QString RefType;
  // The parsed expression of Name (roots, and expandable children). Shared,
  // so that copies held by the tree or by a pending request stay valid.
  std::shared_ptr<const TSymbolNode> Node;
};

// The entries of one collection: its item count and the entries fetched so far.
struct TWatchChildren {
  int32_t Count = 0;
  std::map<int32_t, TWatchItem> Fetched;
};

class TWatchModel {
 public:
  int Count() const { return static_cast<int>(Items.size()); }
  // A copy of root index; an all-empty item when out of range.
  TWatchItem GetItem(int index) const;
  bool TryGetItem(int index, TWatchItem* item) const;
  int IndexOfName(const QString& name) const;
  bool FindByName(const QString& name, TWatchItem* item) const;

  // Appends a root ("..." for value and type); false when the name is watched.
  bool AddWatch(const QString& name, std::shared_ptr<const TSymbolNode> tree);
  bool UpdateWatch(const QString& name, const QString& value, const QString& type, const QString& scope, bool evaluated,
                   const std::vector<int32_t>& dimensions, bool hasRef, const QString& refId, const QString& refType);
  bool MarkCollection(const QString& name, const QString& type, const QString& scope,
                      const std::vector<int32_t>& dimensions, bool hasRef, const QString& refId, const QString& refType);
  void ResetEvaluated();
  bool DeleteWatch(int index);

  void RemoveChildren(const QString& key);
  const TWatchChildren* TryGetChildren(const QString& key) const;
  // Makes the list for the key when missing and raises its count to count
  // (never lowers it). No placeholder is stored.
  TWatchChildren& EnsureChildren(const QString& key, int32_t count);
  // The entry at index of the key's collection: fetched, or a placeholder
  // named "key[index]".
  TWatchItem ChildAt(const QString& key, int32_t index) const;
  static TWatchItem MakeChildItem(const QString& name, const QString& parentKey, int32_t index);

  // Applies the "items" of a page reply to the key's collection.
  void ApplyPageItems(const QString& key, const nlohmann::ordered_json& items);

  static bool IsExpandable(const QString& type, const QString& value);
  static QString FormatArrayIndex(int32_t index, const std::vector<int32_t>& dimensions);

  std::vector<TWatchItem> Items;
  std::map<QString, TWatchChildren> Children;
};

// The text of a JSON member: a string's text or a number's decimal form;
// nothing for other values or a missing member.
bool TryGetJSONString(const nlohmann::ordered_json& object, const char* name, QString* text);

// The sizes of an array's "dimensions" member (an array of whole numbers);
// an element that is not a whole number of 32 bits reads 0, which the index
// text shows as an error. Empty when the member is missing or not an array.
std::vector<int32_t> JsonDimensions(const nlohmann::ordered_json& object);
