/*
 * Checks the callback value type that the event centre stores: it must call the right target and
 * also be comparable, so that a listener can later be removed by building an equal callback. Small
 * recording types and free functions act as targets, and the tests read back what they recorded.
 * Calls come first, then equality, including objects seen through a second base class, and last
 * the compile-time deduction and the printed type names. The free functions share one global list,
 * which a test must clear before using it.
 */
#include "core/callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cubefill;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    void OnInt(int value) { calls.push_back("int " + std::to_string(value)); }
    void OnOtherInt(int value) { calls.push_back("other " + std::to_string(value)); }
    void OnText(const std::string& text) { calls.push_back("text " + text); }
    void OnPair(int a, int b) { calls.push_back(std::to_string(a) + "," + std::to_string(b)); }
};

// The count is mutable so that a const method can record its call, which lets the tests bind
// through a pointer to const.
struct Counter {
    mutable int reads = 0;
    void Read(int) const { ++reads; }
};

struct Left {
    virtual ~Left() = default;
    int leftValue = 0;
};
struct Right {
    virtual ~Right() = default;
    virtual void Hit(int value) { hits.push_back(value); }
    std::vector<int> hits;
};
// With two polymorphic bases, the Right part does not start at the object's own address. The
// factor of ten shows that the override ran and not the base method.
struct Both : Left, Right {
    void Hit(int value) override { Right::Hit(value * 10); }
};

std::vector<int> gFreeCalls;
void FreeA(int value) {
    gFreeCalls.push_back(value);
}
// Stores the negated value, so the shared list shows which of the two functions was called.
void FreeB(int value) {
    gFreeCalls.push_back(-value);
}

// A type with no special printed name, declared in the unnamed namespace for the type name test.
struct Custom {};

}  // namespace

TEST(CallBackTest, InvokesTheNamedMethodOnTheNamedObject) {
    Recorder first;
    Recorder second;
    CallBack<int>(&first, &Recorder::OnInt)(7);
    CallBack<int>(&second, &Recorder::OnOtherInt)(8);
    CallBack<std::string>(&first, &Recorder::OnText)("hi");
    CallBack<int, int>(&second, &Recorder::OnPair)(1, 2);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"int 7", "text hi"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"other 8", "1,2"}));

    Counter counter;
    const Counter& readOnly = counter;
    CallBack<int>(&readOnly, &Counter::Read)(0);
    EXPECT_EQ(counter.reads, 1);
}

TEST(CallBackTest, InvokesFreeFunctionsAndBoundCallables) {
    gFreeCalls.clear();
    CallBack<int>{&FreeA}(3);
    CallBack<int>{&FreeB}(4);
    EXPECT_EQ(gFreeCalls, (std::vector<int>{3, -4}));

    int total = 0;
    // A lambda cannot be compared, so the owner's address and the key give the callback its
    // identity. The calls add 7 and 2, giving 9.
    auto bound = CallBack<int, int>::Bind(&total, "sum", [&total](int a, int b) { total += a + b; });
    bound(2, 5);
    bound(1, 1);
    EXPECT_EQ(total, 9);
}

TEST(CallBackTest, VirtualMethodThroughSecondBaseReachesTheOverride) {
    Both both;
    // The method is named through Right but the object is a Both, so the pointer has to be
    // adjusted and the call still dispatched virtually: 4 arrives as 40.
    CallBack<int>(&both, &Right::Hit)(4);
    EXPECT_EQ(both.hits, (std::vector<int>{40}));
}

