// The bootstrap script on its own: a bare script context whose `Quazel` is a
// recording fake made in script, so every call the bootstrap makes to the
// engine can be read back.
#include "host/QZScriptValue.h"
#include "host/scripts/QZBootstrapScript.h"
#include "host/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// `record` collects what the bootstrap asked of the fake engine; frame()
// runs the timers due at the next frame (every one-shot timer), as the
// script view would.
constexpr const char* kFakeQuazel = R"JS(
var record = { logs: [], timers: [], cleared: [], frameRequests: [], included: [], requires: [], made: {} };
function made(name) { record.made[name] = (record.made[name] || 0) + 1; }
function lastLog() { return record.logs[record.logs.length - 1]; }
function frame() {
    var due = record.timers.filter(function (t) { return !t.repeat && !t.done; });
    due.forEach(function (t) { t.done = true; t.callback(); });
}
var Quazel = {
    modules: {},
    missingScripts: { 'missing.js': true },
    QuazelCore: function () {
        made('QuazelCore');
        var core = this;
        this.devicePixelRatio = 2;
        this.screenWidth = 320;
        this.screenHeight = 568;
        this.orientation = 0;
        this.language = 'en';
        this.userAgent = 'Quazel/1.5 (test)';
        this.appVersion = '1.5';
        this.platform = 'x86_64';
        this.onLine = true;
        this.now = 0;
        this.log = function (text) { record.logs.push(String(text)); };
        this.performanceNow = function () { return core.now; };
        this.setTimeout = function (callback, delay) {
            record.timers.push({ callback: callback, delay: delay, argc: arguments.length, repeat: false });
            return record.timers.length;
        };
        this.setInterval = function (callback, delay) {
            record.timers.push({ callback: callback, delay: delay, argc: arguments.length, repeat: true });
            return record.timers.length;
        };
        this.clearTimeout = function (id) { record.cleared.push('timeout ' + id + '/' + arguments.length); };
        this.clearInterval = function (id) { record.cleared.push('interval ' + id + '/' + arguments.length); };
        this.requestAnimationFrame = function (callback) {
            record.frameRequests.push(arguments.length);
            return record.frameRequests.length;
        };
        this.cancelAnimationFrame = function (id) { record.cleared.push('frame ' + id + '/' + arguments.length); };
        this.include = function (path) {
            record.included.push(path);
            if (Quazel.missingScripts[path])
                return false;
            record.logs.push('ran ' + path);
            return true;
        };
        this.requireModule = function (id, module, exports) {
            record.requires.push(id);
            var body = Quazel.modules[id];
            return body ? body(module, exports) : undefined;
        };
    },
    Canvas: function () {
        made('Canvas');
        this.offsetTop = 1;
        this.offsetLeft = 2;
        this.offsetWidth = 300;
        this.offsetHeight = 400;
    },
    TouchInput: function () { made('TouchInput'); record.touchInput = this; },
    DeviceMotion: function () { made('DeviceMotion'); this.interval = 17; record.deviceMotion = this; },
    WindowEvents: function () { made('WindowEvents'); record.windowEvents = this; },
    Geolocation: function () { made('Geolocation'); },
    LocalStorage: function () { made('LocalStorage'); },
    KeyInput: function () { made('KeyInput'); },
    Image: function () { made('Image'); },
    Audio: function () { made('Audio'); },
    Video: function () { made('Video'); },
    HttpRequest: function () {},
    WebSocket: function () {}
};
)JS";

// A case is a script evaluated after the fake and the bootstrap, plus the text its completion
// value must become.
struct BootstrapCase {
    const char* name;
    const char* script;
    const char* expected;
};

// ctest shows the case by its name.
void PrintTo(const BootstrapCase& value, std::ostream* out)
{
    *out << value.name;
}

// Used by every table below. Each table gets its own suite prefix, so names only need to be unique
// within one table.
std::string caseName(const ::testing::TestParamInfo<BootstrapCase>& info)
{
    return info.param.name;
}

