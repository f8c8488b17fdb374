// The game's root view controller: its view runs the bootstrap, gets the
// shell's native classes as globals in their order, and runs the bundle,
// whose start statement starts the game.
#include "game/K4AppViewController.h"

#include "host/QZJavaScriptView.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class K4AppViewControllerTest : public ScriptViewFixture {
protected:
    void TearDown() override
    {
        view_.reset();
        controller_.reset();
        ScriptViewFixture::TearDown();
    }

    void loadController()
    {
        controller_ = std::make_shared<K4AppViewController>();
        view_ = std::static_pointer_cast<QZJavaScriptView>(controller_->view());
    }

    std::shared_ptr<K4AppViewController> controller_;
};

TEST_F(K4AppViewControllerTest, RunsTheBootstrapTheShellClassesAndTheGameBundle)
{
    loadController();
    ASSERT_TRUE(view_);
    EXPECT_TRUE(evalBool("window === this && typeof quazel === 'object' && typeof K4.SceneManager === 'function'"))
        << logText();
    EXPECT_EQ(eval("var shell = ['K4GameCenterHandler', 'K4NotificationForwarder', 'GKScore', 'K4IADHandler',"
                   "  'K4JSTools', 'GKAchievement'];"
                   "Object.getOwnPropertyNames(this).filter(function (name) { return shell.indexOf(name) !== -1; })"
                   "  .join()"),
              "K4GameCenterHandler,K4NotificationForwarder,GKScore,K4IADHandler,K4JSTools,GKAchievement");
    EXPECT_TRUE(evalBool("K4IADHandler.BannerWillExpand === 'K4IADHandler_bannerWillExpand'"))
        << logText();
    EXPECT_EQ(eval("Tiku.bundleIdentifier"), platform::Bundle::main().bundleIdentifier());
    EXPECT_EQ(eval("typeof init"), "function");
}

// The start statement runs init at once; init waits for the font, which is
// missing here, and starts the game anyway.
TEST_F(K4AppViewControllerTest, TheGameStartsEvenWithoutItsFont)
{
    loadController();
    ASSERT_TRUE(view_);
    platform::RunLoop::main().runUntil([this] { return evalBool("!!K4.SceneManager.sharedInstance"); }, 10);
    EXPECT_EQ(eval("K4.SceneManager.sharedInstance.scenePath"), "/LogoAnimation") << logText();
    EXPECT_TRUE(logged("JS LOG: K4TTF.FontManager ERROR: The font resources/fonts/SohoStd-Bold.otf could not be loaded: "
                       "Font could not be loaded: 0"))
        << logText();
}

} // namespace
