#include <gtest/gtest.h>

#include "core/component_singleton.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

using namespace cubefill;

namespace {

class Keeper : public ComponentSingleton<Keeper> {};

// A singleton belongs to its world: each world has its own, and one created in a world that is not the
// current one stays there.
TEST(ComponentSingletonWorldsTest, EachWorldHasItsOwnInstance) {
    engine::World first;
    Keeper* a = Keeper::CreateIn(first);
    engine::World second;  // now the current world
    EXPECT_EQ(Keeper::Find(), nullptr);
    Keeper* b = Keeper::CreateIn(second);
    EXPECT_EQ(Keeper::Instance(), b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(&a->GetWorld(), &first);
    EXPECT_EQ(&b->GetWorld(), &second);
    EXPECT_EQ(Keeper::FindIn(first), a);
    EXPECT_EQ(Keeper::FindIn(second), b);
    first.MakeCurrent();
    EXPECT_EQ(Keeper::Instance(), a);
    EXPECT_EQ(first.FindAll<Keeper>().size(), 1u);
    EXPECT_EQ(second.FindAll<Keeper>().size(), 1u);
}

TEST(ComponentSingletonWorldsTest, OneAddedToAnotherWorldStaysThere) {
    engine::World own;
    engine::World current;
    Keeper* k = own.CreateNode("keeper")->AddComponent<Keeper>();
    EXPECT_FALSE(k->GetNode()->IsDestroyed());  // not a duplicate of anything in its own world
    EXPECT_EQ(Keeper::FindIn(own), k);
    EXPECT_EQ(current.FindAll<Keeper>().size(), 0u);
    // A second one in the same world is the duplicate.
    engine::Node* extra = own.CreateNode("extra");
    extra->AddComponent<Keeper>();
    EXPECT_TRUE(extra->IsDestroyed());
}

TEST(ComponentSingletonWorldsTest, ALaterWorldGetsAFreshInstance) {
    {
        engine::World earlier;
        ASSERT_NE(Keeper::CreateIn(earlier), nullptr);
        ASSERT_NE(Keeper::Instance(), nullptr);
    }
    engine::World later;
    EXPECT_EQ(Keeper::Find(), nullptr);
    Keeper* k = Keeper::CreateIn(later);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(&k->GetWorld(), &later);
}

}  // namespace
