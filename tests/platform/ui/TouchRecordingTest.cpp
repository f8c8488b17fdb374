/*
 * Checks TouchRecording in three ways: parse turns text lines of the form "<refresh> <phase> <x>
 * <y>" into events, or fails with an error naming the line; load does the same from a file and
 * adds its own file errors; a started recording replays its events on DisplayRefresh ticks into
 * the key window's view. Two parameterized tables pair bad input with the exact message expected.
 * The replay test changes process-wide state (the shared DisplayRefresh mode and count, the
 * application's key window), so it clears the key window and its link at the end.
 */
#include "platform/ui/TouchRecording.h"

#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::DisplayRefresh;
using platform::Touch;
using platform::TouchRecording;
using namespace std::string_literals;

// One bad input and the exact error parse must give for it.
struct BadText {
    std::string text;
    std::string error;
};

// Lets gtest print the input text when a case fails.
void PrintTo(const BadText& c, std::ostream* os)
{
    *os << c.text;
}

class TouchRecordingBadTest : public ::testing::TestWithParam<BadText> {};

TEST_P(TouchRecordingBadTest, NamesTheLineAndTheFault)
{
    std::string error;
    EXPECT_FALSE(TouchRecording::parse(GetParam().text, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, TouchRecordingBadTest,
    ::testing::Values(BadText{"1 began 1", "line 1: expected \"<refresh> <began|moved|ended> <x> <y>\""},
        BadText{"1 began 1 2 3", "line 1: expected \"<refresh> <began|moved|ended> <x> <y>\""},
        BadText{"# a tap\n\n0 began 1 2", "line 3: the refresh must be a whole number of at least 1, not \"0\""},
        BadText{"-1 began 1 2", "line 1: the refresh must be a whole number of at least 1, not \"-1\""},
        BadText{"1.5 began 1 2", "line 1: the refresh must be a whole number of at least 1, not \"1.5\""},
        BadText{"99999999999999999999 began 1 2",
            "line 1: the refresh must be a whole number of at least 1, not \"99999999999999999999\""},
        BadText{"1 pressed 1 2", "line 1: the phase must be began, moved or ended, not \"pressed\""},
        BadText{"1 Began 1 2", "line 1: the phase must be began, moved or ended, not \"Began\""},
        BadText{"1 began nan 2", "line 1: x and y must be finite numbers, not \"nan 2\""},
        BadText{"1 began 1 1e999", "line 1: x and y must be finite numbers, not \"1 1e999\""},
        BadText{"1 began 0x10 2", "line 1: x and y must be finite numbers, not \"0x10 2\""},
        BadText{"1 began 1 2\n2 moved 3 4x", "line 2: x and y must be finite numbers, not \"3 4x\""},
        BadText{"5 began 1 2\n4 ended 1 2", "line 2: refresh 4 comes after refresh 5"},
        BadText{"1 began 1 2\n2 began 1 2", "line 2: began while the finger is already down"},
        BadText{"1 moved 1 2", "line 1: moved while no finger is down"},
        BadText{"1 began 1 2\r\n1 ended 1 2\r\n2 ended 1 2", "line 3: ended while no finger is down"},
        // A field is quoted on one line, whatever it holds.
        BadText{"1\x7F began 1 2", "line 1: the refresh must be a whole number of at least 1, not \"1?\""},
        BadText{"1 \x1B[2Kbegan\xC2\x9B 1 2", "line 1: the phase must be began, moved or ended, not \"?[2Kbegan?\""},
        BadText{"1 began 1\0\xE2\x80\xA8 2\xC2\x85"s, "line 1: x and y must be finite numbers, not \"1?? 2?\""}));

TEST(TouchRecordingTest, ReadsEventsSkippingBlankAndCommentLines)
{
    // Prefilled so the test proves a successful parse clears the error.
    std::string error = "stale";
    // Tabs, leading spaces, CRLF and indented comments are accepted; "2e1" reads as 20.
    const auto events = TouchRecording::parse("# refresh phase x y\r\n\n  3 began 10 20.5\n"
                                              "3\tmoved -1 2e1\n  # lifted\n4 ended 0 0",
                                              error);
    ASSERT_TRUE(events) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(events->size(), 3u);
    EXPECT_EQ((*events)[0].refresh, 3u);
    EXPECT_EQ((*events)[0].phase, Touch::Phase::Began);
    EXPECT_FLOAT_EQ((*events)[0].y, 20.5f);
    EXPECT_EQ((*events)[1].phase, Touch::Phase::Moved);
    EXPECT_FLOAT_EQ((*events)[1].x, -1);
    EXPECT_FLOAT_EQ((*events)[1].y, 20);
    EXPECT_EQ((*events)[2].refresh, 4u);
    EXPECT_EQ((*events)[2].phase, Touch::Phase::Ended);
    // Empty text gives an empty event list, not an error.
    EXPECT_TRUE(TouchRecording::parse("", error)->empty());
}

TEST(TouchRecordingTest, AFileThatCannotBeReadIsAnError)
{
    std::string error;
    EXPECT_EQ(TouchRecording::load("/nonexistent/taps.txt", error), nullptr);
    EXPECT_EQ(error, "--input /nonexistent/taps.txt: the file cannot be read: it does not exist");
}

// Refused before the line is copied; one at the limit is read.
TEST(TouchRecordingTest, AnOverLongLineIsAnError)
{
    // "1 began 10 20" is 13 bytes, so the padded line is exactly kMaxLineBytes long and is
    // accepted; one more space makes it too long. The message names 4096 bytes.
    const std::string padded = "1 began 10 20" + std::string(TouchRecording::kMaxLineBytes - 13, ' ');
    std::string error;
    const auto events = TouchRecording::parse("# taps\n" + padded + "\n1 ended 10 20\n", error);
    ASSERT_TRUE(events) << error;
    EXPECT_EQ(events->size(), 2u);
    EXPECT_FALSE(TouchRecording::parse("# taps\n" + padded + " \n1 ended 10 20\n", error));
    EXPECT_EQ(error, "line 2: longer than 4096 bytes");
    // A comment line is measured too and refused when too long.
    EXPECT_FALSE(TouchRecording::parse("1 began 1 2\n# " + std::string(100000, '#'), error));
    EXPECT_EQ(error, "line 2: longer than 4096 bytes");
}

// make builds the unreadable thing at the path; reason is the expected tail of the message.
struct UnreadableInput {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

void PrintTo(const UnreadableInput& c, std::ostream* os)
{
    *os << c.name;
}

class TouchRecordingUnreadableTest : public ::testing::TestWithParam<UnreadableInput> {};

TEST_P(TouchRecordingUnreadableTest, NamesTheFileAndWhy)
{
    // A fresh folder per case keeps the files apart.
    TemporaryFolder folder;
    const std::string path = folder.file("taps.txt");
    GetParam().make(path);
    std::string error;
    EXPECT_EQ(TouchRecording::load(path, error), nullptr);
    EXPECT_EQ(error, "--input " + path + ": the file cannot be read: " + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TouchRecordingUnreadableTest,
    ::testing::Values(
        UnreadableInput{"Folder", [](const std::string& path) { std::filesystem::create_directories(path); },
                        "it is a folder"},
        UnreadableInput{"LinkLoop", [](const std::string& path) { std::filesystem::create_symlink("taps.txt", path); },
                        "it cannot be opened (Too many levels of symbolic links)"},
        // One line of 300 MB: refused unread.
        UnreadableInput{"TooLarge",
                        [](const std::string& path) {
                            std::ofstream(path) << "1 began ";
                            // resize_file extends the file with zero bytes to 300 MiB, past the 16
                            // MiB limit, so load refuses it from its size.
                            std::filesystem::resize_file(path, 300 * 1024 * 1024);
                        },
                        "it is larger than 16 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records each call as "<refresh> <kind> <x>,<y>", with x and y cut to whole numbers. The refresh
// is refreshCount() plus 1, the refresh then being delivered.
class RecordingView : public platform::View {
public:
    RecordingView() : View({0, 0, 320, 568}) {}
    void touchesBegan(const platform::TouchSet& t, const platform::TouchEvent&) override { record("began", t); }
    void touchesMoved(const platform::TouchSet& t, const platform::TouchEvent&) override { record("moved", t); }
    void touchesEnded(const platform::TouchSet& t, const platform::TouchEvent&) override { record("ended", t); }

    std::vector<std::string> calls;

private:
    void record(const char* kind, const platform::TouchSet& changed)
    {
        calls.push_back(std::to_string(DisplayRefresh::shared().refreshCount() + 1) + " " + kind + " "
                        + std::to_string(static_cast<int>(changed.at(0)->x())) + ","
                        + std::to_string(static_cast<int>(changed.at(0)->y())));
    }
};

class RecordingController : public platform::ViewController {
public:
    void loadView() override { setView(std::make_shared<RecordingView>()); }
};

// Played touches reach the key window's view as a finger's would, each at
// its refresh counted from the start, before the other links of that refresh.
TEST(TouchRecordingTest, PlaysEachEventAtItsRefreshThroughTheKeyWindow)
{
    DisplayRefresh& refresh = DisplayRefresh::shared();
    // Manual mode makes each tick one refresh. The two ticks before start mean the recording's
    // refresh 1 arrives while refreshCount() is 2, so the view records it as 3; 3, 4 and 6 become
    // 5, 6 and 8.
    refresh.setMode(DisplayRefresh::Mode::Manual);
    refresh.tick();
    refresh.tick();

    auto controller = std::make_shared<RecordingController>();
    auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    auto* view = static_cast<RecordingView*>(controller->view().get());

    std::string error;
    TouchRecording recording(*TouchRecording::parse("1 began 10 20\n1 ended 10 20\n3 began 30 40\n"
                                                    "4 moved 35 45\n6 ended 36 46\n",
                                                    error));
    // The event refreshes count from the first tick after start.
    recording.start();
    std::vector<size_t> callsBeforeLaterLink;
    // Created after start, this link runs after the recording in each refresh and logs how many
    // calls the view had by then.
    auto later = platform::DisplayLink::create([&] { callsBeforeLaterLink.push_back(view->calls.size()); });
    later->addToRunLoop();
    for (int i = 0; i < 7; ++i)
        refresh.tick();

    // Refresh numbers in the view's record count from the process's first.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"3 began 10,20", "3 ended 10,20", "5 began 30,40",
                                                      "6 moved 35,45", "8 ended 36,46"}));
    // Per tick: 2 after refresh 1 (began and ended), still 2 after 2, then 3, 4, 4, 5, 5.
    EXPECT_EQ(callsBeforeLaterLink, (std::vector<size_t>{2, 2, 3, 4, 4, 5, 5}));
    EXPECT_EQ(recording.delivered(), 5u);
    // Invalidating the link and clearing the key window keep this test's link and window out of
    // later tests that use the same shared refresh and application.
    later->invalidate();
    platform::Application::shared().setKeyWindow(nullptr);
}

} // namespace
