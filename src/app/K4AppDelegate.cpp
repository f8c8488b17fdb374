#include "app/K4AppDelegate.h"

#include "app/ScriptAppViewController.h"
#include "game/K4AppViewController.h"
#include "host/QZJavaScriptView.h"
#include "host/QZTextFile.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

bool K4AppDelegate::willFinishLaunching(std::string& problem)
{
    // A script the command line names that cannot be run stops the run
    // before it starts, as a malformed option does.
    const std::string& script = platform::Application::shared().options().script;
    if (script.empty())
        return true;
    const std::string reason =
        QZTextFile::problem(QZJavaScriptView::pathForResource(script, QZJavaScriptView::kDefaultAppFolder));
    if (reason.empty())
        return true;
    problem = "--script " + platform::Url::redactedOnOneLine(script) + ": the file cannot be read: " + reason;
    return false;
}

bool K4AppDelegate::didFinishLaunching()
{
    window_ = std::make_shared<platform::Window>(platform::Screen::main().bounds());
    window_->setBackgroundColor(1, 1, 1, 1);
    window_->makeKeyAndVisible();
    viewController_ = makeRootViewController();
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
    return true;
}

std::shared_ptr<platform::ViewController> K4AppDelegate::makeRootViewController()
{
    // --script runs a script in the bare browser-like world instead of the
    // game (tests and other games).
    const std::string& script = platform::Application::shared().options().script;
    if (script.empty())
        return std::make_shared<K4AppViewController>();
    return std::make_shared<ScriptAppViewController>(script);
}

void K4AppDelegate::tearDown()
{
    if (window_)
        window_->setRootViewController(nullptr);
    viewController_.reset();
    window_.reset();
}
