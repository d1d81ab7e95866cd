// Property sets of abstract objects: the rows come from the library that made
// the object (vm/abstract_debug_view.h); here they become page items, member
// values and JSON summaries.
#include "vm/debugger/abstract_properties.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vm/abstract_debug_view.h"
#include "vm/debugger/values.h"

namespace {

// snprintf cuts text longer than 63 characters, so a huge value printed with "%.0f" (such as
// 1e300) comes back truncated rather than overflowing the buffer.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The page text and type of a plain property.
AbstractPageItem PageItemOf(const char* name, const DebugProperty& value) {
  // Every kind keeps its value in the double `number` except LIST. INTEGER prints it with no
  // decimals, so 3.0 shows as "3". FLOAT uses "%.6g", so 0.1234567 shows as "0.123457". A list
  // shows only its count, as "[3 items]". Any other kind shows "nil".
  switch (value.kind) {
    case DebugProperty::BOOLEAN: return {name, value.number != 0 ? "true" : "false", "boolean"};
    case DebugProperty::INTEGER: return {name, Format("%.0f", value.number), "integer"};
    case DebugProperty::FLOAT: return {name, Format("%.6g", value.number), "float"};
    case DebugProperty::LIST: return {name, "[" + std::to_string(AsList(value.list)->count) + " items]", "list"};
    case DebugProperty::BITMAP: return {name, "<bitmap>", "bitmap"};
    default: return {name, "nil", "nil"};
  }
}

// BITMAP yields a boolean (whether `number` is nonzero), not a bitmap, and a LIST yields its list
// value as is. The value depends on the kind, as in PageItemOf.
Value MemberValueOf(const DebugProperty& value) {
  switch (value.kind) {
    case DebugProperty::BOOLEAN:
    case DebugProperty::BITMAP: return BoolValue(value.number != 0);
    case DebugProperty::INTEGER: return IntValue((int32_t)value.number);
    case DebugProperty::FLOAT: return DoubleValue(value.number);
    case DebugProperty::LIST: return value.list;
    default: return NIL_VAL;
  }
}

// Lists recurse through DebuggerValueJson with one less level of depth. Integers go out as 64-bit,
// so they keep values beyond the 32 bits MemberValueOf gives them.
JsonNode* JsonOf(const DebugProperty& value, int depth) {
  switch (value.kind) {
    case DebugProperty::BOOLEAN:
    case DebugProperty::BITMAP: return JsonBooleanNew(value.number != 0);
    case DebugProperty::INTEGER: return JsonIntegerNew((int64_t)value.number);
    case DebugProperty::FLOAT: return JsonDoubleNew(value.number);
    case DebugProperty::LIST: return DebuggerValueJson(value.list, depth - 1);
    default: return JsonNullNew();
  }
}

// Null for a subtype with no debug view. The public functions below treat that as "no properties".
const AbstractDebugView* ViewOf(const ObjAbstract* object) { return AbstractDebugViewOf(object->subtype); }

// Only rows that carry a JSON name are compared, exactly and case-sensitively, and the first match
// in table order wins.
const DebugPropertyRow* RowByJsonName(std::span<const DebugPropertyRow> rows, const char* name) {
  for (const DebugPropertyRow& row : rows) {
    if (row.json != nullptr && std::strcmp(row.json, name) == 0) return &row;
  }
  return nullptr;
}

// A row without a `read` function is a list member, and the view itself builds its JSON under the
// row's JSON name. Other rows convert the value they read. Callers ignore the returned add result.
bool AddRowJson(JsonNode* object, const AbstractDebugView& view, const ObjAbstract* abstract,
                const DebugPropertyRow& row, int depth) {
  if (row.read == nullptr) return JsonObjectAdd(object, row.json, view.listMemberJson(abstract->payload, row.json));
  return JsonObjectAdd(object, row.json, JsonOf(row.read(abstract->payload), depth));
}

// A list member of a sprite as the debugger shows it; "nil" of type "unknown"
// without a payload or a view.
DebugListMember SpriteListMember(const ObjAbstract* sprite, const std::string& name) {
  const AbstractDebugView* view = ViewOf(sprite);
  if (sprite->payload == nullptr || view == nullptr) return {"nil", "unknown", {}};
  return view->listMember(sprite->payload, name);
}

}  // namespace

// -1 exactly when the subtype has no view. HasDebugProperties relies on that sign.
int32_t AbstractPropertyCount(const ObjAbstract* object) {
  const AbstractDebugView* view = ViewOf(object);
  return view != nullptr ? view->pageItemCount : -1;
}

bool HasDebugProperties(const ObjAbstract* object) { return AbstractPropertyCount(object) >= 0; }

// Rows without a page name are left out. List-member rows (no `read`) take their text and type
// from the view's listMember rather than PageItemOf.
std::vector<AbstractPageItem> AbstractPageItems(const ObjAbstract* object) {
  std::vector<AbstractPageItem> items;
  const AbstractDebugView* view = ViewOf(object);
  if (object->payload == nullptr || view == nullptr) return items;
  for (const DebugPropertyRow& row : view->rows) {
    if (row.page == nullptr) continue;
    if (row.read != nullptr) {
      items.push_back(PageItemOf(row.page, row.read(object->payload)));
    } else {
      const DebugListMember member = view->listMember(object->payload, row.page);
      items.push_back({row.page, member.text, member.type});
    }
  }
  return items;
}

