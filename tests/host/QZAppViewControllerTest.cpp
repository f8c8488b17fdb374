#include "support/ScriptViewFixture.h"

#include "host/QZAppViewController.h"
#include "platform/system/Bundle.h"
#include "platform/system/Device.h"
#include "platform/ui/Screen.h"

class QZAppViewControllerTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        platform::Screen::main().configure(320, 568, 2);
        platform::Device::current().setUserInterfaceIdiom(platform::Device::Idiom::Phone);
    }
    void TearDown() override
    {
        platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "");
        ScriptViewFixture::TearDown();
    }
};

TEST_F(QZAppViewControllerTest, OrientationMasksAndAutorotation)
{
    struct Case {
        const char* orientation;
        platform::Device::Idiom idiom;
        unsigned mask;
    };
    const Case cases[] = {
        {"UIInterfaceOrientationLandscapeLeft", platform::Device::Idiom::Phone, 24},
        {"UIInterfaceOrientationLandscapeRight", platform::Device::Idiom::Pad, 24},
        {"UIInterfaceOrientationPortrait", platform::Device::Idiom::Phone, 2},
        {"", platform::Device::Idiom::Pad, 6},
    };
    for (const Case& c : cases) {
        platform::Bundle::main().setInfoValue("UIInterfaceOrientation", c.orientation);
        platform::Device::current().setUserInterfaceIdiom(c.idiom);
        QZAppViewController controller(std::nullopt);
        EXPECT_EQ(controller.supportedInterfaceOrientations(), c.mask) << c.orientation;
        for (long o = -1; o <= 40; ++o) {
            bool expected = o >= 0 && o < 32 && ((c.mask >> o) & 1u);
            EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(o), expected) << c.orientation << " " << o;
        }
    }
    platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeLeft");
    QZAppViewController landscape(std::nullopt);
    EXPECT_TRUE(landscape.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_TRUE(landscape.shouldAutorotateToInterfaceOrientation(4));
    EXPECT_FALSE(landscape.shouldAutorotateToInterfaceOrientation(1));
}

TEST_F(QZAppViewControllerTest, LandscapeSwapsTheScreenOnlyBelowSystemVersionEight)
{
    platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeRight");
    struct Case {
        const char* version;
        float width;
    };
    const Case cases[] = {{"7.1", 568}, {"8.0", 320}, {"10.3.1", 320}, {"7.10", 568}};
    for (const Case& c : cases) {
        platform::Device::current().setSystemVersion(c.version);
        auto controller = std::make_shared<QZAppViewController>(std::nullopt);
        EXPECT_EQ(controller->view()->frame().width, c.width) << c.version;
    }
}

TEST_F(QZAppViewControllerTest, LoadsItsScriptOrLogsTheAnonymousScript)
{
    writeResource("App/start.js", "var started = 1;");
    auto withScript = std::make_shared<QZAppViewController>(std::string("start.js"));
    auto* view = withScript->scriptView();
    EXPECT_EQ(view->appFolder(), "App/");
    EXPECT_TRUE(view->evaluateScript(std::string("started === 1")) != nullptr);
    clearLog();
    auto without = std::make_shared<QZAppViewController>(std::nullopt);
    without->view();
    EXPECT_TRUE(logged("Error: The script [Anonymous] does not exist or appears to be empty.")) << logText();
}
