#include "support/ScriptViewFixture.h"

#include "host/QZScriptValue.h"
#include "host/QZJSString.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void ScriptViewFixture::SetUp()
{
    platform::RunLoop::main();
    auto log = log_;
    platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
    platform::Clock::useVirtualTime(true);
    platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);

    char pattern[] = "/tmp/tiku-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    resourceDir_ = made;
    fs::create_directories(resourceDir_ + "/App");
    platform::Bundle::main().setResourcePath(resourceDir_);
    // Stored items go to the test's own folder, never the user's.
    setenv("XDG_CONFIG_HOME", (resourceDir_ + "/config").c_str(), 1);
}

void ScriptViewFixture::TearDown()
{
    destroyView();
    platform::Log::setSink(nullptr);
    std::error_code ignored;
    fs::remove_all(resourceDir_, ignored);
}

QZJavaScriptView& ScriptViewFixture::makeView(float width, float height)
{
    view_ = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, width, height});
    return *view_;
}

void ScriptViewFixture::destroyView()
{
    view_.reset();
}

void ScriptViewFixture::writeResource(const std::string& relativePath, const std::string& contents)
{
    fs::path path = fs::path(resourceDir_) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string ScriptViewFixture::eval(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    if (!result)
        return "<none>";
    return scriptValueToString(context(), result).value_or("<none>");
}

bool ScriptViewFixture::evalBool(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    return result && JSValueToBoolean(context(), result);
}

double ScriptViewFixture::evalNumber(const std::string& script)
{
    JSValueRef result = view_->evaluateScript(script, std::string("test.js"));
    return result ? JSValueToNumber(context(), result, nullptr) : -12345;
}

void ScriptViewFixture::tick(int count)
{
    for (int i = 0; i < count; ++i)
        platform::DisplayRefresh::shared().tick();
}

void ScriptViewFixture::collectGarbage()
{
    JSSynchronousGarbageCollectForDebugging(context());
}

bool ScriptViewFixture::logged(const std::string& line) const
{
    return loggedCount(line) > 0;
}

size_t ScriptViewFixture::loggedCount(const std::string& line) const
{
    size_t count = 0;
    for (const auto& entry : *log_)
        count += entry == line;
    return count;
}

std::string ScriptViewFixture::logText() const
{
    std::string text;
    for (const auto& entry : *log_)
        text += entry + "\n";
    return text;
}

void ScriptViewFixture::clearLog()
{
    log_->clear();
}
