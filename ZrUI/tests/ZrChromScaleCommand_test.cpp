// Zoom steps and their undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZrUI/ZrChart/ZrChromScaleCommand.h"

namespace {

// Records each state applied by name ("null" for the full range).
struct Recorder {
    // One entry per apply call, in call order, so a repeated state shows up as a repeated entry.
    std::vector<std::string> seen;
    void Attach(ZrChromScaleCommand& cmd)
    {
        // The lambda keeps a pointer to this recorder, so the recorder must still exist whenever
        // the command applies a state.
        cmd.m_ApplyFunc = [this](ZrChromScaleMementoState* s) {
            // The cast drops any fraction, so states are told apart by whole x1 values; the tests
            // give each state its own.
            seen.push_back(s ? std::to_string(static_cast<int>(s->m_x1)) : "null");
        };
    }
};

TEST(ZrChromScaleCommand, UndoReturnsStepByStepToTheFullRange)
{
    ZrMementoMgr stack;
    ZrChromScaleCommand cmd(&stack);
    Recorder r;
    r.Attach(cmd);
    cmd.Execute(1, 2, 3, 4);    // A
    cmd.Execute(10, 20, 3, 4);  // B
    cmd.UnExecute();
    // C is made after B was undone, so undoing C must lead back to A ("1") and not to B ("10").
    cmd.Execute(100, 200, 3, 4);  // C
    cmd.UnExecute();
    cmd.UnExecute();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"1", "10", "1", "100", "1", "null"}));
    EXPECT_EQ(cmd.GetCurrent(), nullptr);
}

TEST(ZrChromScaleCommand, UndoWithNothingZoomedAppliesTheFullRangeAgain)
{
    ZrMementoMgr stack;
    ZrChromScaleCommand cmd(&stack);
    Recorder r;
    r.Attach(cmd);
    cmd.UnExecute();
    cmd.UnExecute();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"null", "null"}));
    cmd.Execute(5, 6, 7, 8);
    // Do applies the current state once more without a new step: null, null, 5, 5 makes four
    // entries.
    cmd.Do();
    EXPECT_EQ(r.seen.back(), "5");
    EXPECT_EQ(r.seen.size(), 4u);
}

TEST(ZrChromScaleCommand, ACopyOwnsItsOwnCurrentStateAndNoneOfTheStack)
{
    ZrChromScaleStack stack;
    ZrChromScaleCommand cmd(&stack);
    Recorder r;
    r.Attach(cmd);
    cmd.Execute(1, 2, 3, 4);
    cmd.Execute(10, 20, 3, 4);
    {
        // The copy lives in its own scope so that its destructor runs before the original is
        // undone.
        ZrChromScaleCommand copy(cmd);
        ASSERT_NE(copy.GetCurrent(), nullptr);
        EXPECT_NE(copy.GetCurrent(), cmd.GetCurrent());
        EXPECT_EQ(copy.GetCurrent()->m_x1, 10);
    }
    // The copy is gone; the original's undo history is whole.
    cmd.UnExecute();
    cmd.UnExecute();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"1", "10", "1", "null"}));
}

TEST(ZrChromScaleCommand, EitherOrderOfDestructionFreesEveryStateOnce)
{
    // Under the address sanitizer a double free or a leak fails the test.
    for (bool commandFirst : {true, false}) {
        // Both objects are held by pointer so that the loop can destroy them in either order.
        auto stack = std::make_unique<ZrChromScaleStack>();
        auto cmd = std::make_unique<ZrChromScaleCommand>(stack.get());
        cmd->Execute(1, 2, 3, 4);
        cmd->Execute(10, 20, 3, 4);
        cmd->Execute(100, 200, 3, 4);
        // After this undo the second state is current again and the first is still to be undone,
        // so states remain to be freed when the two objects go.
        cmd->UnExecute();
        if (commandFirst) {
            cmd.reset();
            stack.reset();
        } else {
            stack.reset();
            cmd.reset();
        }
    }
}

}  // namespace
