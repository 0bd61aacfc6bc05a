// PerInstance<T>: a copy starts from a value-initialised T, assignment keeps the target's own
// value, and a registered field of that kind is the T it holds, marked per-instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/per_instance.h"

namespace stage::testing {
namespace {

// Declares no copy operations: the compiler's own do the work, and each PerInstance member decides
// for itself what a copy or an assignment does to it.
struct Holder {
    std::string setting = "kept";
    PerInstance<int> count;
    PerInstance<bool> ready;
    PerInstance<std::vector<int>> scratch;
    PerInstance<std::unique_ptr<int>> owned;
};

TEST(PerInstanceTest, ACopyTakesTheRestButStartsItsOwnStateAfresh) {
    Holder original;
    original.setting = "copied";
    // Plain assignment and += both reach the held int: 4 + 3 gives the 7 checked below.
    original.count = 4;
    original.count += 3;
    original.ready = true;
    original.scratch.push_back(9);
    original.owned = std::make_unique<int>(5);
    EXPECT_EQ(original.count, 7);
    EXPECT_TRUE(original.ready);
    EXPECT_EQ(*original.owned, 5) << "a class type's own members and operators are there";

    Holder copy = original;  // unique_ptr inside, yet the holder is copyable
    EXPECT_EQ(copy.setting, "copied");
    EXPECT_EQ(copy.count, 0);
    EXPECT_FALSE(copy.ready);
    EXPECT_TRUE(copy.scratch.empty());
    EXPECT_EQ(copy.owned, nullptr);

    // A value of its own that tells the outcomes apart: after the assignment, 7 would mean copied
    // and 0 reset, while 2 means left alone.
    copy.count = 2;
    copy = original;
    EXPECT_EQ(copy.count, 2) << "assignment leaves the target's own state";
    EXPECT_EQ(copy.setting, "copied");
}

class Counter : public Component {
    STAGE_COMPONENT(Counter, Component)

  public:
    int step = 1;
    PerInstance<int> total;
};

// Both fields are registered in the same way; the per-instance mark comes from the member's type.
STAGE_REGISTER(Counter) {
    type.Field("step", &Counter::step).Field("total", &Counter::total);
}

TEST(PerInstanceTest, ARegisteredFieldIsTheValueItHoldsMarkedPerInstance) {
    const FieldInfo* step = Counter::StaticType().FindField("step");
    const FieldInfo* total = Counter::StaticType().FindField("total");
    ASSERT_NE(step, nullptr);
    ASSERT_NE(total, nullptr);
    EXPECT_FALSE(step->perInstance);
    EXPECT_TRUE(total->perInstance);
    // The registered type is int and not the wrapper, so code that works on fields by type can
    // write through address() as to a plain int, as the cast below does.
    EXPECT_EQ(total->type, std::type_index(typeid(int)));
    Counter counter;
    *static_cast<int*>(total->address(counter)) = 12;
    EXPECT_EQ(counter.total, 12);
}

}  // namespace
}  // namespace stage::testing
