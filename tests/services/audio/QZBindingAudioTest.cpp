#include "services/audio/AudioTestSupport.h"
#include "support/ScriptViewFixture.h"

#include "host/QZBindingBase.h"
#include "services/audio/QZAudioSourceAVAudio.h"
#include "services/audio/QZAudioSourceOpenAL.h"
#include "services/audio/QZAudioStreamPlayer.h"
#include "services/audio/QZBindingAudio.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using namespace audiotest;

namespace {

class QZBindingAudioTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // Mono 8000 Hz tones: a short effect and a longer one.
        writeToneWav(resourceDir_ + "/App/sfx/a.wav", 1, 8000, 2400); // 0.3 s
        writeToneWav(resourceDir_ + "/App/sfx/b.wav", 1, 8000, 8000); // 1.0 s
        ASSERT_TRUE(writeSound(resourceDir_ + "/App/music/theme.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1,
                               22050, 11025, [](int64_t f, int) { return sine(f, 22050, 440, 0.4); }));
        makeView();
    }

    QZBindingAudio* audio(const std::string& expression)
    {
        return bindingOf<QZBindingAudio>(expression);
    }

    QZAudioSourceOpenAL* openALSource(const std::string& expression)
    {
        QZBindingAudio* element = audio(expression);
        return element ? dynamic_cast<QZAudioSourceOpenAL*>(element->source().get()) : nullptr;
    }

    ALfloat gainOf(const std::string& expression)
    {
        QZAudioSourceOpenAL* source = openALSource(expression);
        ALfloat gain = -1;
        if (source)
            alGetSourcef(source->sourceId(), AL_GAIN, &gain);
        return gain;
    }

    ALint stateOf(const std::string& expression)
    {
        QZAudioSourceOpenAL* source = openALSource(expression);
        ALint state = -1;
        if (source)
            alGetSourcei(source->sourceId(), AL_SOURCE_STATE, &state);
        return state;
    }

    bool waitFor(const std::string& script, double seconds = 10.0)
    {
        return runUntil([&] { return evalBool(script); }, seconds);
    }
};

TEST_F(QZBindingAudioTest, ConstantsAndStateAtCreation)
{
    eval("var a = new Quazel.Audio();");
    EXPECT_EQ(eval("a.nodeName"), "AUDIO");
    EXPECT_EQ(eval("[a.HAVE_NOTHING, a.HAVE_METADATA, a.HAVE_CURRENT_DATA, a.HAVE_FUTURE_DATA, a.HAVE_ENOUGH_DATA]"
                   ".join()"),
              "0,1,2,3,4");
    EXPECT_EQ(eval("[a.paused, a.volume, a.loop, a.muted, a.ended, a.preload, a.readyState, a.currentTime,"
                   " a.duration, typeof a.src].join()"),
              "true,1,false,false,false,none,0,0,0,undefined");
    EXPECT_EQ(eval("a.nodeName = 'X'; a.nodeName"), "AUDIO");
}

