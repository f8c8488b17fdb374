#pragma once

#include "host/QZBindingBase.h"
#include "host/QZJavaScriptView.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace platform {
class ViewController;
class Window;
} // namespace platform

// A double-quoted string literal that holds the text as it is (quotes,
// backslashes, line breaks and NULs included), for a script or a JSON text.
std::string scriptStringLiteral(const std::string& text);

// A script view over a temporary resource folder, with the virtual clock,
// manual display refreshes, the log captured and the screen at its default
// (320 x 568 points at scale 2) before and after each test.
class ScriptViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the view (tests may write resource files first).
    QZJavaScriptView& makeView(float width = 320, float height = 568);
    // Shows the view as the root's view in the window, its canvas drawn
    // green once, and captures what the screen shows, the views over the
    // game included, at every refresh.
    void showGreenGame(platform::Window& window, const std::shared_ptr<platform::ViewController>& root);
    void destroyView();

    // Writes a file below the resource folder ("App/x.js", "Quazel.js").
    void writeResource(const std::string& relativePath, const std::string& contents);

    // Evaluates a script and returns the string conversion of its result
    // ("<none>" when it threw or yielded nothing).
    std::string eval(const std::string& script);
    bool evalBool(const std::string& script);
    double evalNumber(const std::string& script);

    // Display refreshes (the view's run and every other link).
    void tick(int count = 1);
    void collectGarbage();
    // Waits for the collections that earlier allocations started: the
    // collector marks on threads of its own, which a loaded machine runs
    // late. Refreshes, pauses and allocates a few bytes (far too few to start
    // a collection by themselves) until done() holds, for fifteen seconds at
    // most; answers done().
    bool settleCollection(const std::function<bool()>& done);
    // Gives scripts gc(), a full collection from inside a callback.
    void defineScriptGarbageCollector();

    bool logged(const std::string& line) const;
    size_t loggedCount(const std::string& line) const;
    std::string logText() const;
    void clearLog();

    JSGlobalContextRef context() const { return view_->jsGlobalContext(); }

    // The native binding of kind K an expression evaluates to; null when it
    // is another kind or nothing.
    template <typename K>
    K* bindingOf(const std::string& expression)
    {
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        return QZBindingBase::fromValueAs<K>(context(), value);
    }

    std::unique_ptr<TemporaryFolder> resources_;
    std::string resourceDir_;
    std::shared_ptr<QZJavaScriptView> view_;
    std::unique_ptr<LogCapture> log_;

private:
    std::optional<std::string> previousConfigHome_;
};
