/*
 * Tests the native responder beneath key input directly, with no script view. It passes focus
 * changes, inserted text, deletions and its next responder to the object in its delegate field.
 * RecordingDelegate logs each call, while MinimalDelegate overrides only the next responder. The
 * last test shows that the responder runs with no delegate at all, or with a minimal one.
 */
#include "host/input/QZKeyInputDelegate.h"
#include "host/input/QZKeyInputResponder.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingDelegate : public QZKeyInputDelegate {
public:
    // Returns its own view so the test can compare pointers.
    platform::View* nextResponderForKeyInput(QZKeyInputResponder&) override { return &view; }
    void keyInputInsertText(QZKeyInputResponder&, const std::string& text) override { log.push_back("text " + text); }
    void keyInputDidDeleteBackwards(QZKeyInputResponder&) override { log.push_back("delete"); }
    void keyInputDidResignFirstResponderStatus(QZKeyInputResponder&) override { log.push_back("blur"); }
    void keyInputDidBecomeFirstResponder(QZKeyInputResponder&) override { log.push_back("focus"); }

    platform::View view{platform::Rect{0, 0, 10, 10}};
    std::vector<std::string> log;
};

// Implements only what is required.
class MinimalDelegate : public QZKeyInputDelegate {
public:
    platform::View* nextResponderForKeyInput(QZKeyInputResponder&) override { return nullptr; }
};

class QZKeyInputResponderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::KeyboardFocus::shared().setRefusesFocusChanges(false);
        // The keyboard focus is shared and outlives each test, so refusal is cleared and any old
        // focus dismissed.
        platform::KeyboardFocus::shared().dismiss();
        responder_.delegate = &delegate_;
    }

    RecordingDelegate delegate_;
    // Declared after delegate_, so it is destroyed first and never outlives the delegate it points
    // to.
    QZKeyInputResponder responder_;
};

TEST_F(QZKeyInputResponderTest, TellsOnlyRealFocusChanges)
{
    EXPECT_TRUE(responder_.becomeFirstResponder());
    EXPECT_TRUE(responder_.becomeFirstResponder());
    EXPECT_TRUE(responder_.resignFirstResponder());
    // Repeated become and resign calls both return true, but only the real changes reach the log.
    EXPECT_TRUE(responder_.resignFirstResponder());
    EXPECT_EQ(delegate_.log, (std::vector<std::string>{"focus", "blur"}));
}

TEST_F(QZKeyInputResponderTest, ARefusedChangeTellsNothing)
{
    platform::KeyboardFocus::shared().setRefusesFocusChanges(true);
    EXPECT_FALSE(responder_.becomeFirstResponder());
    EXPECT_TRUE(delegate_.log.empty());
    platform::KeyboardFocus::shared().setRefusesFocusChanges(false);
}

TEST_F(QZKeyInputResponderTest, LosingTheFocusToAnotherResponderIsABlur)
{
    RecordingDelegate otherDelegate;
    QZKeyInputResponder other;
    other.delegate = &otherDelegate;
    ASSERT_TRUE(responder_.becomeFirstResponder());
    ASSERT_TRUE(other.becomeFirstResponder());
    EXPECT_EQ(delegate_.log, (std::vector<std::string>{"focus", "blur"}));
    // The other responder taking the focus logs a blur on the first one, and only a focus on the
    // other.
    EXPECT_EQ(otherDelegate.log, (std::vector<std::string>{"focus"}));
}

TEST_F(QZKeyInputResponderTest, PassesKeysAndTheNextResponder)
{
    // hasText is true even though nothing has been inserted.
    EXPECT_TRUE(responder_.hasText());
    EXPECT_TRUE(responder_.canBecomeFirstResponder());
    EXPECT_EQ(responder_.nextResponder(), &delegate_.view);
    responder_.becomeFirstResponder();
    platform::KeyboardFocus::shared().insertText("ab");
    platform::KeyboardFocus::shared().deleteBackward();
    EXPECT_EQ(delegate_.log, (std::vector<std::string>{"focus", "text ab", "delete"}));
}

TEST_F(QZKeyInputResponderTest, WorksWithoutADelegateOrOptionalOperations)
{
    MinimalDelegate minimal;
    QZKeyInputResponder bare;
    // Without a delegate the next responder is null.
    EXPECT_EQ(bare.nextResponder(), nullptr);
    EXPECT_TRUE(bare.becomeFirstResponder());
    // These calls go straight to the responder, first with no delegate and then with one that
    // lacks the optional operations.
    bare.insertText("x");
    bare.deleteBackward();
    bare.delegate = &minimal;
    bare.insertText("x");
    bare.deleteBackward();
    EXPECT_TRUE(bare.resignFirstResponder());
}

} // namespace
