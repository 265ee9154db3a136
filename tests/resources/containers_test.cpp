/*
 * Checks an object pool that lends out records, a doubly linked list of pointers, and a list that
 * holds each element once with the latest at its head. The pool tests follow records in and out
 * through the counters for pooled, lent and owned records. The list tests compare whole orders
 * through the Walk helpers, which also check links, tail and count, so a wrong link fails even
 * when the order looks right. The listed elements belong to the tests and must outlive the lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "resources/class_object_pool.h"
#include "resources/double_linked_list.h"

using namespace cubefill;

namespace {

struct Record {
    int value = 0;
};

// The elements from head to tail, checking that the backward links mirror the forward ones.
std::vector<int> Walk(const DoubleLinkedList<Record>& list) {
    std::vector<int> forward;
    const DoubleLinkedListNode<Record>* last = nullptr;
    for (auto* n = list.Head; n; n = n->next) {
        // Starting with `last` at null also checks that the head has no predecessor. These are
        // EXPECTs because a fatal gtest assertion cannot be used in a function that returns a
        // value.
        EXPECT_EQ(n->prev, last);
        forward.push_back(n->t->value);
        last = n;
    }
    // For an empty list `last` is still null, so the tail must be null too.
    EXPECT_EQ(list.Tail, last);
    std::vector<int> backward;
    // Walks from the tail but inserts at the front, so both vectors come out in head-to-tail order
    // and can be compared directly.
    for (auto* n = list.Tail; n; n = n->prev) backward.insert(backward.begin(), n->t->value);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(list.Count(), static_cast<int>(forward.size()));
    return forward;
}

std::vector<int> Walk(const CMapList<Record>& list) {
    return Walk(list.List());
}

}  // namespace

TEST(ClassObjectPoolTest, IsFilledUpFrontAndHandsOutItsOwnRecords) {
    ClassObjectPool<Record> pool(3);
    EXPECT_EQ(pool.PooledCount(), 3u);
    Record* a = pool.Spawn(false);
    Record* b = pool.Spawn(false);
    Record* c = pool.Spawn(false);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.PooledCount(), 0u);
    // With false an empty pool returns null; with true it makes a new record instead.
    EXPECT_EQ(pool.Spawn(false), nullptr);
    EXPECT_EQ(pool.NoRecycleCount(), 3);

    EXPECT_TRUE(pool.Recycle(a));
    EXPECT_EQ(pool.Spawn(false), a);  // a stack: the last one given back comes out first
    EXPECT_TRUE(pool.Recycle(a));
    EXPECT_TRUE(pool.Recycle(b));
    EXPECT_TRUE(pool.Recycle(c));
    EXPECT_EQ(pool.NoRecycleCount(), 0);
}

TEST(ClassObjectPoolTest, GrowsOnDemandAndDropsWhatExceedsItsSize) {
    ClassObjectPool<Record> pool(1);
    Record* a = pool.Spawn(true);
    Record* extra = pool.Spawn(true);  // the stack is empty: a fresh record
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extra, a);
    EXPECT_TRUE(pool.Recycle(a));
    // False means that the pool did not keep the record. It is gone by then, so the caller must
    // not touch the pointer again.
    EXPECT_FALSE(pool.Recycle(extra));  // full: deleted (ASan would flag a leak or double free)
    EXPECT_EQ(pool.PooledCount(), 1u);
    EXPECT_FALSE(pool.Recycle(nullptr));
}

TEST(ClassObjectPoolTest, ZeroSizeMeansNoLimit) {
    ClassObjectPool<Record> pool(0);
    std::vector<Record*> records;
    for (int i = 0; i < 5; ++i) records.push_back(pool.Spawn(true));
    // All five fit back in, whereas a pool of size 1 would have kept one and deleted the other
    // four.
    for (Record* r : records) EXPECT_TRUE(pool.Recycle(r));
    EXPECT_EQ(pool.PooledCount(), 5u);
}

// Counts live instances, so a test can see that the pool freed everything it made.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() { --live; }
    // With copying deleted, an instance can only come from the counting constructor, so `live`
    // cannot drift.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

TEST(ClassObjectPoolTest, RefusesPointersItCannotTakeBack) {
    ClassObjectPool<Record> pool(2);
    ClassObjectPool<Record> other(1);
    Record onStack;
    Record* mine = pool.Spawn(false);
    Record* theirs = other.Spawn(false);
    ASSERT_TRUE(mine && theirs);
    ASSERT_TRUE(pool.Recycle(mine));
    // Spawning and recycling once more proves that `mine` rests in the pool, which makes it the
    // already returned record in the cases below.
    Record* waiting = pool.Spawn(false);  // the record given back on top of the stack comes out again
    ASSERT_EQ(waiting, mine);
    ASSERT_TRUE(pool.Recycle(waiting));

    struct Case {
        const char* what;
        Record* pointer;
        const char* logged;
    };
    const Case cases[] = {
        {"a record on the stack of the caller", &onStack, "did not make"},
        {"a record of another pool", theirs, "did not make"},
        {"a record already given back", mine, "already in the pool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::ScopedLogCapture log;
        // Taken before the refused call, since a refusal may change neither the number of pooled
        // records nor the number still out.
        const size_t pooled = pool.PooledCount();
        const int out = pool.NoRecycleCount();
        EXPECT_FALSE(pool.Recycle(c.pointer));
        EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, c.logged));
        EXPECT_EQ(pool.PooledCount(), pooled);
        EXPECT_EQ(pool.NoRecycleCount(), out);
    }
    // The stack was not corrupted: two distinct records come out, then none.
    Record* first = pool.Spawn(false);
    Record* second = pool.Spawn(false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.Spawn(false), nullptr);
    // The refused call must not have taken the record over: its own pool still accepts it.
    EXPECT_TRUE(other.Recycle(theirs));
}

TEST(ClassObjectPoolTest, FreesEveryRecordItMadeWhenItGoes) {
    ASSERT_EQ(Counted::live, 0);
    {
        ClassObjectPool<Counted> pool(2);
        EXPECT_EQ(Counted::live, 2);
        Counted* a = pool.Spawn(false);
        // Left out on purpose, to show that the pool also frees records that were never returned.
        pool.Spawn(false);                    // never given back
        Counted* extra = pool.Spawn(true);    // made on demand
        Counted* dropped = pool.Spawn(true);  // given back into a full pool
        ASSERT_TRUE(a && extra && dropped);
        EXPECT_EQ(Counted::live, 4);
        EXPECT_EQ(pool.OwnedCount(), 4u);
        EXPECT_TRUE(pool.Recycle(a));
        EXPECT_TRUE(pool.Recycle(extra));
        EXPECT_FALSE(pool.Recycle(dropped));  // the stack holds two already: freed now
        EXPECT_EQ(Counted::live, 3);
        // Four were made: two up front and two on demand. One has been freed, two rest in the pool
        // and one is still out, which leaves three owned.
        EXPECT_EQ(pool.OwnedCount(), 3u);
        EXPECT_EQ(pool.PooledCount(), 2u);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(DoubleLinkedListTest, AddsAtBothEndsAndRemovesAnywhere) {
    // The list stores pointers to these elements, so the array is declared first and is destroyed
    // after the list.
    Record r[5] = {{0}, {1}, {2}, {3}, {4}};
    DoubleLinkedList<Record> list;
    auto* n1 = list.AddToHeader(&r[1]);
    list.AddToHeader(&r[0]);
    auto* n2 = list.AddToTail(&r[2]);
    auto* n3 = list.AddToTail(&r[3]);
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2, 3}));

    list.RemoveNode(n2);  // middle
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 3}));
    list.RemoveNode(n3);  // tail
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1}));
    list.RemoveNode(list.Head);  // head
    EXPECT_EQ(Walk(list), (std::vector<int>{1}));
    list.RemoveNode(n1);  // last one
    EXPECT_EQ(Walk(list), (std::vector<int>{}));
    EXPECT_EQ(list.Head, nullptr);
    // The cast picks the overload that takes a node, because a bare nullptr would fit the one
    // taking an element as well.
    EXPECT_EQ(list.AddToHeader(static_cast<DoubleLinkedListNode<Record>*>(nullptr)), nullptr);
}

TEST(DoubleLinkedListTest, MoveToHeadKeepsTheTailRight) {
    Record r[3] = {{0}, {1}, {2}};
    DoubleLinkedList<Record> list;
    auto* n0 = list.AddToTail(&r[0]);
    auto* n1 = list.AddToTail(&r[1]);
    auto* n2 = list.AddToTail(&r[2]);
    // Moving the tail is the delicate case: Tail must step back to n1 and its next link must
    // become null, both of which Walk checks.
    list.MoveToHead(n2);  // the tail: its predecessor becomes the tail
    EXPECT_EQ(Walk(list), (std::vector<int>{2, 0, 1}));
    list.MoveToHead(n0);  // from the middle
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2, 1}));
    list.MoveToHead(n0);  // already the head
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2, 1}));
    list.MoveToHead(nullptr);
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2, 1}));
    (void)n1;
}

TEST(CMapListTest, ListsEachElementOnceWithTheLatestAtTheHead) {
    Record r[4] = {{0}, {1}, {2}, {3}};
    CMapList<Record> list;
    for (Record& x : r) list.InsertToHead(&x);
    EXPECT_EQ(Walk(list), (std::vector<int>{3, 2, 1, 0}));
    // Element 1 moves from third place to the head, so 3, 2, 1, 0 becomes 1, 3, 2, 0 and the size
    // stays 4.
    list.InsertToHead(&r[1]);  // again: moved, not added
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(list.Size(), 4);
    EXPECT_EQ(list.Back(), &r[0]);

    // Moves a listed element to the head and returns true. For one that is not listed, as further
    // down, it returns false and does not insert it.
    EXPECT_TRUE(list.Reflesh(&r[0]));
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 3, 2}));
    // Drops the tail, the element untouched for longest, which is 2 at this point.
    list.Pop();
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 3}));
    EXPECT_FALSE(list.Find(&r[2]));
    EXPECT_FALSE(list.Reflesh(&r[2]));
    list.Remove(&r[1]);
    list.Remove(&r[2]);  // not listed: nothing
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 3}));
    EXPECT_EQ(list.Size(), 2);
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.Back(), nullptr);
    list.Pop();  // empty: nothing
}

TEST(CMapListTest, HoldsMoreElementsThanItsLinkPool) {
    // Sized once and never grown, so the addresses given to the list stay valid.
    std::vector<Record> records(1200);
    CMapList<Record> list;
    // The second round shows that popping and clearing leave the list fit for another 1200
    // inserts.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].value = static_cast<int>(i);
            list.InsertToHead(&records[i]);
        }
        EXPECT_EQ(list.Size(), 1200);
        for (size_t i = 0; i < 700; ++i) {
            // Elements leave in the order they were inserted, oldest first; 700 of 1200 go this
            // way, and Clear removes the other 500.
            EXPECT_EQ(list.Back(), &records[i]);
            list.Pop();
        }
        EXPECT_EQ(list.Size(), 500);
        list.Clear();
    }
}