TEST(CallBackTest, EqualityIsSameTargetAndSameMethod) {
    Recorder a;
    Recorder b;
    // Only the addresses of these two matter, as owners; their values are not read.
    int ownerA = 0;
    int ownerB = 0;
    auto noop = [](int) {};
    struct Case {
        const char* what;
        CallBack<int> left;
        CallBack<int> right;
        bool equal;
    };
    // Equality for bound callables looks at owner and key and ignores the callable itself. A bound
    // callback never equals a member callback here, even when its key spells the method's name.
    const std::vector<Case> cases = {
        {"same object, same method", {&a, &Recorder::OnInt}, {&a, &Recorder::OnInt}, true},
        {"same object, other method", {&a, &Recorder::OnInt}, {&a, &Recorder::OnOtherInt}, false},
        {"other object, same method", {&a, &Recorder::OnInt}, {&b, &Recorder::OnInt}, false},
        {"same free function", {&FreeA}, {&FreeA}, true},
        {"other free function", {&FreeA}, {&FreeB}, false},
        {"member against free function", {&a, &Recorder::OnInt}, {&FreeA}, false},
        {"same owner and key, other callables", CallBack<int>::Bind(&ownerA, "k", noop),
         CallBack<int>::Bind(&ownerA, "k", [&a](int v) { a.OnInt(v); }), true},
        {"same owner, other key", CallBack<int>::Bind(&ownerA, "k", noop),
         CallBack<int>::Bind(&ownerA, "j", noop), false},
        {"other owner, same key", CallBack<int>::Bind(&ownerA, "k", noop),
         CallBack<int>::Bind(&ownerB, "k", noop), false},
        {"bound against member of the owner",
         CallBack<int>::Bind(&a, "OnInt", noop),
         {&a, &Recorder::OnInt},
         false},
    };
    // Each pair is compared in both directions, so an equality that depends on operand order would
    // fail.
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what << " (reversed)";
    }
}

TEST(CallBackTest, DerivedAndBasePointersToOneObjectCompareEqual) {
    Both both;
    Right* asRight = &both;
    ASSERT_NE(static_cast<void*>(asRight), static_cast<void*>(&both));  // the second base sits at an offset
    // Both sides must be reduced to the same address before comparison; otherwise a listener added
    // through one pointer type could not be removed through the other.
    EXPECT_TRUE(CallBack<int>(&both, &Right::Hit) == CallBack<int>(asRight, &Right::Hit));
}

TEST(CallBackTest, DeducesArgumentTypesFromTheMethod) {
    Recorder recorder;
    Counter counter;
    // Deduction drops const and references, so a const std::string& parameter gives
    // CallBack<std::string>, and a const method gives the same type as a non-const one.
    static_assert(std::is_same_v<decltype(CallBack(&recorder, &Recorder::OnPair)), CallBack<int, int>>);
    static_assert(std::is_same_v<decltype(CallBack(&recorder, &Recorder::OnText)), CallBack<std::string>>);
    static_assert(std::is_same_v<decltype(CallBack(&counter, &Counter::Read)), CallBack<int>>);
    static_assert(std::is_same_v<decltype(CallBack(&FreeA)), CallBack<int>>);
    // A method whose parameters do not match the callback type is rejected at compile time.
    static_assert(!std::is_constructible_v<CallBack<float>, Recorder*, decltype(&Recorder::OnInt)>);
    static_assert(!std::is_constructible_v<CallBack<int>, Recorder*, decltype(&Recorder::OnPair)>);
    // A pointer to const cannot be paired with a method that may change the object.
    static_assert(!std::is_constructible_v<CallBack<int>, const Recorder*, decltype(&Recorder::OnInt)>);
    CallBack(&recorder, &Recorder::OnPair)(3, 4);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"3,4"}));
}

TEST(CallBackTest, TypeNamesAreReadable) {
    EXPECT_EQ(CallBack<>::TypeName(), "CallBack");
    EXPECT_EQ(CallBack<int>::TypeName(), "CallBack<int>");
    // The extra parentheses keep the comma between template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((CallBack<float, bool>::TypeName()), "CallBack<float, bool>");
    // Vectors and strings print under short names of their own; the event centre's mismatch
    // messages contain these texts, so changing one changes those messages too.
    EXPECT_EQ((CallBack<glm::vec3, glm::vec3>::TypeName()), "CallBack<Vector3, Vector3>");
    EXPECT_EQ((CallBack<double, std::string, int, bool, float>::TypeName()),
              "CallBack<double, string, int, bool, float>");
    EXPECT_EQ(CallBack<long>::TypeName(), "CallBack<long>");
    EXPECT_EQ(CallBack<Custom>::TypeName(), "CallBack<(anonymous namespace)::Custom>");
}
