#include "support/CommandRun.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"
#include "support/TestTlsFront.h"
#include "support/WebSocketTestServer.h"

#include "platform/media/MoviePlayer.h"
#include "platform/net/TestCertificate.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A half-second silent movie of one colour, in the container its name asks
// for, made with the ffmpeg command; its bytes.
std::string secureStreamMovie(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    const CommandRun run = CommandRun::of(
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xFF0000:s=32x24:r=10:d=0.5 -c:v mpeg4 -pix_fmt yuv420p "
        + path);
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const unsigned char* secureStreamBytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// AES-128 in CBC mode with PKCS#7 padding, as a playlist's "AES-128"
// segments are encrypted.
std::string encryptedSegment(const std::string& plain, const std::string& key, const std::string& iv)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string out(plain.size() + 16, '\0');
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (!cipher
        || EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_cbc(), nullptr, secureStreamBytes(key), secureStreamBytes(iv)) != 1
        || EVP_EncryptUpdate(cipher.get(), to, &written, secureStreamBytes(plain), static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(cipher.get(), to + written, &last) != 1)
        return {};
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// A playlist of one half-second segment, with the key that decrypts it
// when there is one (the segment then starts from a zero IV).
std::string playlistOf(const std::string& segmentUrl, const std::string& keyUrl = "")
{
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    if (!keyUrl.empty())
        text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + keyUrl + "\",IV=0x00000000000000000000000000000000\n";
    return text + "#EXTINF:0.5,\n" + segmentUrl + "\n#EXT-X-ENDLIST\n";
}

void serveBytes(TestHttpServer& server, const std::string& path, const std::string& bytes)
{
    server.handle(path, [bytes](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = bytes;
    });
}

void serveRedirect(TestHttpServer& server, const std::string& path, const std::string& location)
{
    server.handle(path, [location](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.status = 302;
        response.reason = "Found";
        response.headers.emplace_back("Location", location);
    });
}

// Shortens the player's network time-out for one test.
struct SecureStreamTimeoutGuard {
    explicit SecureStreamTimeoutGuard(std::chrono::milliseconds timeout) : saved(platform::MoviePlayer::networkTimeout())
    {
        platform::MoviePlayer::setNetworkTimeout(timeout);
    }
    ~SecureStreamTimeoutGuard() { platform::MoviePlayer::setNetworkTimeout(saved); }
    std::chrono::milliseconds saved;
};

// Makes the player trust one certificate authority, and no other, for one
// test.
struct TrustedAuthoritiesGuard {
    explicit TrustedAuthoritiesGuard(const std::string& path) { platform::MoviePlayer::setCertificateAuthoritiesFile(path); }
    ~TrustedAuthoritiesGuard() { platform::MoviePlayer::setCertificateAuthoritiesFile(""); }
};

class QZBindingVideoSecureStreamTest : public ScriptViewFixture {
protected:
    static constexpr const char* kKey = "0123456789abcdef";

    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        movie_ = secureStreamMovie(resourceDir_ + "/made/clip.mp4");
        segment_ = secureStreamMovie(resourceDir_ + "/made/segment.ts");
        ASSERT_FALSE(movie_.empty());
        ASSERT_FALSE(segment_.empty());
        secret_ = encryptedSegment(segment_, kKey, std::string(16, '\0'));
        ASSERT_FALSE(secret_.empty());
        makeView();
    }

    // Sets src on a fresh element and waits until it is ready or has ended;
    // answers its events.
    std::string outcomeOf(const std::string& src)
    {
        eval("var events = []; var v = new Quazel.Video();"
             "['canplaythrough', 'loadedmetadata', 'ended'].forEach(function (type) {"
             "  v.addEventListener(type, function () { events.push(type); });"
             "});"
             "v.src = '" + src + "';");
        const bool done = waitFor("events.length >= 2 || events.indexOf('ended') >= 0");
        // Anything that would still (wrongly) follow.
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
        const std::string events = done ? eval("events.join()") : "nothing within the wait";
        eval("v = null;");
        return events;
    }

    // Runs the main loop until the script condition holds, moving the
    // virtual clock between looks.
    bool waitFor(const std::string& condition, double realSeconds = 20)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!evalBool(condition)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(realSeconds))
                return false;
            platform::Clock::advance(0.02);
            platform::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return true;
    }

    std::string movie_;
    std::string segment_;
    std::string secret_;
};

constexpr const char* kReady = "canplaythrough,loadedmetadata";

