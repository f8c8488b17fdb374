/*
 * Exercises the process-wide keyboard focus, which holds at most one text responder and routes
 * typed text and deletions to it alone. A responder takes the focus by asking the current holder
 * to resign. A refusing holder or a refusing platform leaves the focus as it was. Each change is
 * reported to observers with the new holder, or null while the focus is empty. SetUp clears the
 * shared state and registers a recording observer, so every test starts from no holder and an
 * empty change list.
 */
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/TextInputResponder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::KeyboardFocus;
using platform::TextInputResponder;

// Records what reaches it; can refuse to give up the focus.
class RecordingResponder : public TextInputResponder {
public:
    // Keeps a reference to the fixture's log, so each responder must go away before the fixture
    // does; the tests declare them as locals inside the test body.
    explicit RecordingResponder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    bool canBecomeFirstResponder() const override { return true; }
    // A refusal returns before logging, so a kept focus leaves no "resigns" line; otherwise the
    // base class does the actual giving up.
    bool resignFirstResponder() override
    {
        if (keepsFocus)
            return false;
        log_.push_back(name_ + " resigns");
        return TextInputResponder::resignFirstResponder();
    }
    // The focus only forwards a deletion when this reports text, as DeleteNeedsText shows.
    bool hasText() const override { return hasTextToDelete; }
    void insertText(const std::string& text) override { log_.push_back(name_ + " text " + text); }
    void deleteBackward() override { log_.push_back(name_ + " delete"); }

    // Tests that set this put it back to false before the responder goes out of scope.
    bool keepsFocus = false;
    bool hasTextToDelete = true;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class KeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singleton may still refuse changes or have a holder left over from an earlier test,
        // so both are cleared first.
        focus().setRefusesFocusChanges(false);
        focus().dismiss();
        // Registered after the dismissal, so that dismissal's change is not recorded; the returned
        // id is kept for removal.
        observer_ = focus().addObserver([this](TextInputResponder* first) { changes_.push_back(first); });
    }
    // The observer captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { focus().removeObserver(observer_); }

    static KeyboardFocus& focus() { return KeyboardFocus::shared(); }

    std::vector<std::string> log_;
    std::vector<TextInputResponder*> changes_;
    int observer_ = 0;
};

TEST_F(KeyboardFocusTest, OneResponderHoldsTheFocusAndGetsTheKeys)
{
    RecordingResponder a("a", log_);
    EXPECT_TRUE(a.becomeFirstResponder());
    EXPECT_TRUE(a.isFirstResponder());
    focus().insertText("hé");
    focus().deleteBackward();
    // An empty insertion reaches nobody, so the log holds two lines, not three.
    focus().insertText("");
    EXPECT_EQ(log_, (std::vector<std::string>{"a text hé", "a delete"}));
    EXPECT_EQ(changes_, (std::vector<TextInputResponder*>{&a}));
}

TEST_F(KeyboardFocusTest, KeysWithoutAFocusGoNowhere)
{
    RecordingResponder a("a", log_);
    focus().insertText("x");
    focus().deleteBackward();
    EXPECT_TRUE(log_.empty());
}

TEST_F(KeyboardFocusTest, DeleteNeedsText)
{
    RecordingResponder a("a", log_);
    a.hasTextToDelete = false;
    a.becomeFirstResponder();
    focus().deleteBackward();
    EXPECT_TRUE(log_.empty());
}

TEST_F(KeyboardFocusTest, TakingTheFocusAsksTheHolderToResign)
{
    RecordingResponder a("a", log_);
    RecordingResponder b("b", log_);
    ASSERT_TRUE(a.becomeFirstResponder());
    EXPECT_TRUE(b.becomeFirstResponder());
    EXPECT_TRUE(b.isFirstResponder());
    EXPECT_FALSE(a.isFirstResponder());
    EXPECT_EQ(log_, (std::vector<std::string>{"a resigns"}));
    // The focus passes through empty between holders: a gets it, a's resignation reports null,
    // then b.
    EXPECT_EQ(changes_, (std::vector<TextInputResponder*>{&a, nullptr, &b}));
}

TEST_F(KeyboardFocusTest, AHolderThatKeepsTheFocusKeepsIt)
{
    RecordingResponder a("a", log_);
    RecordingResponder b("b", log_);
    ASSERT_TRUE(a.becomeFirstResponder());
    a.keepsFocus = true;
    // b is turned down because a will not resign, so the focus stays with a.
    EXPECT_FALSE(b.becomeFirstResponder());
    EXPECT_TRUE(a.isFirstResponder());
    // Reset here so a can give up the focus normally before it is destroyed.
    a.keepsFocus = false;
}

TEST_F(KeyboardFocusTest, ResigningWithoutTheFocusIsGrantedAndChangesNothing)
{
    RecordingResponder a("a", log_);
    RecordingResponder b("b", log_);
    ASSERT_TRUE(a.becomeFirstResponder());
    EXPECT_TRUE(b.resignFirstResponder());
    EXPECT_TRUE(a.isFirstResponder());
    // Taking the focus again while already holding it is granted without a new change, so only a's
    // first gain is recorded.
    EXPECT_TRUE(a.becomeFirstResponder());
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(KeyboardFocusTest, ARefusingPlatformChangesNothing)
{
    RecordingResponder a("a", log_);
    RecordingResponder b("b", log_);
    ASSERT_TRUE(a.becomeFirstResponder());
    // While refusing, neither taking nor giving up the focus succeeds.
    focus().setRefusesFocusChanges(true);
    EXPECT_FALSE(b.becomeFirstResponder());
    EXPECT_FALSE(a.resignFirstResponder());
    EXPECT_TRUE(a.isFirstResponder());
    focus().setRefusesFocusChanges(false);
}

TEST_F(KeyboardFocusTest, AResponderThatCannotTakeTheFocusDoesNot)
{
    // The base class, which does not offer to take the focus, is turned down and the focus stays
    // empty.
    TextInputResponder plain;
    EXPECT_FALSE(plain.becomeFirstResponder());
    EXPECT_EQ(focus().firstResponder(), nullptr);
}

TEST_F(KeyboardFocusTest, DismissTakesTheFocusAway)
{
    RecordingResponder a("a", log_);
    ASSERT_TRUE(a.becomeFirstResponder());
    focus().dismiss();
    EXPECT_EQ(focus().firstResponder(), nullptr);
    // Dismissal goes through the holder's resignFirstResponder, hence the logged line.
    EXPECT_EQ(log_, (std::vector<std::string>{"a resigns"}));
}

TEST_F(KeyboardFocusTest, AResponderThatGoesAwayLeavesTheFocusFree)
{
    {
        // Destroying the holder empties the focus and reports null, but logs no resignation, so
        // later keys reach no one.
        auto a = std::make_unique<RecordingResponder>("a", log_);
        ASSERT_TRUE(a->becomeFirstResponder());
    }
    EXPECT_EQ(focus().firstResponder(), nullptr);
    focus().insertText("x");
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(changes_.back(), nullptr);
}

} // namespace
