/*
 * Tests the script key input binding against the shared platform keyboard focus. The C++ side
 * feeds text and deletions through that keyboard, script calls focus, blur and value assignment,
 * and the results come back from eval as joined strings. Each test starts from a dismissed
 * keyboard that accepts focus changes, a fresh view, and one input watched by a script log. The
 * last tests check that collecting the input or destroying the view releases the focus.
 */
#include "support/ScriptViewFixture.h"

#include "host/input/QZBindingKeyInput.h"
#include "platform/ui/KeyboardFocus.h"

#include <ostream>
#include <string>

namespace {

platform::KeyboardFocus& keyboard()
{
    return platform::KeyboardFocus::shared();
}

class QZBindingKeyInputTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // The keyboard is shared across tests, so refusal is cleared before any leftover focus is
        // dismissed and the view is made.
        keyboard().setRefusesFocusChanges(false);
        keyboard().dismiss();
        makeView();
        // Every event of `input` is logged as "type:target is input", a
        // keypress with its char and the value at that moment.
        eval("var log = [];"
             "function watch(input, name) {"
             "  ['focus', 'blur', 'delete', 'change'].forEach(function (type) {"
             "    input['on' + type] = function (e) { log.push(name + type + ':' + (e.target === input)); }; });"
             "  input.addEventListener('keypress', function (e) {"
             "    e.char = 'overwritten'; log.push(name + 'keypress:' + e.char + ':' + input.value); });"
             "}"
             "var input = new Quazel.KeyInput(); watch(input, '');");
    }
    void TearDown() override
    {
        keyboard().setRefusesFocusChanges(false);
        ScriptViewFixture::TearDown();
    }
};

TEST_F(QZBindingKeyInputTest, FocusTextDeleteAndBlur)
{
    EXPECT_EQ(eval("[input.isOpen(), input.focus(), input.isOpen(), input.value === ''].join()"), "false,true,true,true");
    keyboard().insertText("h\xC3\xA9");
    keyboard().insertText("!");
    // The delete fires a delete event but no change, and the value is still "hé!" afterwards.
    keyboard().deleteBackward();
    EXPECT_EQ(eval("input.value"), "h\xC3\xA9!");
    EXPECT_EQ(eval("[input.blur(), input.isOpen()].join()"), "true,false");
    // Each insertion logs a keypress and then a change. The keypress shows the inserted text even
    // though the listener assigned 'overwritten' to e.char first.
    EXPECT_EQ(eval("log.join('|')"),
              "focus:true|keypress:h\xC3\xA9:h\xC3\xA9|change:true|keypress:!:h\xC3\xA9!|change:true|delete:true|blur:true");
}

TEST_F(QZBindingKeyInputTest, SeveralCharactersAtOnceAreOneKeypress)
{
    eval("input.focus(); log = [];");
    // Two characters sent in one insertion make a single keypress whose char is "ab".
    keyboard().insertText("ab");
    EXPECT_EQ(eval("log.join('|') + '|' + input.value"), "keypress:ab:ab|change:true|ab");
}

TEST_F(QZBindingKeyInputTest, OnlyRealFocusChangesFire)
{
    // Blur without the focus and a second focus both return true, yet only the first real focus
    // fires an event.
    EXPECT_EQ(eval("[input.blur(), input.focus(), input.focus()].join() + '|' + log.join()"), "true,true,true|focus:true");
}

TEST_F(QZBindingKeyInputTest, AnotherInputTakingTheFocusBlursThisOne)
{
    eval("var other = new Quazel.KeyInput(); watch(other, 'other ');"
         "input.focus(); other.focus();");
    keyboard().insertText("x");
    // Focusing other blurs input first, so input's blur is logged before other's focus, and the
    // key goes only to other.
    EXPECT_EQ(eval("log.join('|')"), "focus:true|blur:true|other focus:true|other keypress:x:x|other change:true");
    EXPECT_EQ(eval("[input.isOpen(), other.isOpen(), input.value].join()"), "false,true,");
}