// Streams over https play only from a server whose certificate the player
// trusts and names the host of the address: the movie's own address, the
// one a redirect leads to, and those a playlist names for its segments and
// keys. A refused certificate ends the movie with one log line and no
// password, and the refused server never sees a request.
TEST_F(QZBindingVideoSecureStreamTest, HttpsStreamsVerifyTheServerOfEveryOpen)
{
    const wstest::TestCertificate trusted = wstest::TestCertificate::make("DNS:localhost");
    const wstest::TestCertificate untrusted = wstest::TestCertificate::make("DNS:localhost");
    const TrustedAuthoritiesGuard trust(resources_->write("trusted.pem", trusted.certificatePem));
    TestHttpServer plain;
    const TestTlsFront trustedFront(plain.port(), trusted.certificatePem, trusted.keyPem);
    const TestTlsFront strangerFront(plain.port(), untrusted.certificatePem, untrusted.keyPem);
    const std::string trustedHost = "localhost:" + std::to_string(trustedFront.port());
    const std::string strangerHost = "localhost:" + std::to_string(strangerFront.port());

    // What a refused server would hand out lies under /refused/, so that a
    // request for it shows.
    for (const std::string folder : {"", "/refused"}) {
        serveBytes(plain, folder + "/clip.mp4", movie_);
        serveBytes(plain, folder + "/segment.ts", segment_);
        serveBytes(plain, folder + "/key", kKey);
    }
    serveBytes(plain, "/secret.ts", secret_);
    serveRedirect(plain, "/to-trusted", "https://" + trustedHost + "/clip.mp4");
    serveRedirect(plain, "/to-stranger", "https://" + strangerHost + "/refused/clip.mp4");
    serveBytes(plain, "/trusted-segment.m3u8", playlistOf("https://" + trustedHost + "/segment.ts"));
    serveBytes(plain, "/stranger-segment.m3u8",
               playlistOf("https://user:hunter2@" + strangerHost + "/refused/segment.ts"));
    serveBytes(plain, "/trusted-key.m3u8", playlistOf("secret.ts", "https://" + trustedHost + "/key"));
    serveBytes(plain, "/stranger-key.m3u8", playlistOf("secret.ts", "https://" + strangerHost + "/refused/key"));

    struct Case {
        const char* name;
        std::string src;
        const TestTlsFront& front; // the https server the case reaches
        bool plays;
        std::string failureLine; // the player's line, for a refusal
    };
    const std::string playlists = "http://127.0.0.1:" + std::to_string(plain.port());
    const Case cases[] = {
        {"Trusted", "https://user:hunter2@" + trustedHost + "/clip.mp4", trustedFront, true, ""},
        {"Untrusted", "https://user:hunter2@" + strangerHost + "/refused/clip.mp4", strangerFront, false,
         "MoviePlayer: cannot play https://***@" + strangerHost + "/refused/clip.mp4: "},
        {"AddressNotInTheCertificate", trustedFront.url("/refused/clip.mp4"), trustedFront, false,
         "MoviePlayer: cannot play " + trustedFront.url("/refused/clip.mp4") + ": "},
        {"RedirectToTrusted", playlists + "/to-trusted", trustedFront, true, ""},
        {"RedirectToUntrusted", playlists + "/to-stranger", strangerFront, false,
         "MoviePlayer: cannot play " + playlists + "/to-stranger: "},
        {"SegmentFromTrusted", playlists + "/trusted-segment.m3u8", trustedFront, true, ""},
        {"SegmentFromUntrusted", playlists + "/stranger-segment.m3u8", strangerFront, false,
         "MoviePlayer: cannot play " + playlists + "/stranger-segment.m3u8: "},
        {"KeyFromTrusted", playlists + "/trusted-key.m3u8", trustedFront, true, ""},
        {"KeyFromUntrusted", playlists + "/stranger-key.m3u8", strangerFront, false,
         "MoviePlayer: cannot play " + playlists + "/stranger-key.m3u8: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        const size_t reachedBefore = c.front.acceptedCount();
        EXPECT_EQ(outcomeOf(c.src), c.plays ? kReady : "ended");
        EXPECT_GT(c.front.acceptedCount(), reachedBefore);
        if (!c.plays) {
            EXPECT_EQ(log_->count("MoviePlayer: cannot play"), 1u) << logText();
            EXPECT_EQ(log_->count(c.failureLine), 1u) << logText();
        }
        EXPECT_EQ(logText().find("hunter2"), std::string::npos) << logText();
    }
    for (const char* path : {"/refused/clip.mp4", "/refused/segment.ts", "/refused/key"})
        EXPECT_EQ(plain.requestCount(path), 0u) << path;
    EXPECT_GE(plain.requestCount("/key"), 1u);
}

// The opens a playlist makes for its segments and keys wait no longer for a
// server than the movie's own open does: a segment or key server that never
// answers ends the movie once the (shortened) network time-out has passed.
TEST_F(QZBindingVideoSecureStreamTest, APlaylistsOwnOpensGiveUpAfterTheNetworkTimeOut)
{
    const SecureStreamTimeoutGuard timeout(std::chrono::milliseconds(500));
    TestHttpServer plain;
    wstest::WebSocketTestServer silent(wstest::WebSocketTestServer::Mode::Silent);
    serveBytes(plain, "/segment.ts", segment_);
    serveBytes(plain, "/secret.ts", secret_);
    serveBytes(plain, "/key", kKey);
    serveBytes(plain, "/answering.m3u8", playlistOf("segment.ts"));
    serveBytes(plain, "/answering-key.m3u8", playlistOf("secret.ts", plain.url("/key")));
    serveBytes(plain, "/silent-segment.m3u8", playlistOf(silent.url("http", "127.0.0.1", "/segment.ts")));
    serveBytes(plain, "/silent-key.m3u8", playlistOf("secret.ts", silent.url("http", "127.0.0.1", "/key")));
    struct Case {
        const char* name;
        std::string path;
        bool plays;
    };
    for (const Case& c : {Case{"SegmentAnswers", "/answering.m3u8", true},
                          Case{"KeyAnswers", "/answering-key.m3u8", true},
                          Case{"SegmentServerNeverAnswers", "/silent-segment.m3u8", false},
                          Case{"KeyServerNeverAnswers", "/silent-key.m3u8", false}}) {
        SCOPED_TRACE(c.name);
        const size_t reachedBefore = silent.acceptedCount();
        EXPECT_EQ(outcomeOf(plain.url(c.path)), c.plays ? kReady : "ended");
        if (!c.plays) {
            EXPECT_TRUE(wstest::waitOnOtherThreads([&] { return silent.acceptedCount() > reachedBefore; }));
        }
    }
}

} // namespace
