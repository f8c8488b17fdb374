// Mistakes a game developer makes often, in the real script view with the
// bootstrap: each either works as in browsers or leaves a log line that says
// what went wrong.
#include "support/ScriptViewFixture.h"

#include "host/scripts/QZBootstrapScript.h"
#include "platform/runloop/RunLoop.h"

#include <ostream>
#include <string>

namespace {

// This is only an upper bound. runUntil returns as soon as the condition holds, so the full time
// is spent only when an expected log line never comes.
constexpr double kGenerousSeconds = 30;

// The script is evaluated in the view. After the frames and the wait, `check` is evaluated and its
// text is compared with `expected`.
struct MistakeCase {
    const char* name;
    const char* script;
    // Evaluated after a few frames (and once the condition holds).
    const char* check;
    const char* expected;
    // Text the log must hold, or none.
    const char* loggedLine;
};

void PrintTo(const MistakeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Rows whose check and expected are both "1" test only the log line. sounds/missing.wav is never
// written, while garbage.wav exists but holds no sound, so the two rows reach different failures
// and each log line must still give the full path.
const MistakeCase kCases[] = {
    {"NumericStringDelayRuns", "var ran = 0; setTimeout(function () { ran++; }, '10');", "ran", "1", nullptr},
    {"NumericStringIntervalRuns", "var ran = 0; var id = setInterval(function () { if (++ran === 2) clearInterval(id); }, ' 5 ');",
     "ran", "2", nullptr},
    {"CodeStringIsNotRunButLogged", "var ran = 0; var id = setTimeout('ran = 1', 10);", "ran + ',' + id", "0,undefined",
     "Error: setTimeout and setInterval take a function; a string of code is not run"},
    {"MissingSoundNamesItsFile", "var a = new Audio('sounds/missing.wav'); a.load();", "1", "1",
     "/App/sounds/missing.wav, Error = "},
    {"UndecodableSoundNamesItsFile", "var a = new Audio('sounds/garbage.wav'); a.load();", "1", "1",
     "/App/sounds/garbage.wav, Error = "},
    {"CircularRequireNamesTheCycle", "var a = require('cycle_a');", "a.name + ',' + a.sawB", "a,b",
     "Error: circular require: cycle_a -> cycle_b -> cycle_a"},
    {"CyclicObjectIsPrintedWithTheCycleMarked",
     "var o = { name: 'o', list: [1] }; o.self = o; o.list.push(o); var shared = {}; console.log(o, [shared, shared]);",
     "1", "1", "JS LOG: {\"name\":\"o\",\"list\":[1,\"[Circular]\"],\"self\":\"[Circular]\"} [{},{}]"},
};

class QZBootstrapScriptMistakesTest : public ScriptViewFixture, public ::testing::WithParamInterface<MistakeCase> {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // Resources are written before the view is made and the bootstrap is evaluated, so any
        // script that asks for them finds them.
        writeResource("App/sounds/garbage.wav", "RIFF this is no sound at all");
        // cycle_a and cycle_b require each other. The case expects a.sawB to be "b", so cycle_b
        // must still finish while the cycle is reported in the log.
        writeResource("App/cycle_a.js", "exports.name = 'a'; var b = require('cycle_b'); exports.sawB = b.name;");
        writeResource("App/cycle_b.js", "exports.name = 'b'; var a = require('cycle_a'); exports.sawA = a.name;");
        makeView(320, 568);
        // ASSERT stops the test when the bootstrap gives no value, with the log attached.
        // Otherwise every case would fail for a reason that has nothing to do with it.
        ASSERT_NE(QZBootstrapScript::evaluate(*view_), nullptr) << logText();
    }
};

TEST_P(QZBootstrapScriptMistakesTest, WorksAsInBrowsersOrSaysWhatWentWrong)
{
    const MistakeCase& c = GetParam();
    eval(c.script);
    // The first frames let short timers, such as the 10 ms and 5 ms delays in the table, fire
    // before the wait.
    tick(5);
    // Sounds load on a background queue.
    platform::RunLoop::main().runUntil(
        [&] { return !c.loggedLine || logText().find(c.loggedLine) != std::string::npos; }, kGenerousSeconds);
    // More frames after the wait let callbacks queued by the logged event run before the check.
    tick(5);
    EXPECT_EQ(eval(c.check), c.expected) << logText();
    if (c.loggedLine) {
        EXPECT_NE(logText().find(c.loggedLine), std::string::npos) << logText();
    }
    // Every case also requires that no RangeError reached the log, whether or not the case expects
    // a log line.
    EXPECT_EQ(logText().find("RangeError"), std::string::npos) << logText();
}

// Test names come from the name field, so they must be unique within kCases.
INSTANTIATE_TEST_SUITE_P(Table, QZBootstrapScriptMistakesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MistakeCase>& info) { return std::string(info.param.name); });

} // namespace
