// The list items of an extract walk by the position of their entry's local
// header. The list walk gives every item that position, plus one, as item data;
// an extract walk reads them back once into a hash table, so that each entry
// finds its own item in constant time whatever the list's order. A search by
// name from the item found last would run round most of the list for each entry
// when archive order is not list order (quadratic in entries).
#pragma once

#include "platform/entry_list.h"
#include "platform/types.h"

struct ItemSlot {
  int32_t itemData;  // 0: empty
  int32_t item;
};

struct ItemIndex {
  ItemSlot* slots;  // null: no index, every lookup finds nothing
  uint32_t mask;
};

// The item data the list walk gives the item of the entry whose header is at entryPos.
int32_t ItemDataOf(int32_t entryPos);
// Fills index from the item data of every item of list, in one pass.
void BuildItemIndex(ItemIndex& index, EntryList list);
// The item that the list walk added for the entry whose header is at entryPos;
// -1 when there is none.
int32_t ItemOfEntry(const ItemIndex& index, int32_t entryPos);
void ReleaseItemIndex(ItemIndex& index);