// Only rows with a `read` function are searched, so list-member rows never match here. Each row
// may answer to several names. Null entries are skipped, and the first row in table order that
// matches wins.
bool DebuggerAbstractMember(const ObjAbstract* object, const std::string& name, Value* result) {
  const AbstractDebugView* view = ViewOf(object);
  if (object->payload == nullptr || view == nullptr) return false;
  for (const DebugPropertyRow& row : view->rows) {
    if (row.read == nullptr) continue;
    for (const char* candidate : row.names) {
      if (candidate != nullptr && strcasecmp(candidate, name.c_str()) == 0) {
        *result = MemberValueOf(row.read(object->payload));
        return true;
      }
    }
  }
  return false;
}

// Without a view the result is an empty object rather than null, and without a payload it is the
// empty, preallocated summary. A nonempty jsonOrder sets both the order and the selection: names
// with no matching row are skipped.
JsonNode* AbstractPropertiesJson(const ObjAbstract* object, int depth) {
  const AbstractDebugView* view = ViewOf(object);
  if (view == nullptr) return JsonObjectNew(0);
  JsonNode* summary = JsonObjectNew((uint32_t)view->rows.size());
  if (summary == nullptr || object->payload == nullptr) return summary;
  if (!view->jsonOrder.empty()) {
    for (const char* name : view->jsonOrder) {
      if (const DebugPropertyRow* row = RowByJsonName(view->rows, name)) AddRowJson(summary, *view, object, *row, depth);
    }
  } else {
    for (const DebugPropertyRow& row : view->rows) {
      if (row.json != nullptr) AddRowJson(summary, *view, object, row, depth);
    }
  }
  return summary;
}

bool DebuggerIsSpriteListMember(const std::string& name) {
  return name == "collider" || name == "velocity" || name == "acceleration" || name == "bodyType";
}

// total_items is the length of the text for bodyType (a text of "dynamic" gives 7) and the item
// count for the other members. It stays 0 when the member came back as "unknown", that is, with no
// payload or view.
JsonNode* DebuggerSpriteMemberValue(const ObjAbstract* sprite, const std::string& name, const char* scope,
                                    int32_t startOffset, int32_t endOffset) {
  const DebugListMember member = SpriteListMember(sprite, name);
  int64_t total = 0;
  if (member.type != "unknown") total = name == "bodyType" ? (int64_t)member.text.size() : (int64_t)member.items.size();
  JsonNode* description = JsonObjectNew(6);
  if (description == nullptr) return nullptr;
  JsonObjectAdd(description, "value", JsonStringNew(member.text.c_str()));
  JsonObjectAdd(description, "type", JsonStringNew(member.type.c_str()));
  JsonObjectAdd(description, "scope", JsonStringNew(scope));
  JsonObjectAdd(description, "startOffset", JsonIntegerNew(startOffset));
  JsonObjectAdd(description, "endOffset", JsonIntegerNew(endOffset));
  JsonObjectAdd(description, "total_items", JsonIntegerNew(total));
  return description;
}

// bodyType is always reported as type "unknown" with no items, and a collider without items as
// "nil". Paging takes items [page*size, min(total, size*(page+1))): with 5 items and size 2, page
// 1 gives items 2 and 3, and page 2 gives item 4 alone.
JsonNode* DebuggerSpriteMemberPage(const ObjAbstract* sprite, const std::string& name, int32_t page, int32_t size,
                                   const char* scope) {
  DebugListMember member = SpriteListMember(sprite, name);
  std::string type = member.type;
  if (name == "bodyType") {
    type = "unknown";
    member.items.clear();
  } else if (name == "collider" && member.items.empty()) {
    type = "nil";
  }
  const int64_t total = (int64_t)member.items.size();
  const int64_t first = (int64_t)page * size;
  const int64_t end = std::min<int64_t>(total, (int64_t)size * ((int64_t)page + 1));
  JsonNode* result = JsonObjectNew(7);
  JsonNode* items = JsonArrayNew((uint32_t)total);
  if (result == nullptr || items == nullptr) {
    JsonValueFree(result);
    JsonValueFree(items);
    return nullptr;
  }
  JsonObjectAdd(result, "type", JsonStringNew(type.c_str()));
  JsonObjectAdd(result, "scope", JsonStringNew(scope));
  JsonObjectAdd(result, "page_index", JsonIntegerNew(page));
  JsonObjectAdd(result, "page_size", JsonIntegerNew(size));
  JsonObjectAdd(result, "total_items", JsonIntegerNew(total));
  // The range error is only possible with at least one item. An empty member returns an empty page
  // with no error for any page index.
  if (total > 0 && (page < 0 || first >= total)) {
    JsonObjectAdd(result, "error", JsonStringNew("page_out_of_range"));
  } else {
    for (int64_t i = first < 0 ? 0 : first; i < end; i++) {
      JsonNode* item = JsonObjectNew(3);
      // An item whose object cannot be allocated is left out of the page; the reply is still sent.
      if (item == nullptr) continue;
      JsonObjectAdd(item, "index", JsonIntegerNew(i));
      JsonObjectAdd(item, "value", JsonStringNew(member.items[i].c_str()));
      JsonObjectAdd(item, "type", JsonStringNew(member.itemType));
      JsonArrayAdd(items, item);
    }
  }
  JsonObjectAdd(result, "items", items);
  return result;
}
