// Typed text, backspace and return from the window reach the keyboard focus.
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/SDLWindowHost.h"
#include "platform/ui/TextInputResponder.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::KeyboardFocus;
using platform::SDLWindowHost;

// Accepts focus and logs each insertion as "text " plus the string and each backward delete as
// "delete", so a test can compare the whole sequence the host delivered, in order.
class KeyRecordingResponder : public platform::TextInputResponder {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override { log.push_back("text " + text); }
    void deleteBackward() override { log.push_back("delete"); }
    std::vector<std::string> log;
};

class SDLWindowHostKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keyboard focus is shared across the process, so SetUp lifts any refusal and
        // dismisses whatever an earlier test left focused, and each test starts without a first
        // responder.
        KeyboardFocus::shared().setRefusesFocusChanges(false);
        KeyboardFocus::shared().dismiss();
        // The last argument 1 overwrites any driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        host_ = SDLWindowHost::open(8, 6, 2);
        if (!host_)
            GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
    }

    void TearDown() override
    {
        // Dismissing first leaves the shared focus without this fixture's responder, which is
        // destroyed with the fixture after TearDown returns.
        KeyboardFocus::shared().dismiss();
        host_.reset();
    }

    static void pushText(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // At most size minus one bytes are copied into a zeroed event, so the text stays
        // NUL-terminated and a longer string is cut.
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }

    static void pushKey(SDL_Keycode key, bool repeat = false)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<SDLWindowHost> host_;
    KeyRecordingResponder responder_;
};

TEST_F(SDLWindowHostKeyboardTest, TextBackspaceAndReturnGoToTheFocus)
{
    ASSERT_TRUE(responder_.becomeFirstResponder());
    // A two-byte UTF-8 sequence after "h"; the expected log shows it passed on unchanged as one
    // insertion.
    pushText("h\xC3\xA9");
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_BACKSPACE, true); // held down: deletes again
    // The expected log shows Return arriving as an insertion of "\n", not as a key.
    pushKey(SDLK_RETURN);
    pushKey(SDLK_a); // its text comes as a text event, not here
    host_->pumpEvents();
    EXPECT_EQ(responder_.log, (std::vector<std::string>{"text h\xC3\xA9", "delete", "delete", "text \n"}));
}

TEST_F(SDLWindowHostKeyboardTest, WithoutAFocusKeysGoNowhere)
{
    pushText("x");
    pushKey(SDLK_BACKSPACE);
    host_->pumpEvents();
    EXPECT_TRUE(responder_.log.empty());
}

TEST_F(SDLWindowHostKeyboardTest, TextInputIsOnOnlyWhileAResponderHoldsTheFocus)
{
    // Text input is off before any responder takes the focus, on while it holds it, and off again
    // once it resigns.
    EXPECT_FALSE(SDL_IsTextInputActive());
    ASSERT_TRUE(responder_.becomeFirstResponder());
    EXPECT_TRUE(SDL_IsTextInputActive());
    ASSERT_TRUE(responder_.resignFirstResponder());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

} // namespace
