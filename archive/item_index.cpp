/*
 * Builds an open-addressing hash table from each list item's item data to the item's index, with
 * linear probing. A slot whose itemData is zero is empty, so item data of 0 or below is never
 * stored. Because the table has at least twice as many slots as items, at least half the slots
 * stay empty. A lookup therefore always reaches an empty slot and ends.
 */
#include "archive/item_index.h"

#include <string.h>

#include "platform/memory.h"

namespace {

const uint32_t kHashMultiplier = 0x9E3779B1u;

uint32_t SlotOf(int32_t itemData, uint32_t mask) {
  uint32_t hash = static_cast<uint32_t>(itemData) * kHashMultiplier;
  // The shift folds high bits of the product into the low bits that the mask keeps.
  return (hash ^ hash >> 15) & mask;
}

}  // namespace

// Adding one keeps a header at position 0 from giving item data 0, which would read as an empty
// slot.
int32_t ItemDataOf(int32_t entryPos) { return entryPos + 1; }

// Twice as many slots as items, at least, keep the probe sequences short.
void BuildItemIndex(ItemIndex& index, EntryList list) {
  index.slots = nullptr;
  index.mask = 0;
  int32_t count = ListCount(list);
  if (count <= 0) return;
  // Smallest power of two, at least 2, that is no less than twice the count: 5 items go 2, 4, 8,
  // 16, giving 16 slots and mask 15.
  uint32_t slots = 2;
  while (slots < 2u * static_cast<uint32_t>(count)) slots <<= 1;
  index.slots = static_cast<ItemSlot*>(AllocateMemory(slots * sizeof(ItemSlot)));
  memset(index.slots, 0, slots * sizeof(ItemSlot));
  index.mask = slots - 1;
  for (int32_t item = 0; item < count; ++item) {
    int32_t itemData = ListGetItemData(list, item);
    if (itemData <= 0) continue;
    uint32_t slot = SlotOf(itemData, index.mask);
    while (index.slots[slot].itemData && index.slots[slot].itemData != itemData) {
      slot = (slot + 1) & index.mask;
    }
    // Two items of one entry (never from a list walk): the first one counts.
    if (!index.slots[slot].itemData) index.slots[slot] = ItemSlot{itemData, item};
  }
}

int32_t ItemOfEntry(const ItemIndex& index, int32_t entryPos) {
  if (!index.slots) return -1;
  int32_t itemData = ItemDataOf(entryPos);
  // Probing stops at the first empty slot; an entry the list walk never added ends there with -1.
  for (uint32_t slot = SlotOf(itemData, index.mask); index.slots[slot].itemData;
       slot = (slot + 1) & index.mask) {
    if (index.slots[slot].itemData == itemData) return index.slots[slot].item;
  }
  return -1;
}

void ReleaseItemIndex(ItemIndex& index) {
  if (index.slots) ReleaseMemory(index.slots);
  index.slots = nullptr;
}
