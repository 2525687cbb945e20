#include <strings.h>

#include <algorithm>

#include "platform/entry_list.h"
#include "platform/posix/posix_host.h"
#include "resources/resource_ids.h"

namespace {

bool NameLess(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Merges the pending names into the sorted items: sorted among themselves in the
// order they were added, each behind the items it equals (as the list box puts a
// new item behind its equals). One pass over the items, however many were added.
void Settle(EntryListModel& model) {
  if (model.itemData.size() != model.names.size()) model.itemData.resize(model.names.size(), 0);
  if (model.selected.size() != model.names.size()) model.selected.resize(model.names.size(), false);
  if (model.pending.empty()) return;
  std::stable_sort(model.pending.begin(), model.pending.end(),
                   [](const EntryListModel::PendingItem& a, const EntryListModel::PendingItem& b) {
                     return NameLess(a.name, b.name);
                   });
  size_t total = model.names.size() + model.pending.size();
  std::vector<std::string> names;
  std::vector<bool> selected;
  std::vector<int32_t> itemData;
  names.reserve(total);
  selected.reserve(total);
  itemData.reserve(total);
  size_t old = 0;
  for (EntryListModel::PendingItem& item : model.pending) {
    while (old < model.names.size() && !NameLess(item.name, model.names[old])) {
      names.push_back(std::move(model.names[old]));
      selected.push_back(model.selected[old]);
      itemData.push_back(model.itemData[old]);
      ++old;
    }
    names.push_back(std::move(item.name));
    selected.push_back(false);
    itemData.push_back(item.itemData);
  }
  for (; old < model.names.size(); ++old) {
    names.push_back(std::move(model.names[old]));
    selected.push_back(model.selected[old]);
    itemData.push_back(model.itemData[old]);
  }
  model.names.swap(names);
  model.selected.swap(selected);
  model.itemData.swap(itemData);
  model.pending.clear();
}

EntryListModel& Model(EntryList list) {
  EntryListModel& model = *static_cast<EntryListModel*>(list);
  Settle(model);
  return model;
}

}  // namespace

EntryList GetEntryList(WindowHandle dialog, int32_t listId) {
  DialogLists* lists = static_cast<DialogLists*>(dialog);
  if (!lists) return nullptr;
  if (listId == IDC_ENTRIES) return &lists->entries;
  if (listId == IDC_ENTRIES_SPARE) return &lists->spareEntries;
  return nullptr;
}

void ListReset(EntryList list) {
  EntryListModel& model = *static_cast<EntryListModel*>(list);
  model.names.clear();
  model.selected.clear();
  model.itemData.clear();
  model.pending.clear();
}

void ListAdd(EntryList list, const char* name, int32_t itemData) {
  static_cast<EntryListModel*>(list)->pending.push_back({name, itemData});
}

void ListHoldRedraw(EntryList) {}

void ListAddDone(EntryList list) { Model(list); }

int32_t ListGetItemData(EntryList list, int32_t index) {
  EntryListModel& model = Model(list);
  if (index < 0 || index >= static_cast<int32_t>(model.names.size())) return 0;
  return model.itemData[static_cast<size_t>(index)];
}

int32_t ListFindExact(EntryList list, int32_t after, const char* name) {
  EntryListModel& model = Model(list);
  int32_t count = static_cast<int32_t>(model.names.size());
  if (count == 0) return -1;
  if (after < -1 || after >= count) after = -1;
  // The items are sorted by the very comparison that decides a match, so the
  // matches are one run of neighbours: the first of them behind `after`, or
  // else the first of the run, is what a search from `after` with wrap-around
  // finds. A binary search keeps a walk over thousands of entries linear.
  auto less = [](const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) < 0; };
  auto first = std::lower_bound(model.names.begin(), model.names.end(), name, less);
  if (first == model.names.end() || strcasecmp(first->c_str(), name) != 0) return -1;
  int32_t lo = static_cast<int32_t>(first - model.names.begin());
  int32_t hi = lo;
  while (hi < count && strcasecmp(model.names[static_cast<size_t>(hi)].c_str(), name) == 0) ++hi;
  if (after + 1 >= lo && after + 1 < hi) return after + 1;
  return lo;
}

int32_t ListGetSel(EntryList list, int32_t index) {
  EntryListModel& model = Model(list);
  if (index < 0 || index >= static_cast<int32_t>(model.names.size())) return -1;
  return model.selected[static_cast<size_t>(index)] ? 1 : 0;
}

void ListSetSel(EntryList list, bool select, int32_t index) {
  EntryListModel& model = Model(list);
  if (index == -1) {
    std::fill(model.selected.begin(), model.selected.end(), select);
  } else if (index >= 0 && index < static_cast<int32_t>(model.names.size())) {
    model.selected[static_cast<size_t>(index)] = select;
  }
}

int32_t ListSelCount(EntryList list) {
  const EntryListModel& model = Model(list);
  return static_cast<int32_t>(std::count(model.selected.begin(), model.selected.end(), true));
}

int32_t ListCount(EntryList list) { return static_cast<int32_t>(Model(list).names.size()); }
