/*
 * Ranks two blocks by cell count alone, so different blocks of the same size tie, as do two nulls.
 */
#include "leveldata/block.h"

namespace cubefill {

int BlockComparer::Compare(const Block* a, const Block* b) {
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    int ca = a->Count();
    int cb = b->Count();
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

}  // namespace cubefill
