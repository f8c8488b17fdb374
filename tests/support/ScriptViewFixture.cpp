/*
 * Sets up the shared environment for script-view tests and gives them helpers to run scripts,
 * refresh the display, collect garbage and read the log. SetUp puts the platform on virtual time
 * and manual refreshes, and points the bundle and the configuration folder at a fresh temporary
 * folder. TearDown destroys the view first, then resets the stored defaults, the environment, the
 * screen, the log and the folder, in that order. Tests call makeView after any writeResource and
 * before eval, tick or context, which all go through view_.
 */
#include "support/ScriptViewFixture.h"

#include "host/QZScriptValue.h"
#include "host/QZJSString.h"
#include "platform/gl/GLLayer.h"
#include "platform/system/Bundle.h"
#include "platform/system/UserDefaults.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

std::string scriptStringLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void ScriptViewFixture::SetUp()
{
    platform::RunLoop::main();
    log_ = std::make_unique<LogCapture>();
    platform::Clock::useVirtualTime(true);
    platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
    platform::Screen::main().configure(320, 568, 2);

    resources_ = std::make_unique<TemporaryFolder>();
    resourceDir_ = resources_->path();
    ASSERT_FALSE(resourceDir_.empty());
    std::filesystem::create_directories(resourceDir_ + "/App");
    platform::Bundle::main().setResourcePath(resourceDir_);
    // Stored items go to the test's own folder, never the user's.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Kept so that TearDown can put the variable back as it was, or unset it.
    previousConfigHome_ = configHome ? std::optional<std::string>(configHome) : std::nullopt;
    setenv("XDG_CONFIG_HOME", (resourceDir_ + "/config").c_str(), 1);
}

void ScriptViewFixture::TearDown()
{
    // The view goes first, while the config folder and the log capture still exist for anything it
    // writes or logs on the way out.
    destroyView();
    // The store written while its folder is still there, and the next test
    // starting on its own.
    platform::UserDefaults::resetStandard();
    if (previousConfigHome_)
        setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Undoes any screen a test configured, so the next test starts from the default.
    platform::Screen::main().configure(320, 568, 2);
    log_.reset();
    resources_.reset();
}

QZJavaScriptView& ScriptViewFixture::makeView(float width, float height)
{
    view_ = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, width, height});
    return *view_;
}

void ScriptViewFixture::showGreenGame(platform::Window& window, const std::shared_ptr<platform::ViewController>& root)
{
    platform::GLLayer::setCaptureEnabled(true);
    window.setRootViewController(nullptr);
    root->setView(view_);
    window.setRootViewController(root);
    eval("var game = new Quazel.Canvas().getContext('2d');"
         "game.fillStyle = '#00ff00'; game.fillRect(0, 0, 320, 568);");
    // One refresh, so the green fill is drawn and, with capture on, recorded.
    tick();
}

void ScriptViewFixture::destroyView()
{
    view_.reset();
}

void ScriptViewFixture::writeResource(const std::string& relativePath, const std::string& contents)
{
    resources_->write(relativePath, contents);
}

std::string ScriptViewFixture::eval(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    // A script that throws leaves result null.
    if (!result)
        return "<none>";
    return scriptValueToString(context(), result).value_or("<none>");
}

bool ScriptViewFixture::evalBool(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    // A throw counts as false.
    return result && JSValueToBoolean(context(), result);
}

double ScriptViewFixture::evalNumber(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    // A throw or no result answers -12345 rather than a conversion of nothing.
    return result ? JSValueToNumber(context(), result, nullptr) : -12345;
}

void ScriptViewFixture::tick(int count)
{
    for (int i = 0; i < count; ++i)
        platform::DisplayRefresh::shared().tick();
}

bool ScriptViewFixture::settleCollection(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Each round refreshes, allocates a one-element array through eval and sleeps 10 ms, giving
    // the collector's threads time to finish. done() is asked once more after the loop, so a
    // success that comes right at the deadline still counts.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        tick();
        eval("[0]");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

void ScriptViewFixture::collectGarbage()
{
    // A full collection that returns only when it is finished.
    JSSynchronousGarbageCollectForDebugging(context());
}

void ScriptViewFixture::defineScriptGarbageCollector()
{
    // The collection runs on the context the call came in on; the arguments are ignored.
    JSObjectRef gc = view_->createFunctionWithBlock([](JSContextRef ctx, size_t, const JSValueRef[]) {
        JSSynchronousGarbageCollectForDebugging(ctx);
        return nullptr;
    });
    JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("gc"), gc, 0, nullptr);
}

bool ScriptViewFixture::logged(const std::string& line) const
{
    return loggedCount(line) > 0;
}

size_t ScriptViewFixture::loggedCount(const std::string& line) const
{
    // Matches whole lines only, unlike LogCapture::count, which matches any line containing the
    // text.
    return log_->countLine(line);
}

std::string ScriptViewFixture::logText() const
{
    return log_->text();
}

void ScriptViewFixture::clearLog()
{
    log_->clear();
}
