// The in-memory entry list of the POSIX build answers as the stub's list box:
// sorted insertion with duplicates, and the exact search without regard to
// letter case that starts behind an index and wraps round.
#include "platform/entry_list.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <random>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "resources/resource_ids.h"
#include "tests/unit/support/test_ui.h"

namespace {

// The list box's search, item by item.
int32_t LinearFind(const std::vector<std::string>& names, int32_t after, const std::string& name) {
  // The steps run from 1 to count, so the search begins just behind after and reaches the item at
  // after itself last. With count 5 and after 3 it tries 4, 0, 1, 2, 3, and an after of -1 starts
  // at 0. With an empty list the loop never runs, so no modulo by zero happens.
  int32_t count = static_cast<int32_t>(names.size());
  for (int32_t step = 1; step <= count; ++step) {
    int32_t index = (after + step) % count;
    if (strcasecmp(names[static_cast<size_t>(index)].c_str(), name.c_str()) == 0) return index;
  }
  return -1;
}

TEST(EntryList, SortedWithDuplicatesAndSelection) {
  ResetTestUi();
  DialogLists dialog;
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES);
  // Only the list's own control ids give a list; any other id, such as 303, gives null.
  EXPECT_EQ(GetEntryList(&dialog, 303), nullptr);
  for (const char* name : {"b", "A", "a", "c", "B"}) ListAdd(list, name);
  ListAddDone(list);
  // The order ignores letter case and keeps duplicates, and an equal name goes behind those
  // already there. So "b" stays before "B", and "A", added before "a", stays in front of it.
  EXPECT_EQ(dialog.entries.names, (std::vector<std::string>{"A", "a", "b", "B", "c"}));
  EXPECT_EQ(ListCount(list), 5);
  // An index of -1 selects every item. The next line then deselects "a" alone, which leaves 4 of 5
  // selected.
  ListSetSel(list, true, -1);
  ListSetSel(list, false, 1);
  EXPECT_EQ(ListSelCount(list), 4);
  EXPECT_EQ(ListGetSel(list, 1), 0);
  EXPECT_GT(ListGetSel(list, 0), 0);
  // Any index outside 0..count-1 answers -1, unlike an item that is not selected, which answers 0.
  EXPECT_EQ(ListGetSel(list, 5), -1);
  EXPECT_EQ(ListGetSel(list, -1), -1);
  ListReset(list);
  EXPECT_EQ(ListCount(list), 0);
  // After the reset the list is empty, so the search has nothing to wrap round and finds nothing.
  EXPECT_EQ(ListFindExact(list, -1, "a"), -1);
}

TEST(EntryList, ItemDataFollowsItsItemThroughSorting) {
  DialogLists dialog;
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES);
  ListAdd(list, "m", 30);
  ListAdd(list, "z", 10);
  EXPECT_EQ(ListGetItemData(list, 1), 10);  // settled by the query
  // Each item's data is its first character's code, so the table on the next lines can tell where
  // each item went.
  for (const char* name : {"a", "M"}) ListAdd(list, name, name[0]);
  // An item added without data holds 0.
  ListAdd(list, "b");
  EXPECT_EQ(ListCount(list), 5);
  EXPECT_EQ(dialog.entries.names, (std::vector<std::string>{"a", "b", "m", "M", "z"}));
  const int32_t data[] = {'a', 0, 30, 'M', 10};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ListGetItemData(list, i), data[i]) << i;
  EXPECT_EQ(ListGetItemData(list, 5), 0);
  EXPECT_EQ(ListGetItemData(list, -1), 0);
}

TEST(EntryList, FindExactAnswersAsTheItemByItemSearch) {
  DialogLists dialog;
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES_SPARE);
  std::mt19937 random(5);
  const char* pool[] = {"a", "A", "ab", "b", "B", "b/", "c.txt", "C.TXT", "d", "zz"};
  // random() % 9 draws only from the first nine names, so "zz" is never added and stands for a
  // name the list lacks.
  for (int i = 0; i < 40; ++i) ListAdd(list, pool[random() % 9]);
  for (const char* name : pool) {
    // after runs from -1 through the last index, so every starting point, wrapping included, is
    // compared with LinearFind.
    for (int32_t after = -1; after < ListCount(list); ++after) {
      SCOPED_TRACE(std::string(name) + " after " + std::to_string(after));
      EXPECT_EQ(ListFindExact(list, after, name),
                LinearFind(dialog.spareEntries.names, after, name));
    }
  }
}

}  // namespace