// Each test builds a new fixture and so a new context. Counters such as record.made therefore
// start from what the bootstrap alone created.
class QZBootstrapScriptTest : public ::testing::TestWithParam<BootstrapCase> {
protected:
    void SetUp() override
    {
        // The order matters: `Quazel` must exist before the bootstrap runs, because the bootstrap
        // constructs objects from it at once. OneCoreObjectCanvasAndStorage expects exactly one
        // QuazelCore, Canvas and LocalStorage before any case code runs.
        context_.evaluate(kFakeQuazel);
        context_.evaluate(QZBootstrapScript::text());
    }

    // Evaluates one script in the shared context and converts its completion value to text. When
    // there is no text, "<no text>" is returned, so the comparison fails instead of the test
    // crashing.
    std::string run(const char* script)
    {
        JSValueRef result = context_.evaluate(script);
        return scriptValueToString(context_.get(), result).value_or("<no text>");
    }

    ScriptTestContext context_;
};

// The case script sees `record`, `frame` and `lastLog` from the fake, since all three live in the
// same global scope as the bootstrap.
TEST_P(QZBootstrapScriptTest, Behaves)
{
    EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// ReadsCoreValuesOnce changes quazel after the bootstrap and still expects 2 and 320, so those
// values were copied when the bootstrap ran. orientation and navigator.onLine, by contrast, read
// quazel at each access: writing orientation = 5 leaves 90. Geolocation is constructed only at its
// first read and then reused. ConstructorsAreReadOnce nulls Quazel.Image and still finds Image, so
// the globals hold the constructors taken at bootstrap time. getElementById of an unknown id joins
// as an empty field. PrivateStateIsPrivate requires the bootstrap's own state to stay out of the
// global scope.
const BootstrapCase kWindowCases[] = {
    {"WindowIsTheGlobalObject",
     "[self === this, window === this, top === this, parent === this].join()", "true,true,true,true"},
    {"OneCoreObjectCanvasAndStorage",
     "[window.quazel instanceof Quazel.QuazelCore, record.made.QuazelCore, record.made.Canvas, record.made.LocalStorage,"
     " localStorage instanceof Quazel.LocalStorage].join()",
     "true,1,1,1,true"},
    {"ReadsCoreValuesOnce",
     "quazel.screenWidth = 1; quazel.devicePixelRatio = 3;"
     "[devicePixelRatio, innerWidth, innerHeight, screen.availWidth, screen.availHeight].join()",
     "2,320,568,320,568"},
    {"OrientationIsReadAtEachRead", "var a = orientation; quazel.orientation = 90; orientation = 5; [a, orientation].join()",
     "0,90"},
    {"Navigator",
     "[navigator.language, navigator.userAgent, navigator.appVersion, navigator.platform, navigator.onLine].join('|')",
     "en|Quazel/1.5 (test)|1.5|x86_64|true"},
    {"NavigatorOnLineIsLive", "quazel.onLine = false; String(navigator.onLine)", "false"},
    {"GeolocationIsMadeOnceAtFirstRead",
     "var before = record.made.Geolocation || 0; var a = navigator.geolocation; var b = navigator.geolocation;"
     "[before, a === b, a instanceof Quazel.Geolocation, record.made.Geolocation].join()",
     "0,true,true,1"},
    {"ScreenCanvas",
     "var r = canvas.getBoundingClientRect();"
     "[canvas instanceof Quazel.Canvas, canvas.type, r.top, r.left, r.width, r.height,"
     " document.getElementById('canvas') === canvas, document.getElementById('other')].join()",
     "true,canvas,1,2,300,400,true,"},
    {"ConstructorsAreReadOnce", "Quazel.Image = null; [Image !== null, typeof Audio, typeof Video, typeof XMLHttpRequest,"
     " XMLHttpRequest === Quazel.HttpRequest, WebSocket === Quazel.WebSocket].join()",
     "true,function,function,function,true,true"},
    {"TouchNamesAreThere", "['ontouchstart' in window, ontouchstart, ontouchend, ontouchmove].join()", "true,,,"},
    {"LocationAndDocument",
     "[location.href, document.location === location, document.documentElement === window, document.readyState,"
     " document.visibilityState, document.hidden, document.head.tagName, document.body.tagName].join()",
     "index,true,true,complete,visible,false,HEAD,BODY"},
    {"PrivateStateIsPrivate",
     "[typeof modules, typeof consoleTimers, typeof touchInput, typeof deviceMotion, typeof windowEvents].join()",
     "undefined,undefined,undefined,undefined,undefined"},
    {"EventConstructor",
     "var e = document.createEvent('custom'); var before = [e.type, e.cancelBubble, e.cancelable, e.target].join();"
     "e.initEvent('other', true, true); [before, e.type, e.cancelBubble, e.cancelable, e instanceof Event,"
     " typeof e.preventDefault, e.hasOwnProperty('stopPropagation')].join('|')",
     "custom,false,false,|other|true|true|true|function|true"},
};
// Instantiates the Window table under the "Window" prefix.
INSTANTIATE_TEST_SUITE_P(Window, QZBootstrapScriptTest, ::testing::ValuesIn(kWindowCases), caseName);

// Log lines are a level prefix followed by the arguments joined with spaces, with objects in JSON
// text. undefined and functions print as "undefined" because JSON gives them no text. "[Circular]"
// replaces only an object reached from inside itself. One object met twice side by side prints in
// full both times. The assert line has no LOG prefix and joins its arguments with ", ". TimeEnd
// subtracts performance times: 25.5 - 10 gives 15.5ms. A start at time 0 must still count, and
// ending an unknown or already ended name logs nothing.
const BootstrapCase kConsoleCases[] = {
    {"LogWritesOneLine", "console.log('a', 1, {b: 2}); lastLog()", "LOG: a 1 {\"b\":2}"},
    {"Levels",
     "console.debug('d'); console.info('i'); console.warn('w'); console.error('e'); record.logs.join('|')",
     "DEBUG: d|INFO: i|WARN: w|ERROR: e"},
    {"ValuesWithoutJSONText", "console.log(undefined, function () {}, null); lastLog()", "LOG: undefined undefined null"},
    {"NoArguments", "console.log(); lastLog()", "LOG:"},
    {"CyclicValueIsLoggedWithTheCycleMarked", "var o = {a: [1]}; o.self = o; o.a.push(o); console.log(o); lastLog()",
     "LOG: {\"a\":[1,\"[Circular]\"],\"self\":\"[Circular]\"}"},
    {"AValueMetTwiceSideBySideIsNoCycle", "var s = {n: 1}; console.log([s, s], {x: s, y: s}); lastLog()",
     "LOG: [{\"n\":1},{\"n\":1}] {\"x\":{\"n\":1},\"y\":{\"n\":1}}"},
    {"DetachedLogStillWorks", "var log = console.log; log('x'); lastLog()", "LOG: x"},
    {"AssertLogsOnlyWhenFalsy",
     "console.assert(true, 'no'); console.assert(0, 'a', 2, {}); console.assert('', 'b'); record.logs.join('|')",
     "Assertion failed: a, 2, [object Object]|Assertion failed: b"},
    {"TimeEnd", "quazel.now = 10; console.time('t'); quazel.now = 25.5; console.timeEnd('t'); lastLog()",
     "LOG: t: 15.5ms"},
    {"TimeEndPrintsExtraArgumentsAfterTheTime",
     "quazel.now = 1; console.time('t'); quazel.now = 6; console.timeEnd('t', 'extra', {a: 1}, 2); lastLog()",
     "LOG: t: 5ms extra {\"a\":1} 2"},
    {"TimeEndForgetsTheName",
     "quazel.now = 1; console.time('t'); console.timeEnd('t'); console.timeEnd('t'); console.timeEnd('never');"
     " record.logs.length",
     "1"},
    {"TimerStartedAtTimeZeroCounts", "console.time('z'); quazel.now = 3; console.timeEnd('z'); lastLog()",
     "LOG: z: 3ms"},
};
// Instantiates the Console table under the "Console" prefix.
INSTANTIATE_TEST_SUITE_P(Console, QZBootstrapScriptTest, ::testing::ValuesIn(kConsoleCases), caseName);

// 'lib/a' and 'lib/a.js' reach requireModule once, under the id without ".js", and then share one
// cached exports. module.id drops the ".js" while module.uri keeps the name as given. A missing
// module's empty exports are cached too, so it is asked for once. Exports of 0 are not cached, so
// 'z' is loaded twice. The 'constructor' row requires a cache that does not confuse module ids
// with members every object inherits.
const BootstrapCase kRequireCases[] = {
    {"ByIdAndByFileNameLoadsOnce",
     "Quazel.modules['lib/a'] = function (module, exports) { exports.n = 1; };"
     "var a = require('lib/a'); var b = require('lib/a.js');"
     "[a === b, a.n, record.requires.join()].join()",
     "true,1,lib/a"},
    {"ModuleObject",
     "var seen; Quazel.modules.m = function (module, exports) { seen = [module.id, module.uri, module.exports === exports]; };"
     "require('m.js'); seen.join()",
     "m,m.js,true"},
    {"ReplacedExports",
     "Quazel.modules.f = function (module) { module.exports = function () { return 7; }; };"
     "require('f')() + require('f')() + ',' + record.requires.length",
     "14,1"},
    {"MissingModuleGivesItsEmptyExportsOnce",
     "var a = require('missing'); var b = require('missing');"
     "[a === b, JSON.stringify(a), record.requires.length].join()",
     "true,{},1"},
    {"FalsyExportsAreLoadedAgain",
     "Quazel.modules.z = function (module) { module.exports = 0; }; require('z'); require('z'); record.requires.length",
     "2"},
    {"ModuleNamedLikeAnObjectMember",
     "Quazel.modules.constructor = function (module, exports) { exports.k = 'own'; }; require('constructor').k",
     "own"},
};
// Instantiates the Require table under the "Require" prefix.
INSTANTIATE_TEST_SUITE_P(Require, QZBootstrapScriptTest, ::testing::ValuesIn(kRequireCases), caseName);

// Every call reaches the core with exactly two arguments. A missing, NaN, null, empty or zero
// delay all arrive as 0, and extra script arguments are not passed on. The ids returned are the
// core's own: 1, then 2. requestAnimationFrame passes only the callback, so the element argument
// is dropped. A DOMContentLoaded listener runs through a one-shot timer of delay 1 at the next
// frame, with no arguments. After that the type's entry is deleted from document.events.
const BootstrapCase kTimerCases[] = {
    {"FalsyDelaysBecomeZero",
     "function f() {} setTimeout(f); setTimeout(f, NaN); setTimeout(f, null); setTimeout(f, ''); setTimeout(f, 0);"
     "setTimeout(f, 5); setInterval(f); setInterval(f, 20);"
     "record.timers.map(function (t) { return t.delay + '/' + t.argc + (t.repeat ? 'r' : ''); }).join()",
     "0/2,0/2,0/2,0/2,0/2,5/2,0/2r,20/2r"},
    {"ReturnsTheCoreObjectsId", "setTimeout(function () {}, 3) + ',' + setInterval(function () {}, 3)", "1,2"},
    {"ClearFunctionsPassTheId", "clearTimeout(4); clearInterval(5); cancelAnimationFrame(6); record.cleared.join()",
     "timeout 4/1,interval 5/1,frame 6/1"},
    {"AnimationFrameDropsTheElement",
     "var id = requestAnimationFrame(function () {}, canvas); [id, record.frameRequests.join()].join()", "1,1"},
    {"PerformanceNow", "quazel.now = 42.5; performance.now()", "42.5"},
    {"DOMContentLoadedRunsOnceAtTheNextFrame",
     "var n = 0; var args = -1; function f() { n++; args = arguments.length; }"
     "document.addEventListener('DOMContentLoaded', f); var before = n; frame();"
     "document.removeEventListener('DOMContentLoaded', f); frame();"
     "[before, n, args, record.timers[0].delay, document.events.hasOwnProperty('DOMContentLoaded')].join()",
     "0,1,0,1,false"},
};
// Instantiates the Timers table under the "Timers" prefix.
INSTANTIATE_TEST_SUITE_P(Timers, QZBootstrapScriptTest, ::testing::ValuesIn(kTimerCases), caseName);

// createElement matches exact lowercase names only: 'CANVAS' and 'Input' give plain HTMLElements
// with an uppercased tagName. 'canvas' makes a second Canvas, distinct from the screen canvas. A
// plain element's rect is the window, 0,0,320,568. Only 'load' listeners are kept, as onload, and
// removing one clears onload whatever function is passed. removeChild drops all three entries of
// x. getElementsByTagName ignores case and skips children without a string tagName. A script
// element with a src runs include at the next frame and then calls onload or onerror with the
// element as currentTarget. Without a src, nothing is scheduled.
const BootstrapCase kElementCases[] = {
    {"CreateElementTable",
     "var c = document.createElement('canvas');"
     "[c instanceof Quazel.Canvas, c.type, c === canvas, record.made.Canvas,"
     " document.createElement('CANVAS') instanceof HTMLElement, document.createElement('CANVAS').tagName,"
     " document.createElement('img') instanceof Quazel.Image,"
     " document.createElement('audio') instanceof Quazel.Audio,"
     " document.createElement('video') instanceof Quazel.Video,"
     " document.createElement('input') instanceof Quazel.KeyInput,"
     " document.createElement('textarea') instanceof Quazel.KeyInput,"
     " document.createElement('Input') instanceof HTMLElement].join()",
     "true,canvas,false,2,true,CANVAS,true,true,true,true,true,true"},
    {"PlainElement",
     "var d = document.createElement('div');"
     "[d.tagName, Array.isArray(d.children), d.children.length, JSON.stringify(d.style)].join()",
     "DIV,true,0,{}"},
    {"Attributes", "var d = document.createElement('div'); d.setAttribute('id', 'x'); [d.id, d.getAttribute('id')].join()",
     "x,x"},
    {"ElementRectIsTheWindow",
     "var r = document.createElement('div').getBoundingClientRect(); [r.top, r.left, r.width, r.height].join()",
     "0,0,320,568"},
    {"LoadListenerIsOnload",
     "var d = document.createElement('div'); function f() {} d.addEventListener('load', f); d.addEventListener('click', 1);"
     "var set = d.onload === f; d.removeEventListener('load', null); [set, d.onload, 'onclick' in d].join()",
     "true,,false"},
    {"RemoveChildRemovesEveryOccurrence",
     "var b = document.body; var x = document.createElement('p'); b.appendChild(x); b.appendChild(x);"
     "b.insertBefore(x, null); b.removeChild(x); b.children.length",
     "0"},
    {"GetElementsByTagName",
     "var b = document.body; var s1 = document.createElement('script'); var s2 = document.createElement('SCRIPT');"
     "b.appendChild({}); b.appendChild(null); b.appendChild(s1); b.appendChild({tagName: 5});"
     "b.insertBefore(s2, s1); b.appendChild(document.createElement('div'));"
     "var found = document.getElementsByTagName('sCrIpT');"
     "[found.length, found[0] === s1, found[1] === s2, document.getElementsByTagName('DIV').length,"
     " document.getElementsByTagName('Head')[0] === document.head, document.getElementsByTagName('body')[0] === document.body,"
     " document.getElementsByTagName('nothing').length].join()",
     "2,true,true,1,true,true,0"},
    {"ScriptElementRunsThenLoadsAtTheNextFrame",
     "var s = document.createElement('script'); s.src = 'lib/x.js';"
     "s.onload = function (e) { record.logs.push('load ' + e.type + ' ' + (e.currentTarget === s)); };"
     "s.onerror = function () { record.logs.push('error'); };"
     "var returned = document.body.appendChild(s) === s; var before = record.logs.length; frame();"
     "[returned, before, record.timers[0].delay, record.logs.join('|')].join()",
     "true,0,1,ran lib/x.js|load load true"},
    {"MissingScriptCallsOnerrorNotOnload",
     "var s = document.createElement('script'); s.src = 'missing.js';"
     "s.onload = function () { record.logs.push('load'); };"
     "s.onerror = function (e) { record.logs.push('error ' + e.type + ' ' + (e.currentTarget === s)); };"
     "document.body.appendChild(s); frame(); [record.included.join(), record.logs.join('|')].join('|')",
     "missing.js|error error true"},
    {"MissingScriptWithoutOnerrorIsQuiet",
     "var s = document.createElement('script'); s.src = 'missing.js'; s.onload = function () { record.logs.push('load'); };"
     "document.head.appendChild(s); frame(); [record.included.join(), record.logs.length].join()",
     "missing.js,0"},
    {"OtherElementsLoadNothing",
     "document.body.appendChild(document.createElement('div')); document.body.insertBefore(document.createElement('script'));"
     "record.timers.length",
     "0"},
};
// Instantiates the Elements table under the "Elements" prefix.
INSTANTIATE_TEST_SUITE_P(Elements, QZBootstrapScriptTest, ::testing::ValuesIn(kElementCases), caseName);

// Listeners on document, window and canvas share one list per type and are called in the order
// they were added, so the capture flag changes nothing. A listener removed during a dispatch is
// skipped at every one of its entries, including from a nested dispatch, while entries added
// during a dispatch wait for the next one. In the throw row, the first dispatch stops at boom and
// pushes its message; the second calls f; f is then removed and added again, and the third
// dispatch calls f once, giving "boom,f,f". Removing through window also removes the entry added
// through document.
const BootstrapCase kEventCases[] = {
    {"DispatchCallsInOrderWithTheEvent",
     "var seen = []; var ev = {type: 'custom'};"
     "document.addEventListener('custom', function (e) { seen.push('a' + (e === ev)); });"
     "window.addEventListener('custom', function (e) { seen.push('b'); }, true);"
     "canvas.addEventListener('custom', function (e) { seen.push('c'); });"
     "document.dispatchEvent(ev); document.dispatchEvent({type: 'nobody'}); seen.join()",
     "atrue,b,c"},
    {"ListenerRemovingItselfDoesNotHideTheNextOne",
     "var seen = []; function first() { seen.push('first'); document.removeEventListener('custom', first); }"
     "document.addEventListener('custom', first); document.addEventListener('custom', function () { seen.push('second'); });"
     "document.dispatchEvent({type: 'custom'}); document.dispatchEvent({type: 'custom'}); seen.join()",
     "first,second,second"},
    // As a button's touch ends the scene whose stage listens after it.
    {"ListenerRemovedByAnEarlierOneIsNotCalled",
     "var seen = []; function stage() { seen.push('stage'); }"
     "document.addEventListener('touchend', function () { seen.push('button');"
     " if (seen.length === 1) canvas.removeEventListener('touchend', stage); });"
     "canvas.addEventListener('touchend', stage); window.addEventListener('touchend', function () { seen.push('after'); });"
     "document.dispatchEvent({type: 'touchend'}); document.dispatchEvent({type: 'touchend'}); seen.join()",
     "button,after,button,after"},
    {"EveryEntryOfARemovedListenerIsSkipped",
     "var seen = []; function twice() { seen.push('twice'); }"
     "document.addEventListener('custom', function () { seen.push('first'); document.removeEventListener('custom', twice); });"
     "document.addEventListener('custom', twice); document.addEventListener('custom', twice);"
     "document.dispatchEvent({type: 'custom'}); seen.join()",
     "first"},
    // A listener removed and added again is a new entry: it waits for the
    // next event, as one added during the dispatch does.
    {"ListenerRemovedAndAddedAgainWaitsForTheNext",
     "var seen = []; function later() { seen.push('later'); } var n = 0;"
     "document.addEventListener('custom', function () { seen.push('first'); if (n++ === 0) {"
     " document.removeEventListener('custom', later); document.addEventListener('custom', later); } });"
     "document.addEventListener('custom', later);"
     "document.dispatchEvent({type: 'custom'}); document.dispatchEvent({type: 'custom'}); seen.join()",
     "first,first,later"},
    {"RemovalDuringANestedDispatchReachesTheOuterOne",
     "var seen = []; function last() { seen.push('last ' + depth); } var depth = 0;"
     "document.addEventListener('custom', function () { seen.push('outer ' + depth);"
     " if (depth++ === 0) document.dispatchEvent({type: 'custom'}); });"
     "document.addEventListener('custom', function () { document.removeEventListener('custom', last); });"
     "document.addEventListener('custom', last);"
     "document.dispatchEvent({type: 'custom'}); seen.join()",
     "outer 0,outer 1"},
    {"RemovalOfAnotherTypeDuringDispatchChangesNothing",
     "var seen = []; function f() { seen.push('f'); }"
     "document.addEventListener('custom', function () { document.removeEventListener('other', f); });"
     "document.addEventListener('custom', f); document.addEventListener('other', f);"
     "document.dispatchEvent({type: 'custom'}); document.dispatchEvent({type: 'other'}); seen.join()",
     "f"},
    // A listener that throws ends that dispatch (the caller logs it); the
    // next dispatch starts clean.
    {"AThrowingListenerLeavesLaterDispatchesWhole",
     "var seen = []; var thrown = 0; function f() { seen.push('f'); }"
     "function boom() { if (thrown++ === 0) throw new Error('boom'); }"
     "document.addEventListener('custom', boom); document.addEventListener('custom', f);"
     "try { document.dispatchEvent({type: 'custom'}); } catch (e) { seen.push(e.message); }"
     "document.dispatchEvent({type: 'custom'}); document.removeEventListener('custom', f);"
     "document.addEventListener('custom', f); document.dispatchEvent({type: 'custom'}); seen.join()",
     "boom,f,f"},
    {"ListenerAddedDuringDispatchWaitsForTheNext",
     "var seen = []; document.addEventListener('custom', function () { seen.push('a');"
     " if (seen.length === 1) document.addEventListener('custom', function () { seen.push('late'); }); });"
     "document.dispatchEvent({type: 'custom'}); document.dispatchEvent({type: 'custom'}); seen.join()",
     "a,a,late"},
    {"SameListenerTwiceRemovedTogether",
     "var n = 0; function f() { n++; } document.addEventListener('custom', f); window.addEventListener('custom', f);"
     "document.dispatchEvent({type: 'custom'}); window.removeEventListener('custom', f);"
     "document.dispatchEvent({type: 'custom'}); document.removeEventListener('never', f); n",
     "2"},
    {"EventTypesNamedLikeObjectMembers",
     "var n = 0; document.addEventListener('toString', function () { n++; }); document.dispatchEvent({type: 'toString'});"
     "document.dispatchEvent({type: 'hasOwnProperty'}); n",
     "1"},
    {"FirstTouchListenerMakesTheOneTouchInput",
     "var before = record.made.TouchInput || 0; var got = [];"
     "function l(e) { got.push(e); }"
     "document.addEventListener('touchstart', l); window.addEventListener('touchmove', l);"
     "canvas.addEventListener('touchend', l); document.addEventListener('touchstart', l);"
     "[before, record.made.TouchInput, typeof record.touchInput.ontouchstart, typeof record.touchInput.ontouchmove,"
     " typeof record.touchInput.ontouchend].join()",
     "0,1,function,function,function"},
    {"OneSharedTouchEvent",
     "var got = []; document.addEventListener('touchstart', function (e) {"
     "  got.push([e.type, e.touches, e.targetTouches, e.changedTouches, e.target]); });"
     "window.addEventListener('touchend', function (e) { got.push([e.type, e.touches, e.targetTouches, e.changedTouches, e]); });"
     "var r1 = [1, 2], c1 = [2], r2 = [1], c2 = [2];"
     "record.touchInput.ontouchstart(r1, c1); var first = got[0];"
     "record.touchInput.ontouchend(r2, c2);"
     "var event; document.addEventListener('touchstart', function (e) { event = e; }); record.touchInput.ontouchstart(r1, c1);"
     "[first[0], first[1] === r1, first[2] === r1, first[3] === c1, first[4] === canvas,"
     " got[1][0], got[1][1] === r2, got[1][3] === c2, got[1][4] === event, typeof event.preventDefault].join()",
     "touchstart,true,true,true,true,touchend,true,true,true,function"},
    {"InitializerRunsOncePerTypeEvenAfterEveryListenerIsGone",
     "function l() {} document.addEventListener('touchstart', l); document.removeEventListener('touchstart', l);"
     "document.addEventListener('touchstart', l); document.addEventListener('touchmove', l);"
     "record.made.TouchInput",
     "1"},
    {"MotionEvents",
     "var got = []; document.addEventListener('devicemotion', function (e) {"
     "  got.push([e.type, e.interval, e.target === canvas, e.accelerationIncludingGravity.z, e.acceleration ? e.acceleration.x : 'none',"
     "   e.rotationRate ? e.rotationRate.gamma : 'none'].join(' ')); });"
     "window.addEventListener('deviceorientation', function (e) { got.push([e.type, e.alpha, e.beta, e.gamma, e.absolute].join(' ')); });"
     "record.deviceMotion.ondevicemotion(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);"
     "record.deviceMotion.onacceleration(0, 0, -9.8);"
     "[record.made.DeviceMotion, got.join('|')].join('|')",
     "1|devicemotion 17 true 3 4 9|deviceorientation 10 11 12 true|devicemotion 17 true -9.8 none none"},
    {"OrientationListenerMakesTheMotionBinding",
     "document.addEventListener('deviceorientation', function () {}); document.addEventListener('devicemotion', function () {});"
     "String(record.made.DeviceMotion)",
     "1"},
    {"InnerSizeStaysWithoutAWindowEventListener",
     "quazel.screenWidth = 568; quazel.screenHeight = 320;"
     "[record.made.WindowEvents || 0, innerWidth, innerHeight, document.hidden].join()",
     "0,320,568,false"},
    {"InnerSizeFollowsResizeWithAListener",
     "var seen = []; window.addEventListener('resize', function (e) { seen.push(e.type + (e.target === window) + innerWidth); });"
     "quazel.screenWidth = 568; quazel.screenHeight = 320; record.windowEvents.onresize();"
     "[record.made.WindowEvents, innerWidth, innerHeight, seen.join(), screen.availWidth].join()",
     "1,568,320,resizetrue568,320"},
    {"PageHideAndShow",
     "var seen = []; function l(e) { seen.push(e.type + ':' + document.visibilityState + ':' + document.hidden"
     " + ':' + (e.target === document)); }"
     "document.addEventListener('visibilitychange', l); document.addEventListener('pagehide', l);"
     "document.addEventListener('pageshow', l);"
     "record.windowEvents.onpagehide(); record.windowEvents.onpageshow();"
     "[record.made.WindowEvents, seen.join('|')].join('|')",
     "1|visibilitychange:hidden:true:true|pagehide:hidden:true:true|visibilitychange:visible:false:true"
     "|pageshow:visible:false:true"},
};
// In the touch rows, the first listener of any touch type creates the single TouchInput and sets
// all three handlers, even after its listeners are removed. touches and targetTouches are both the
// first array passed, changedTouches the second, and one event object is reused across calls. In
// the motion row, arguments 1 to 3, 4 to 6 and 7 to 9 fill the three devicemotion vectors, and 10
// to 12 give alpha, beta and gamma. onacceleration leaves acceleration and rotationRate unset.
// innerWidth follows a resize only once a window event listener has created WindowEvents.
INSTANTIATE_TEST_SUITE_P(Events, QZBootstrapScriptTest, ::testing::ValuesIn(kEventCases), caseName);

// QZBootstrapScript::text() is a view whose data must also work as a C string for the engine.
TEST(QZBootstrapScriptTextTest, IsUTF8WithItsLengthAndAFinalNul)
{
    std::string_view text = QZBootstrapScript::text();
    ASSERT_FALSE(text.empty());
    // Reading one past the end is valid only because the text is stored with a final NUL.
    EXPECT_EQ(text.data()[text.size()], '\0');
    // No NUL may appear inside the text, or the part after it would be lost when the text is read
    // as a C string.
    EXPECT_EQ(text.find('\0'), std::string_view::npos);
    // This check shows that the view holds the bootstrap text itself, since the bootstrap
    // constructs QuazelCore from `Quazel`.
    EXPECT_NE(text.find("Quazel.QuazelCore"), std::string_view::npos);
}

} // namespace