TEST_F(QZBindingKeyInputTest, ARefusedFocusChangeReturnsFalseAndFiresNothing)
{
    keyboard().setRefusesFocusChanges(true);
    // A refused focus returns false, leaves the input closed and logs nothing.
    EXPECT_EQ(eval("[input.focus(), input.isOpen(), log.length].join()"), "false,false,0");
    keyboard().setRefusesFocusChanges(false);
    eval("input.focus();");
    keyboard().setRefusesFocusChanges(true);
    // A refused blur returns false and keeps the input open, so only the earlier focus is logged.
    EXPECT_EQ(eval("[input.blur(), input.isOpen(), log.join()].join()"), "false,true,focus:true");
}

TEST_F(QZBindingKeyInputTest, ThePlatformTakingTheFocusAwayIsABlur)
{
    eval("input.focus();");
    keyboard().dismiss();
    EXPECT_EQ(eval("[input.isOpen(), log.join()].join()"), "false,focus:true,blur:true");
}

TEST_F(QZBindingKeyInputTest, KeysWithoutTheFocusDoNothing)
{
    keyboard().insertText("x");
    keyboard().deleteBackward();
    // With no first responder, neither the insertion nor the deletion reaches the input.
    EXPECT_EQ(eval("input.value + '|' + log.length"), "|0");
}

// name labels the case, assigned is script source put after "input.value =", and expected is the
// value read back.
struct ValueCase {
    const char* name;
    const char* assigned;
    const char* expected;
};

// ctest shows the case by its name.
void PrintTo(const ValueCase& value, std::ostream* out)
{
    *out << value.name;
}

class QZBindingKeyInputValueTest : public QZBindingKeyInputTest, public ::testing::WithParamInterface<ValueCase> {};

// The value starts as "old"; assignments fire nothing.
TEST_P(QZBindingKeyInputValueTest, Assignment)
{
    // onchange is replaced so that log.length counts only change events; it stays 0 because no
    // assignment fires one.
    eval("input.value = 'old'; input.onchange = function () { log.push('change'); };");
    eval(std::string("input.value = ") + GetParam().assigned + ";");
    EXPECT_EQ(eval("input.value + '|' + log.length"), std::string(GetParam().expected) + "|0");
}

// Null becomes the string "null". A throwing toString and a Symbol leave "old" in place.
const ValueCase kValueCases[] = {
    {"String", "'new'", "new"},
    {"Number", "12.5", "12.5"},
    {"Null", "null", "null"},
    {"Empty", "''", ""},
    {"ObjectWithToString", "({ toString: function () { return 'made'; } })", "made"},
    {"ToStringThrows", "({ toString: function () { throw new Error('no'); } })", "old"},
    {"Symbol", "Symbol('s')", "old"},
};
// The lambda names each instance by its case, as in Assignment/Null.
INSTANTIATE_TEST_SUITE_P(KeyInput, QZBindingKeyInputValueTest, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST_F(QZBindingKeyInputTest, TheNextResponderIsTheScriptView)
{
    auto* binding = bindingOf<QZBindingKeyInput>("input");
    ASSERT_NE(binding, nullptr);
    ASSERT_NE(binding->inputController(), nullptr);
    EXPECT_EQ(binding->inputController()->nextResponder(), view_.get());
}

TEST_F(QZBindingKeyInputTest, AnInputThatGoesAwayGivesUpTheFocus)
{
    // gone is reachable only inside the function. lost counts any blur or keypress it receives
    // after that.
    eval("var lost = 0;"
         "(function () { var gone = new Quazel.KeyInput(); gone.onblur = function () { ++lost; };"
         "  gone.addEventListener('keypress', function () { ++lost; }); gone.focus(); })();");
    ASSERT_NE(keyboard().firstResponder(), nullptr);
    collectGarbage();
    collectGarbage();
    // Collection frees the focus without firing gone's blur, and the later key reaches nothing, so
    // lost stays 0.
    EXPECT_EQ(keyboard().firstResponder(), nullptr);
    keyboard().insertText("x");
    EXPECT_EQ(evalNumber("lost"), 0);
    // The focus is free for the next one.
    EXPECT_EQ(eval("input.focus()"), "true");
}

TEST_F(QZBindingKeyInputTest, TheViewGoingAwayLeavesTheFocusFree)
{
    eval("input.focus();");
    destroyView();
    EXPECT_EQ(keyboard().firstResponder(), nullptr);
    // Nothing is checked after this insertion, only that it runs with the view gone.
    keyboard().insertText("x");
}

} // namespace