struct TriggerCase {
    const char* name;
    const char* script;
    bool loads;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const TriggerCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAudioTriggerTest : public QZBindingAudioTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(QZBindingAudioTriggerTest, AnElementLoadsOnlyWhenAsked)
{
    eval("var a = new Quazel.Audio('sfx/a.wav');");
    runFor(0.1);
    EXPECT_FALSE(logged("Loading Sound(OpenAL): sfx/a.wav"));
    eval(GetParam().script);
    if (GetParam().loads) {
        ASSERT_TRUE(waitFor("a.readyState == 4"));
        EXPECT_EQ(loggedCount("Loading Sound(OpenAL): sfx/a.wav"), 1u);
    } else {
        runFor(0.3);
        EXPECT_EQ(evalNumber("a.readyState"), 0);
        EXPECT_FALSE(audio("a")->isLoading());
        EXPECT_FALSE(logged("Loading Sound(OpenAL): sfx/a.wav"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, QZBindingAudioTriggerTest,
    testing::Values(TriggerCase{"Play", "a.play()", true}, TriggerCase{"Load", "a.load()", true},
                    TriggerCase{"CurrentTime", "a.currentTime = 0.1", true},
                    TriggerCase{"PreloadMetadata", "a.preload = 'metadata'", true},
                    TriggerCase{"PreloadAuto", "a.preload = 'auto'", true},
                    TriggerCase{"SameSrcWithPreload", "a.preload = 'none'; a.src = 'sfx/a.wav'; a.preload = 'auto'", true},
                    TriggerCase{"PreloadNone", "a.preload = 'none'", false},
                    TriggerCase{"PreloadInOtherCase", "a.preload = 'Auto'", false},
                    TriggerCase{"SameSrcWithoutPreload", "a.src = 'sfx/a.wav'", false},
                    TriggerCase{"PlayWithAnArgument", "a.play(1)", false},
                    TriggerCase{"LoadWithAnArgument", "a.load(true)", false},
                    TriggerCase{"Pause", "a.pause()", false}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingAudioTest, PlayBeforeLoadStartsTheSoundThenFiresTheEventsInOrder)
{
    eval("var log = [];"
         "var a = new Quazel.Audio('sfx/a.wav');"
         "a.addEventListener('canplaythrough', function (e) {"
         "  log.push(e.type + ':' + (e.target === a) + ':' + a.paused + ':' + a.readyState); });"
         "a.onloadedmetadata = function (e) { log.push(e.type + ':' + a.readyState); };"
         "a.onended = function () { log.push('ended:' + a.readyState + ':' + a.ended + ':' + a.paused); };"
         "log.push('before:' + a.readyState);"
         "a.play();"
         "log.push('loading:' + a.readyState + ':' + a.paused);");
    EXPECT_TRUE(audio("a")->isLoading());
    ASSERT_TRUE(waitFor("log.length >= 4"));
    EXPECT_EQ(eval("log.join(' ')"), "before:0 loading:0:true canplaythrough:true:false:4 loadedmetadata:4");
    EXPECT_EQ(stateOf("a"), AL_PLAYING);
    EXPECT_NEAR(evalNumber("a.duration"), 0.3, 1e-6);

    ASSERT_TRUE(waitFor("log.length >= 5"));
    EXPECT_EQ(eval("log[4]"), "ended:2:true:false");
    EXPECT_EQ(eval("a.play(); [a.readyState, a.ended, a.paused].join()"), "4,false,false");
    ASSERT_TRUE(waitFor("log.length >= 6"));
    EXPECT_EQ(eval("log.length"), "6");
}

TEST_F(QZBindingAudioTest, PauseBeforeTheLoadCompletesCancelsThePendingStart)
{
    eval("var events = 0; var a = new Quazel.Audio('sfx/a.wav');"
         "a.oncanplaythrough = function () { events++; }; a.onended = function () { events += 100; };"
         "a.play(); a.pause();");
    EXPECT_FALSE(audio("a")->playAfterLoad());
    ASSERT_TRUE(waitFor("events == 1"));
    EXPECT_EQ(eval("[a.paused, a.readyState].join()"), "true,4");
    EXPECT_EQ(stateOf("a"), AL_INITIAL);
    runFor(0.5);
    EXPECT_EQ(evalNumber("events"), 1);
}

TEST_F(QZBindingAudioTest, PlayAfterLoadStaysSetForTheLoadOfANewSource)
{
    eval("var loads = 0; var a = new Quazel.Audio('sfx/a.wav'); a.oncanplaythrough = function () { loads++; };"
         "a.play();");
    ASSERT_TRUE(waitFor("loads == 1"));
    eval("a.src = 'sfx/b.wav';");
    EXPECT_EQ(evalNumber("a.readyState"), 0);
    eval("a.load();");
    ASSERT_TRUE(waitFor("loads == 2"));
    EXPECT_NEAR(evalNumber("a.duration"), 1.0, 1e-6);
    EXPECT_EQ(stateOf("a"), AL_PLAYING);
}

TEST_F(QZBindingAudioTest, ChangingSrcDuringALoadInstallsTheNewPathsSound)
{
    eval("var loads = 0; var a = new Quazel.Audio(); a.oncanplaythrough = function () { loads++; };"
         "a.preload = 'auto'; a.src = 'sfx/a.wav'; a.src = 'sfx/b.wav';");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    EXPECT_EQ(eval("a.src"), "sfx/b.wav");
    EXPECT_NEAR(evalNumber("a.duration"), 1.0, 1e-6);
    EXPECT_EQ(evalNumber("loads"), 1);
    EXPECT_TRUE(logged("Loading Sound(OpenAL): sfx/a.wav"));
    EXPECT_TRUE(logged("Loading Sound(OpenAL): sfx/b.wav"));

    // A pending start carries over to the new path.
    eval("var c = new Quazel.Audio('sfx/a.wav'); c.play(); c.src = 'sfx/b.wav';");
    ASSERT_TRUE(waitFor("c.readyState == 4"));
    EXPECT_NEAR(evalNumber("c.duration"), 1.0, 1e-6);
    EXPECT_EQ(stateOf("c"), AL_PLAYING);
    EXPECT_EQ(eval("c.paused"), "false");

    // Without anything asking for a load, the new path waits for one.
    eval("var d = new Quazel.Audio('sfx/a.wav'); d.load(); d.src = 'sfx/b.wav';");
    runFor(0.5);
    EXPECT_EQ(evalNumber("d.readyState"), 0);
    EXPECT_FALSE(audio("d")->isLoading());
    eval("d.load();");
    ASSERT_TRUE(waitFor("d.readyState == 4"));
    EXPECT_NEAR(evalNumber("d.duration"), 1.0, 1e-6);
}

// A sound's path is the script's text: one that reads as a URL with a
// password is logged without it, whether the file is there or not.
TEST_F(QZBindingAudioTest, LinesAboutASoundShowNoPassword)
{
    writeToneWav(resourceDir_ + "/App/http:/carol:hunter2@host/a.wav", 1, 8000, 800);
    eval("var a = new Quazel.Audio('http://carol:hunter2@host/a.wav'); a.load();"
         "var b = new Quazel.Audio('http://bob:top secret@host/missing.wav'); b.load();"
         "var c = new Quazel.Audio('http://bob:top\\nsecret@host/missing.wav'); c.load();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    runFor(0.3);
    EXPECT_TRUE(logged("Loading Sound(OpenAL): http://***@host/a.wav")) << logText();
    EXPECT_EQ(loggedCount("Loading Sound(OpenAL): http://***@host/missing.wav"), 2u) << logText();
    for (const char* secret : {"hunter2", "secret", "carol", "bob"})
        EXPECT_EQ(logText().find(secret), std::string::npos) << logText();
}

TEST_F(QZBindingAudioTest, SettingCurrentTimeBeforeALoadStartsItAndLosesTheTime)
{
    eval("var a = new Quazel.Audio('sfx/b.wav'); a.currentTime = 0.5;");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    EXPECT_EQ(evalNumber("a.currentTime"), 0);
    eval("a.play(); a.currentTime = 0.5;");
    EXPECT_GE(evalNumber("a.currentTime"), 0.49);
}

struct ChildCase {
    const char* name;
    const char* script; // sets up `a` with children, then asks for a load
    const char* expectedPath; // "" when nothing may load
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const ChildCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAudioChildTest : public QZBindingAudioTest, public testing::WithParamInterface<ChildCase> {};

TEST_P(QZBindingAudioChildTest, TheFirstChildOfAPlayableTypeGivesThePath)
{
    eval("function child(type, src) { var c = { src: src }; if (type !== null) c.type = type; return c; }"
         "var a = new Quazel.Audio();");
    eval(GetParam().script);
    std::string expected = GetParam().expectedPath;
    if (expected.empty()) {
        runFor(0.3);
        EXPECT_EQ(evalNumber("a.readyState"), 0);
        EXPECT_EQ(eval("typeof a.src"), "undefined");
        EXPECT_FALSE(audio("a")->isLoading());
    } else {
        ASSERT_TRUE(waitFor("a.readyState == 4"));
        EXPECT_EQ(eval("a.src"), expected);
        EXPECT_TRUE(logged("Loading Sound(OpenAL): " + expected)) << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Children, QZBindingAudioChildTest,
    testing::Values(
        ChildCase{"OneMpegChild", "a.appendChild(child('audio/mpeg', 'music/theme.mp3')); a.preload = 'metadata';",
                  "music/theme.mp3"},
        ChildCase{"OggIsSkipped", "a.appendChild(child('audio/ogg', 'sfx/a.wav')); a.load();", ""},
        ChildCase{"WavAppendedAfterOgg",
                  "a.appendChild(child('audio/ogg', 'music/theme.mp3')); a.load();"
                  "a.appendChild(child('audio/wav', 'sfx/a.wav')); a.load();",
                  "sfx/a.wav"},
        ChildCase{"FirstPlayableWins",
                  "a.appendChild(child('audio/ogg', 'x.ogg')); a.appendChild(child('audio/wav', 'sfx/a.wav'));"
                  "a.appendChild(child('audio/mpeg', 'music/theme.mp3')); a.load();",
                  "sfx/a.wav"},
        ChildCase{"InsertBeforeTheReference",
                  "var m = child('audio/mpeg', 'music/theme.mp3'); a.appendChild(m);"
                  "a.insertBefore(child('audio/wav', 'sfx/b.wav'), m); a.load();",
                  "sfx/b.wav"},
        ChildCase{"InsertBeforeAnUnlistedReferenceAppends",
                  "a.appendChild(child('audio/mpeg', 'music/theme.mp3'));"
                  "a.insertBefore(child('audio/wav', 'sfx/b.wav'), {}); a.load();",
                  "music/theme.mp3"},
        ChildCase{"InsertBeforeNullAppends",
                  "a.appendChild(child('audio/mpeg', 'music/theme.mp3'));"
                  "a.insertBefore(child('audio/wav', 'sfx/b.wav'), null); a.load();",
                  "music/theme.mp3"},
        ChildCase{"RemovedChildIsNotChosen",
                  "var w = child('audio/wav', 'sfx/a.wav'); a.appendChild(w);"
                  "a.appendChild(child('audio/mpeg', 'music/theme.mp3')); a.removeChild(w); a.load();",
                  "music/theme.mp3"},
        ChildCase{"RemovingAPrimitiveRemovesNothing",
                  "a.appendChild(child('audio/wav', 'sfx/a.wav')); a.removeChild('x'); a.removeChild(); a.load();",
                  "sfx/a.wav"},
        ChildCase{"ATypelessChildIsSkipped", "a.appendChild(child(null, 'sfx/a.wav')); a.load();", ""},
        ChildCase{"NonObjectsAndWrongCountsAreNotListed",
                  "a.appendChild('sfx/a.wav'); a.appendChild(); a.appendChild(child('audio/wav', 'sfx/a.wav'), 1);"
                  "a.insertBefore(child('audio/wav', 'sfx/a.wav')); a.load();",
                  ""},
        ChildCase{"TypeWithParameters", "a.appendChild(child('audio/wav; codecs=1', 'sfx/b.wav')); a.load();",
                  "sfx/b.wav"},
        ChildCase{"AGetterThatLoadsAgainDoesNotStartTwoLoads",
                  "var g = { src: 'sfx/a.wav' }; Object.defineProperty(g, 'type', { get: function () {"
                  "  a.load(); return 'audio/wav'; } }); a.appendChild(g); a.load();",
                  "sfx/a.wav"}),
    [](const testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingAudioTest, ChildrenDoNotCountOnceSrcIsSet)
{
    eval("var a = new Quazel.Audio('sfx/b.wav'); a.appendChild({ type: 'audio/wav', src: 'sfx/a.wav' }); a.load();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    EXPECT_EQ(eval("a.src"), "sfx/b.wav");
    EXPECT_EQ(audio("a")->childCount(), 1u);
}

struct TypeCase {
    const char* name;
    const char* call;
    const char* expected;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAudioTypeTest : public QZBindingAudioTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(QZBindingAudioTypeTest, CanPlayTypeTestsThePrefix)
{
    eval("var a = new Quazel.Audio();");
    EXPECT_EQ(eval(std::string("'[' + a.canPlayType(") + GetParam().call + ") + ']'"),
              std::string("[") + GetParam().expected + "]");
}

INSTANTIATE_TEST_SUITE_P(
    Types, QZBindingAudioTypeTest,
    testing::Values(TypeCase{"Ogg", "'audio/ogg'", "maybe"}, TypeCase{"MpegSemicolon", "'audio/mpeg;'", "probably"},
                    TypeCase{"Mpeg", "'audio/mpeg'", "probably"}, TypeCase{"Caf", "'audio/x-caf'", "probably"},
                    TypeCase{"Mp4", "'audio/mp4; codecs=\"mp4a.40.2\"'", "probably"},
                    TypeCase{"WavCodecs", "'audio/wav; codecs=1'", "probably"},
                    TypeCase{"UpperCase", "'AUDIO/MPEG'", "maybe"}, TypeCase{"Empty", "''", "maybe"},
                    TypeCase{"Number", "5", "maybe"}, TypeCase{"NoArgument", "", ""},
                    TypeCase{"TwoArguments", "'audio/wav', 'audio/wav'", ""}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

struct ElementVolumeCase {
    const char* name;
    const char* value;
    double expected;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const ElementVolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAudioVolumeTest : public QZBindingAudioTest, public testing::WithParamInterface<ElementVolumeCase> {};

TEST_P(QZBindingAudioVolumeTest, VolumeIsClampedAndReachesTheSource)
{
    eval("var a = new Quazel.Audio('sfx/a.wav'); a.load();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    eval(std::string("a.volume = ") + GetParam().value + ";");
    EXPECT_FLOAT_EQ(evalNumber("a.volume"), GetParam().expected);
    EXPECT_FLOAT_EQ(gainOf("a"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, QZBindingAudioVolumeTest,
    testing::Values(ElementVolumeCase{"AboveOne", "1.5", 1.0}, ElementVolumeCase{"BelowZero", "-1", 0.0},
                    ElementVolumeCase{"Half", "0.5", 0.5}, ElementVolumeCase{"NaN", "NaN", 0.0},
                    ElementVolumeCase{"Undefined", "undefined", 0.0}, ElementVolumeCase{"Text", "'0.25'", 0.25},
                    ElementVolumeCase{"Garbage", "'loud'", 0.0}, ElementVolumeCase{"True", "true", 1.0},
                    ElementVolumeCase{"Infinity", "Infinity", 1.0}),
    [](const testing::TestParamInfo<ElementVolumeCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingAudioTest, MutedKeepsTheVolumeButSilencesTheSource)
{
    eval("var a = new Quazel.Audio('sfx/a.wav'); a.volume = 0.6; a.muted = true; a.load();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    EXPECT_FLOAT_EQ(gainOf("a"), 0.0f);
    EXPECT_EQ(eval("[a.muted, a.volume.toFixed(2)].join()"), "true,0.60");
    eval("a.volume = 0.3;");
    EXPECT_FLOAT_EQ(gainOf("a"), 0.0f);
    eval("a.muted = 0;");
    EXPECT_FLOAT_EQ(gainOf("a"), 0.3f);
}

TEST_F(QZBindingAudioTest, ALoopingElementNeverEndsUntilLoopIsTurnedOff)
{
    eval("var ended = 0; var a = new Quazel.Audio('sfx/a.wav'); a.onended = function () { ended++; };"
         "a.loop = true; a.play();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    ALint looping = AL_FALSE;
    alGetSourcei(openALSource("a")->sourceId(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    runFor(1.0);
    EXPECT_EQ(evalNumber("ended"), 0);
    eval("a.loop = false;");
    ASSERT_TRUE(waitFor("ended == 1"));
    EXPECT_EQ(eval("a.ended + ':' + a.readyState"), "true:2");
}

TEST_F(QZBindingAudioTest, CloneNodeCopiesTheSettingsAndLoadsOnlyTheCloneOfALoadedElement)
{
    eval("var a = new Quazel.Audio('sfx/a.wav'); a.loop = true; a.volume = 0.5; a.muted = true;"
         "a.preload = 'auto';");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    eval("var c = a.cloneNode(true);");
    EXPECT_TRUE(audio("c")->isLoading());
    ASSERT_TRUE(waitFor("c.readyState == 4"));
    EXPECT_EQ(eval("[c.src, c.loop, c.volume, c.preload, c.muted, c.paused, c instanceof Quazel.Audio, c !== a].join()"),
              "sfx/a.wav,true,0.5,auto,false,true,true,true");
    EXPECT_FLOAT_EQ(gainOf("c"), 0.5f);
    EXPECT_FLOAT_EQ(gainOf("a"), 0.0f);
    EXPECT_EQ(loggedCount("Loading Sound(OpenAL): sfx/a.wav"), 2u);

    eval("var b = new Quazel.Audio('sfx/b.wav'); b.appendChild({ type: 'audio/wav', src: 'sfx/a.wav' });"
         "var d = b.cloneNode();");
    runFor(0.3);
    EXPECT_EQ(eval("[d.readyState, d.src, d.preload].join()"), "0,sfx/b.wav,none");
    EXPECT_EQ(audio("d")->childCount(), 0u);
    EXPECT_FALSE(audio("d")->isLoading());
}

struct ThresholdCase {
    const char* name;
    uint64_t bytes;
    const char* expectedLog;
    bool streamed;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAudioThresholdTest : public QZBindingAudioTest, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(QZBindingAudioThresholdTest, FilesAboveHalfAMebibyteAreStreamed)
{
    // 96 kHz stereo keeps the half mebibyte short: about 1.37 s.
    writeWavOfSize(resourceDir_ + "/App/big/edge.wav", 2, 96000, GetParam().bytes);
    eval("var ended = 0; var a = new Quazel.Audio('big/edge.wav'); a.onended = function () { ended++; }; a.play();");
    ASSERT_TRUE(waitFor("a.readyState == 4"));
    EXPECT_TRUE(logged(GetParam().expectedLog)) << logText();
    QZBindingAudio* element = audio("a");
    ASSERT_NE(element, nullptr);
    auto* streamed = dynamic_cast<QZAudioSourceAVAudio*>(element->source().get());
    EXPECT_EQ(streamed != nullptr, GetParam().streamed);
    EXPECT_NEAR(evalNumber("a.duration"), 131061.0 / 96000.0, 1e-5);
    ASSERT_TRUE(waitFor("ended == 1"));
    EXPECT_EQ(evalNumber("a.readyState"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, QZBindingAudioThresholdTest,
    testing::Values(ThresholdCase{"Exactly512KiB", 524288, "Loading Sound(OpenAL): big/edge.wav", false},
                    ThresholdCase{"OneByteMore", 524289, "Loading Sound(AVAudio): big/edge.wav", true}),
    [](const testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingAudioTest, AStreamedElementResumesWhereItPaused)
{
    writeToneWav(resourceDir_ + "/App/music/long.wav", 2, 44100, 44100 * 4); // 705 KB
    eval("var a = new Quazel.Audio('music/long.wav'); a.play();");
    ASSERT_TRUE(waitFor("a.currentTime >= 0.5"));
    eval("a.pause(); var at = a.currentTime;");
    EXPECT_EQ(eval("a.paused"), "true");
    runFor(0.3);
    EXPECT_EQ(eval("a.currentTime == at"), "true");
    eval("a.play();");
    EXPECT_EQ(eval("a.currentTime >= at - 0.01"), "true");
    ASSERT_TRUE(waitFor("a.currentTime >= at + 0.3"));
    eval("a.pause();");
}

TEST_F(QZBindingAudioTest, MissingFilesStillCompleteTheirLoadSilently)
{
    eval("var log = []; var a = new Quazel.Audio('http://example.com/x.wav');"
         "a.oncanplaythrough = function () { log.push('c'); }; a.onloadedmetadata = function () { log.push('m'); };"
         "a.onended = function () { log.push('e'); }; a.play();");
    ASSERT_TRUE(waitFor("log.length >= 3"));
    EXPECT_EQ(eval("log.join()"), "c,m,e");
    EXPECT_TRUE(logged("Loading Sound(OpenAL): http://example.com/x.wav"));
    EXPECT_EQ(evalNumber("a.duration"), 0);
}

// Sounds follow the rule of every file a script names: inside the
// application folder only, links resolved. One outside reads as a missing
// file: its load completes silently, nothing of it decoded.
TEST_F(QZBindingAudioTest, ASoundOutsideTheApplicationFolderReadsAsAMissingFile)
{
    writeToneWav(resourceDir_ + "/outside.wav", 1, 8000, 8000); // 1.0 s
    std::filesystem::create_symlink("../../outside.wav", resourceDir_ + "/App/sfx/link.wav");
    std::filesystem::create_directory_symlink(resourceDir_, resourceDir_ + "/App/up");
    for (const char* path : {"../outside.wav", "sfx/../../outside.wav", "sfx/link.wav", "up/outside.wav"}) {
        SCOPED_TRACE(path);
        clearLog();
        eval(std::string("var log = []; var a = new Quazel.Audio('") + path + "');"
             "a.oncanplaythrough = function () { log.push('c'); }; a.onloadedmetadata = function () { log.push('m'); };"
             "a.onended = function () { log.push('e'); }; a.play();");
        ASSERT_TRUE(waitFor("log.length >= 3"));
        EXPECT_EQ(eval("log.join()"), "c,m,e");
        EXPECT_EQ(evalNumber("a.duration"), 0);
        EXPECT_TRUE(logged("Error: Refused to read " + std::string(path) + ": it lies outside the application folder"))
            << logText();
        EXPECT_EQ(logText().find("OpenALSource:"), std::string::npos) << logText();
        eval("a = null;");
    }
    // The same file inside the folder plays for its whole length.
    writeToneWav(resourceDir_ + "/App/sfx/inside.wav", 1, 8000, 8000);
    eval("var b = new Quazel.Audio('sfx/../sfx/inside.wav'); b.play();");
    ASSERT_TRUE(waitFor("b.readyState == 4"));
    EXPECT_NEAR(evalNumber("b.duration"), 1.0, 1e-6);
}

TEST_F(QZBindingAudioTest, AnElementDroppedByScriptsWhileLoadingStillCompletesAndPlaysOn)
{
    eval("var done = 0; (function () { var x = new Quazel.Audio('sfx/a.wav');"
         "x.oncanplaythrough = function () { done++; }; x.onended = function () { done++; }; x.play(); })();");
    collectGarbage();
    collectGarbage();
    ASSERT_TRUE(waitFor("done >= 1"));
    collectGarbage();
    tick(1);
    collectGarbage();
    runFor(0.6);
    SUCCEED();
}

TEST_F(QZBindingAudioTest, TheViewCanGoWhileALoadIsUnderWay)
{
    eval("var a = new Quazel.Audio('sfx/b.wav'); a.play(); var b = new Quazel.Audio('sfx/a.wav'); b.load();");
    destroyView();
    runFor(0.2);
    SUCCEED();
}

TEST_F(QZBindingAudioTest, ChildrenAreReleasedWithTheirElement)
{
    eval("(function () { var x = new Quazel.Audio(); for (var i = 0; i < 5; i++) x.appendChild({ type: 'a', src: 'b' });"
         "})();");
    collectGarbage();
    collectGarbage();
    tick(1);
    collectGarbage();
    SUCCEED();
}

} // namespace
