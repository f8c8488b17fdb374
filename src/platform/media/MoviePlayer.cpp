#include "platform/media/MoviePlayer.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/media/ApplicationMusicPlayer.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/net/Url.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DelayedWork.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/system/FileReader.h"
#include "platform/system/FolderConfinement.h"

#include <AL/al.h>
#include <AL/alc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Pictures decoded ahead of the clock, and sound queued ahead of it: enough
// to ride out a slow packet, little enough to seek quickly.
constexpr size_t kFramesAhead = 8;
constexpr size_t kMostFramesAhead = 64;
constexpr double kAudioSecondsAhead = 0.75;
constexpr auto kIdleWait = std::chrono::milliseconds(5);
// Larger pictures are refused rather than converted.
constexpr int kLargestDimension = 4096;
// Under the virtual clock the main thread waits this long (real time) at
// most for the decoding thread to catch up.
constexpr auto kVirtualWaitLimit = std::chrono::seconds(10);
// Under the virtual clock the main thread looks for the end this often:
// less than a refresh, so at every refresh.
constexpr double kVirtualEndPollSeconds = 0.01;
// Under the virtual clock the sound plays in real time beside a clock that
// may run far ahead of it; what it lags by more than this is dropped
// rather than queued without end.
constexpr double kVirtualSoundLagSeconds = 2;

// A network read or connection that brings nothing for this long fails
// the movie (tests shorten it).
std::atomic<int64_t> networkTimeoutMilliseconds{30000};

// The certificate authorities https streams are verified against, in place
// of the system's (tests); empty means the system's.
std::mutex movieAuthoritiesMutex;
std::string movieAuthoritiesFile;

std::string movieCertificateAuthoritiesFile()
{
    std::lock_guard lock(movieAuthoritiesMutex);
    return movieAuthoritiesFile;
}

// How long the decoding thread stalls (tests) once it has let the main
// thread go on after opening: what a thread preempted on a busy machine does.
std::atomic<int64_t> stallAfterOpenMilliseconds{0};

void stallAfterOpen()
{
    const int64_t milliseconds = stallAfterOpenMilliseconds.load();
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A time stamp in seconds, through whole microseconds: a tenth of a second
// is then the same number as a clock's 0.1, and a picture falls due at the
// refresh that reaches its time, not at the next one.
double secondsOf(int64_t stamp, AVRational base)
{
    return static_cast<double>(av_rescale_q(stamp, base, AVRational{1, 1000000})) / 1e6;
}

// The URL with its scheme in lower case, as FFmpeg names its protocols.
std::string withLowerCaseScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    std::string result = Url::parse(url).scheme();
    return colon == std::string::npos || result.size() != colon ? url : result + url.substr(colon);
}

// FFmpeg's own messages go to the platform log, a line at a time, with the
// user information of the URLs they name hidden: a stream's demuxer names
// every address it opens, password and all. They are hidden before the text
// is cut into lines, as a password may hold a line break.
void logFromFfmpeg(void* object, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    va_list again;
    va_copy(again, arguments);
    char piece[512];
    const int length = av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &printPrefix);
    if (length >= static_cast<int>(sizeof piece)) {
        std::vector<char> whole(static_cast<size_t>(length) + 1);
        int ignoredPrefix = 1;
        av_log_format_line2(object, level, format, again, whole.data(), static_cast<int>(whole.size()),
                            &ignoredPrefix);
        pending += whole.data();
    } else if (length > 0) {
        pending += piece;
    }
    va_end(again);
    pending = Url::redacted(pending);
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty())
            Log::line(line);
    }
}

// Only http and https stream; the scheme compares without case.
bool isRemoteLocation(const std::string& location)
{
    const Url parsed = Url::parse(location);
    return parsed.hasHost() && (parsed.scheme() == "http" || parsed.scheme() == "https");
}

// The file an address names where FFmpeg's own opener would take it as a
// file: "file:" and a path, or text without any scheme; none for an address
// of another scheme (which the protocol list then refuses).
std::optional<std::string> movieFilePathOf(const std::string& address)
{
    const size_t schemeEnd = address.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    if (schemeEnd == std::string::npos || address[schemeEnd] != ':')
        return address;
    if (address.compare(0, schemeEnd, "file") == 0)
        return address.substr(schemeEnd + 1);
    return std::nullopt;
}

// A movie file FFmpeg reads through a descriptor of ours.
struct MovieLocalFile {
    FileReader::Descriptor descriptor;
};

int movieLocalRead(void* opaque, uint8_t* buffer, int size)
{
    const int fd = static_cast<MovieLocalFile*>(opaque)->descriptor.get();
    ssize_t count;
    do {
        count = ::read(fd, buffer, static_cast<size_t>(size));
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return AVERROR(errno);
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

int64_t movieLocalSeek(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<MovieLocalFile*>(opaque)->descriptor.get();
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// A reading context over the file at path, opened and checked by the one
// reader of files the host is given (never blocking: a named pipe or a
// device is refused before any read); none, with why in result, else.
AVIOContext* movieOpenLocal(const std::string& path, FileReader::Result& result)
{
    constexpr int kBufferBytes = 32 * 1024;
    auto file = std::make_unique<MovieLocalFile>();
    result = FileReader::open(path, FileReader::kNoLimit, file->descriptor);
    if (!result)
        return nullptr;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    AVIOContext* stream =
        buffer ? avio_alloc_context(buffer, kBufferBytes, 0, file.get(), &movieLocalRead, nullptr, &movieLocalSeek)
               : nullptr;
    if (!stream) {
        av_free(buffer);
        result = {FileReader::Fault::Unreadable, "there is no memory for it"};
        return nullptr;
    }
    file.release();
    return stream;
}

void movieCloseLocal(AVIOContext* stream)
{
    if (!stream)
        return;
    delete static_cast<MovieLocalFile*>(stream->opaque);
    // FFmpeg may have replaced the buffer it was given.
    av_freep(&stream->buffer);
    avio_context_free(&stream);
}

} // namespace

struct MoviePlayer::Core : std::enable_shared_from_this<Core> {
    // Members of Core rather than of the file's anonymous namespace: the
    // fields below use them, and Core has linkage of its own.
    struct FormatDeleter {
        void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
    };
    struct CodecDeleter {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    };
    struct FrameDeleter {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };
    struct PacketDeleter {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };
    struct ScalerDeleter {
        void operator()(SwsContext* context) const { sws_freeContext(context); }
    };
    struct ResamplerDeleter {
        void operator()(SwrContext* context) const { swr_free(&context); }
    };
    struct LocalInputDeleter {
        void operator()(AVIOContext* stream) const { movieCloseLocal(stream); }
    };

    struct Frame {
        double pts = 0;
        std::shared_ptr<const Bitmap> image;
    };

    std::string url;
    bool remote = false;
    // Where the files a local movie names must lie; empty: anywhere.
    std::string localFolder;
    const void* owner = nullptr; // the player, the notifications' object
    // Taken when the movie opens, for that open and every one it leads to.
    int64_t timeoutMicroseconds = 0;
    std::string certificateAuthorities;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;

    // ---- Shared, under the lock. ----
    bool quit = false;
    bool openDone = false;
    bool prepared = false;
    bool failed = false;
    bool audioOutput = false;
    PlaybackState state = PlaybackState::Stopped;
    bool repeats = false;
    bool restartOnPlay = false;
    std::optional<double> seekTarget;
    double duration = 0;
    int width = 0;
    int height = 0;
    std::deque<Frame> frames;
    std::shared_ptr<const Bitmap> shown;
    bool inputEnded = false;
    double lastVideoEnd = 0;
    double lastAudioEnd = 0;
    // The end of the sound decoded since the last seek.
    double audioReadTo = 0;
    // The playback clock: the movie time at the anchor, and the platform
    // clock then. While the sound plays the decoding thread moves the
    // anchor to the sound's position.
    double anchorTime = 0;
    double anchorClock = 0;

    // ---- The decoding thread's own. ----
    // A local movie's own file; it outlives the format context that reads it.
    std::unique_ptr<AVIOContext, LocalInputDeleter> localInput;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> videoCodec;
    std::unique_ptr<AVCodecContext, CodecDeleter> audioCodec;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    int videoStream = -1;
    int audioStream = -1;
    double dropBefore = 0;
    // OpenAL: one source; a buffer per decoded chunk, deleted once played.
    ALuint source = 0;
    std::deque<std::pair<ALuint, int64_t>> alQueue; // buffer, frames
    int64_t processedFrames = 0;
    int64_t queuedAudioFrames = 0; // queued, not yet played
    double audioBase = 0;
    int audioRate = 0;
    int audioChannels = 0;
    bool alPlaying = false;
    std::vector<int16_t> pcm;

    // ---- With the lock held. ----

    double movieTime() const
    {
        if (state != PlaybackState::Playing)
            return anchorTime;
        double elapsed = std::max(0.0, Clock::now() - anchorClock);
        // Virtual time is a sum of steps at the magnitude of the machine's
        // uptime, so its last bits differ from run to run; on a millisecond
        // grid it reads the same on every run, and so do the refreshes at
        // which a picture or the end falls due.
        if (Clock::isVirtual())
            elapsed = std::round(elapsed * 1000) / 1000;
        return anchorTime + elapsed;
    }

    // Where what has been decoded so far ends.
    double decodedEnd() const { return std::max(lastVideoEnd, lastAudioEnd); }

    void setAnchor(double time)
    {
        anchorTime = time;
        anchorClock = Clock::now();
    }

    // Drops pictures whose time has passed, keeping the latest due one on
    // show; the very first picture shows before its time.
    void advanceFrames()
    {
        const double now = movieTime();
        while (!frames.empty() && (frames.front().pts <= now || !shown)) {
            shown = frames.front().image;
            frames.pop_front();
        }
    }

    void post(const char* name)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        OperationQueue::main().addOperation([weak, name] {
            std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            const void* sender = nullptr;
            {
                std::lock_guard lock(core->mutex);
                if (core->quit)
                    return;
                sender = core->owner;
            }
            NotificationCenter::defaultCenter().post(name, sender);
        });
    }

    // Ends the opening with its report. Under the virtual clock the main
    // thread waits for openDone, so the report is queued first: it then
    // reaches the main queue before anything the main thread does after
    // preparing, however late this thread runs again, and a fixed-step run
    // sees it at the same turn of the loop on any machine.
    void finishOpening(const char* name)
    {
        post(name);
        openDone = true;
    }

    // ---- Decoding thread. ----

    static int interrupted(void* opaque)
    {
        auto* core = static_cast<Core*>(opaque);
        std::lock_guard lock(core->mutex);
        return core->quit ? 1 : 0;
    }

    // Every open the movie makes goes through these: a stream's first, and
    // those the demuxer makes for itself (a playlist's segments and keys),
    // which FFmpeg's own opener would make without the time-out and without
    // checking the server's certificate, and, for a movie on disk, with an
    // open that blocks on a named pipe and outside the application folder.
    // Redirects inherit the options of the open they start from.
    static int openStream(AVFormatContext* context, AVIOContext** stream, const char* url, int flags,
                          AVDictionary** options);
    static int closeStream(AVFormatContext* context, AVIOContext* stream);
    // A file a local movie names (a playlist's entry or key), inside the
    // local folder only.
    int openNamedFile(AVIOContext** stream, const std::string& path, const char* url) const;
    void addOpenOptions(AVDictionary** options) const;

    bool open();
    std::unique_ptr<AVCodecContext, CodecDeleter> openCodec(int stream);
    void run();
    void loop();
    // One packet read and decoded; false at the end of the input.
    bool readPacket(AVPacket* packet, AVFrame* frame);
    void receiveFrames(AVCodecContext* codec, AVFrame* frame, bool video);
    void takePicture(AVFrame* frame);
    void takeSound(AVFrame* frame);
    void serviceAudio(bool shouldPlay);
    void clearAudio();
    void seekTo(double seconds);
    void endOfInput();
    bool reachedEnd();
    void fail(const std::string& why);
};

auto MoviePlayer::Core::openCodec(int stream) -> std::unique_ptr<AVCodecContext, CodecDeleter>
{
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
        return nullptr;
    codec->pkt_timebase = format->streams[stream]->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

int MoviePlayer::Core::openStream(AVFormatContext* context, AVIOContext** stream, const char* url, int flags,
                                  AVDictionary** options)
{
    // Nested format contexts share the opaque field with ours.
    const auto* core = static_cast<const Core*>(context->opaque);
    if (!core)
        return AVERROR(EPERM);
    // The line FFmpeg's own opener writes: the movie's first address only
    // when debugging, every other one as information; the address on one
    // line, as the log shows every name it was given.
    const bool first = context->url && std::strcmp(url, context->url) == 0;
    // What a playlist names is refused as the stream's own address is.
    if (core->remote && Url::refusesAddress(url))
        return AVERROR(EINVAL);
    av_log(context, first ? AV_LOG_DEBUG : AV_LOG_INFO, "Opening '%s' for %s\n",
           Url::redactedOnOneLine(url).c_str(), (flags & AVIO_FLAG_WRITE) ? "writing" : "reading");
    if (!core->remote) {
        // A movie only ever reads what it names.
        if (flags & AVIO_FLAG_WRITE)
            return AVERROR(EPERM);
        if (const std::optional<std::string> path = movieFilePathOf(url))
            return core->openNamedFile(stream, *path, url);
    }
    AVDictionary* local = nullptr;
    AVDictionary** used = options ? options : &local;
    core->addOpenOptions(used);
    const int status = avio_open2(stream, url, flags, &context->interrupt_callback, used);
    av_dict_free(&local);
    return status;
}

int MoviePlayer::Core::openNamedFile(AVIOContext** stream, const std::string& path, const char* url) const
{
    std::string file = path;
    if (!localFolder.empty()) {
        const std::optional<std::string> inside = FolderConfinement::resolve(localFolder, path, url);
        if (!inside)
            return AVERROR(EPERM);
        file = *inside;
    }
    FileReader::Result opened;
    *stream = movieOpenLocal(file, opened);
    if (*stream)
        return 0;
    Log::line("MoviePlayer: " + FileReader::describe(file, opened));
    return opened.fault == FileReader::Fault::Missing ? AVERROR(ENOENT) : AVERROR(EPERM);
}

int MoviePlayer::Core::closeStream(AVFormatContext*, AVIOContext* stream)
{
    // A file of ours has no protocol of FFmpeg's under it to close.
    if (stream && stream->read_packet == &movieLocalRead) {
        movieCloseLocal(stream);
        return 0;
    }
    return avio_close(stream);
}

// Set over whatever the demuxer asks for: a playlist chooses its addresses,
// never how they are checked.
void MoviePlayer::Core::addOpenOptions(AVDictionary** options) const
{
    av_dict_set(options, "protocol_whitelist", remote ? "http,https,tcp,tls,crypto" : "file", 0);
    if (!remote)
        return;
    // A socket wait (connecting, or any read later on) that sees no byte
    // for that long fails.
    av_dict_set_int(options, "timeout", timeoutMicroseconds, 0);
    // Checks the chain against the trusted authorities and the name against
    // the host of the address.
    av_dict_set_int(options, "tls_verify", 1, 0);
    if (!certificateAuthorities.empty())
        av_dict_set(options, "ca_file", certificateAuthorities.c_str(), 0);
}

bool MoviePlayer::Core::open()
{
    // FFmpeg reads an address only up to a NUL and escapes a line break
    // onto the wire: a stream's address is refused as every taker of an
    // address refuses it.
    if (remote) {
        if (const std::optional<std::string_view> refused = Url::refusesAddress(url)) {
            fail("the address holds " + std::string(*refused));
            return false;
        }
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return false;
    raw->interrupt_callback.callback = &Core::interrupted;
    raw->interrupt_callback.opaque = this;
    raw->opaque = this;
    raw->io_open = &Core::openStream;
    raw->io_close2 = &Core::closeStream;
    timeoutMicroseconds = networkTimeoutMilliseconds.load() * 1000;
    certificateAuthorities = movieCertificateAuthoritiesFile();
    // Streams come only over http(s); anything else is a file on disk,
    // whatever its text looks like to the demuxer.
    const std::string location = remote ? withLowerCaseScheme(url) : "file:" + url;
    if (!remote) {
        // Read through a descriptor of ours: FFmpeg's own opener would block
        // for good on a named pipe nobody writes.
        FileReader::Result opened;
        localInput.reset(movieOpenLocal(url, opened));
        if (!localInput) {
            avformat_free_context(raw);
            fail(opened.reason);
            return false;
        }
        raw->pb = localInput.get();
    }
    AVDictionary* options = nullptr;
    addOpenOptions(&options);
    // Movie containers and playlists only: a list such as ffconcat opens its
    // entries in a context of its own that our opener never sees, so they
    // would go without the checks above.
    av_dict_set(&options, "format_whitelist", "mov,matroska,mpegts,hls,avi,flv,ogg,mpeg,aac,mp3,wav", 0);
    int status = avformat_open_input(&raw, location.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) {
        // avformat_open_input frees the context when it fails.
        fail(errorText(status));
        return false;
    }
    format.reset(raw);
    status = avformat_find_stream_info(format.get(), nullptr);
    if (status < 0) {
        fail(errorText(status));
        return false;
    }
    videoStream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream >= 0) {
        videoCodec = openCodec(videoStream);
        if (!videoCodec || videoCodec->width <= 0 || videoCodec->height <= 0 || videoCodec->width > kLargestDimension
            || videoCodec->height > kLargestDimension)
            videoCodec.reset();
        if (!videoCodec)
            videoStream = -1;
    }
    // The sound only plays where there is an OpenAL context to play it on.
    if (alcGetCurrentContext()) {
        audioStream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
        if (audioStream >= 0)
            audioCodec = openCodec(audioStream);
        if (!audioCodec)
            audioStream = -1;
    }
    if (videoStream < 0 && audioStream < 0) {
        fail("no stream it can decode");
        return false;
    }
    if (audioCodec) {
        audioRate = audioCodec->sample_rate;
        audioChannels = audioCodec->ch_layout.nb_channels >= 2 ? 2 : 1;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, audioChannels);
        SwrContext* swr = nullptr;
        if (audioRate <= 0
            || swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, audioRate, &audioCodec->ch_layout,
                                   audioCodec->sample_fmt, audioRate, 0, nullptr)
                   < 0
            || swr_init(swr) < 0) {
            swr_free(&swr);
            audioCodec.reset();
            audioStream = -1;
        } else {
            resampler.reset(swr);
        }
        av_channel_layout_uninit(&outLayout);
    }
    if (audioCodec) {
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            source = 0;
            audioCodec.reset();
            audioStream = -1;
        }
    }
    double seconds = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    std::lock_guard lock(mutex);
    duration = seconds;
    audioOutput = audioStream >= 0;
    if (videoCodec) {
        width = videoCodec->width;
        height = videoCodec->height;
    }
    return true;
}

void MoviePlayer::Core::fail(const std::string& why)
{
    Log::line("MoviePlayer: cannot play " + Url::redactedOnOneLine(url) + ": " + why);
    {
        std::lock_guard lock(mutex);
        failed = true;
        state = PlaybackState::Stopped;
        finishOpening(kPlaybackDidFinishNotification);
    }
    wake.notify_all();
    stallAfterOpen();
}

void MoviePlayer::Core::run()
{
    if (open())
        loop();
    clearAudio();
    if (source) {
        alDeleteSources(1, &source);
        source = 0;
    }
}

void MoviePlayer::Core::loop()
{
    // Ready once the first picture (or, for sound only, the first sound)
    // is there to show.
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) {
        fail("out of memory");
        return;
    }
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (quit)
                return;
            if (!frames.empty() || (videoStream < 0 && !alQueue.empty()) || inputEnded)
                break;
        }
        if (!readPacket(packet.get(), frame.get()))
            endOfInput();
    }
    {
        std::lock_guard lock(mutex);
        prepared = true;
        if (duration <= 0)
            duration = lastVideoEnd;
        finishOpening(kPreparedToPlayDidChangeNotification);
    }
    wake.notify_all();
    stallAfterOpen();

    while (true) {
        bool shouldPlay = false;
        bool needData = false;
        std::optional<double> seek;
        {
            std::unique_lock lock(mutex);
            if (quit)
                break;
            seek = std::exchange(seekTarget, std::nullopt);
            shouldPlay = state == PlaybackState::Playing;
        }
        if (seek)
            seekTo(*seek);
        serviceAudio(shouldPlay);
        {
            std::unique_lock lock(mutex);
            advanceFrames();
            const bool followsSound = !Clock::isVirtual();
            double ahead = audioReadTo - movieTime();
            if (followsSound)
                ahead = audioRate > 0 ? static_cast<double>(queuedAudioFrames) / audioRate : 0.0;
            needData = !inputEnded && frames.size() < kMostFramesAhead
                && ((videoStream >= 0 && frames.size() < kFramesAhead)
                    || (audioStream >= 0 && ahead < kAudioSecondsAhead));
            // Under the virtual clock the main thread tells the end, at a
            // refresh of its own (MoviePlayer::checkForEnd).
            if (!needData && shouldPlay && followsSound && reachedEnd()) {
                if (repeats) {
                    seekTarget = 0.0;
                    setAnchor(0);
                    continue;
                }
                state = PlaybackState::Stopped;
                anchorTime = duration;
                restartOnPlay = true;
                lock.unlock();
                serviceAudio(false);
                post(kPlaybackDidFinishNotification);
                continue;
            }
            if (!needData) {
                wake.wait_for(lock, kIdleWait);
                continue;
            }
        }
        if (!readPacket(packet.get(), frame.get()))
            endOfInput();
    }
}

void MoviePlayer::Core::endOfInput()
{
    {
        std::lock_guard lock(mutex);
        inputEnded = true;
    }
    wake.notify_all();
}

bool MoviePlayer::Core::reachedEnd()
{
    if (!inputEnded || !frames.empty())
        return false;
    if (audioStream >= 0)
        return alQueue.empty(); // the sound has played out: the clock stops there
    return videoStream < 0 || movieTime() >= lastVideoEnd;
}

bool MoviePlayer::Core::readPacket(AVPacket* packet, AVFrame* frame)
{
    int status = av_read_frame(format.get(), packet);
    if (status < 0) {
        // The end (or a read error, which ends the movie the same way):
        // drain what the decoders hold.
        for (AVCodecContext* codec : {videoCodec.get(), audioCodec.get()}) {
            if (codec && avcodec_send_packet(codec, nullptr) >= 0)
                receiveFrames(codec, frame, codec == videoCodec.get());
        }
        return false;
    }
    AVCodecContext* codec = nullptr;
    if (packet->stream_index == videoStream)
        codec = videoCodec.get();
    else if (packet->stream_index == audioStream)
        codec = audioCodec.get();
    if (codec && avcodec_send_packet(codec, packet) >= 0)
        receiveFrames(codec, frame, codec == videoCodec.get());
    av_packet_unref(packet);
    return true;
}

void MoviePlayer::Core::receiveFrames(AVCodecContext* codec, AVFrame* frame, bool video)
{
    while (avcodec_receive_frame(codec, frame) >= 0) {
        if (video)
            takePicture(frame);
        else
            takeSound(frame);
        av_frame_unref(frame);
    }
}

void MoviePlayer::Core::takePicture(AVFrame* frame)
{
    const AVStream* stream = format->streams[videoStream];
    const int64_t stamp = frame->best_effort_timestamp;
    const double pts = stamp == AV_NOPTS_VALUE ? lastVideoEnd : secondsOf(stamp, stream->time_base);
    double length = frame->pkt_duration > 0 ? secondsOf(frame->pkt_duration, stream->time_base) : 0;
    if (!(length > 0)) {
        const AVRational rate = av_guess_frame_rate(format.get(), const_cast<AVStream*>(stream), frame);
        length = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    }
    if (pts + length <= dropBefore)
        return;
    if (frame->width != videoCodec->width || frame->height != videoCodec->height || frame->width <= 0
        || frame->height <= 0 || frame->width > kLargestDimension || frame->height > kLargestDimension)
        return;
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return;
    auto image = std::make_shared<Bitmap>();
    image->width = frame->width;
    image->height = frame->height;
    image->premultiplied = true; // movie pictures are opaque
    image->rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
    uint8_t* planes[4] = {image->rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    {
        std::lock_guard lock(mutex);
        frames.push_back({pts, std::move(image)});
        lastVideoEnd = std::max(lastVideoEnd, pts + length);
    }
    wake.notify_all();
}

void MoviePlayer::Core::takeSound(AVFrame* frame)
{
    if (!resampler || !source)
        return;
    const AVRational base = format->streams[audioStream]->time_base;
    const int64_t stamp = frame->best_effort_timestamp;
    const int capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
    if (capacity <= 0)
        return;
    pcm.resize(static_cast<size_t>(capacity) * audioChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
    const int got = swr_convert(resampler.get(), out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0)
        return;
    const double pts = stamp == AV_NOPTS_VALUE ? -1 : secondsOf(stamp, base);
    const double length = static_cast<double>(got) / audioRate;
    bool lagging = false;
    {
        std::lock_guard lock(mutex);
        audioReadTo = (pts >= 0 ? pts : audioReadTo) + length;
        lastAudioEnd = std::max(lastAudioEnd, audioReadTo);
        lagging = Clock::isVirtual() && static_cast<double>(queuedAudioFrames) / audioRate > kVirtualSoundLagSeconds;
    }
    // The main thread may be waiting to learn how far the movie goes.
    wake.notify_all();
    if (lagging)
        return;
    if (pts >= 0 && pts + length <= dropBefore)
        return;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return;
    alBufferData(buffer, audioChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(got * audioChannels * 2), audioRate);
    alSourceQueueBuffers(source, 1, &buffer);
    std::lock_guard lock(mutex);
    if (alQueue.empty() && processedFrames == 0 && pts >= 0)
        audioBase = pts;
    alQueue.emplace_back(buffer, got);
    queuedAudioFrames += got;
}

void MoviePlayer::Core::serviceAudio(bool shouldPlay)
{
    if (!source)
        return;
    alSourcef(source, AL_GAIN, ApplicationMusicPlayer::shared().volume());
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    std::lock_guard lock(mutex);
    for (; processed > 0 && !alQueue.empty(); --processed) {
        ALuint buffer = alQueue.front().first;
        alSourceUnqueueBuffers(source, 1, &buffer);
        processedFrames += alQueue.front().second;
        queuedAudioFrames -= alQueue.front().second;
        alDeleteBuffers(1, &buffer);
        alQueue.pop_front();
    }
    ALint stateNow = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &stateNow);
    if (shouldPlay && !alQueue.empty() && stateNow != AL_PLAYING)
        alSourcePlay(source);
    else if (!shouldPlay && stateNow == AL_PLAYING)
        alSourcePause(source);
    alGetSourcei(source, AL_SOURCE_STATE, &stateNow);
    alPlaying = stateNow == AL_PLAYING;
    if (alPlaying && state == PlaybackState::Playing && audioRate > 0 && !Clock::isVirtual()) {
        // The sound is the clock while it plays (on the real clock only: a
        // virtual one moves at its own pace, and the movie with it).
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        setAnchor(audioBase + static_cast<double>(processedFrames + offset) / audioRate);
    }
}

void MoviePlayer::Core::clearAudio()
{
    if (!source)
        return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    std::lock_guard lock(mutex);
    for (const auto& entry : alQueue)
        alDeleteBuffers(1, &entry.first);
    alQueue.clear();
    queuedAudioFrames = 0;
    processedFrames = 0;
    alPlaying = false;
}

void MoviePlayer::Core::seekTo(double seconds)
{
    const int64_t target = static_cast<int64_t>(seconds * AV_TIME_BASE);
    if (av_seek_frame(format.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
    for (AVCodecContext* codec : {videoCodec.get(), audioCodec.get()}) {
        if (codec)
            avcodec_flush_buffers(codec);
    }
    clearAudio();
    std::lock_guard lock(mutex);
    frames.clear();
    shown.reset();
    inputEnded = false;
    dropBefore = seconds;
    audioReadTo = seconds;
    audioBase = seconds;
    setAnchor(seconds);
}

// ---- MoviePlayer -------------------------------------------------------------

std::shared_ptr<MoviePlayer> MoviePlayer::create(const std::string& url, const std::string& localFolder)
{
    std::shared_ptr<MoviePlayer> player(new MoviePlayer(url, localFolder));
    player->view_ = std::make_shared<MoviePlayerView>(Rect{0, 0, 0, 0});
    player->view_->setPlayer(player);
    return player;
}

MoviePlayer::MoviePlayer(std::string url, std::string localFolder)
    : url_(std::move(url))
    , core_(std::make_shared<Core>())
{
    core_->url = url_;
    core_->remote = isRemoteLocation(url_);
    core_->localFolder = std::move(localFolder);
    core_->owner = this;
}

MoviePlayer::~MoviePlayer()
{
    stopWatchingForEnd();
    {
        std::lock_guard lock(core_->mutex);
        core_->quit = true;
    }
    core_->wake.notify_all();
    if (core_->thread.joinable())
        core_->thread.join();
    if (view_)
        view_->setPlayer({});
}

void MoviePlayer::prepareToPlay()
{
    if (core_->thread.joinable())
        return;
    static std::once_flag networkOnce;
    std::call_once(networkOnce, [] {
        av_log_set_callback(&logFromFfmpeg);
        avformat_network_init();
    });
    std::shared_ptr<Core> core = core_;
    core_->thread = std::thread([core] { guardedCall("the movie decoding thread", [&core] { core->run(); }); });
    // A stream may take as long as the network likes: only files are
    // waited for.
    if (Clock::isVirtual() && !core_->remote) {
        std::unique_lock lock(core_->mutex);
        core_->wake.wait_for(lock, kVirtualWaitLimit, [this] { return core_->openDone; });
    }
}

bool MoviePlayer::isPreparedToPlay() const
{
    std::lock_guard lock(core_->mutex);
    return core_->prepared;
}

bool MoviePlayer::failed() const
{
    std::lock_guard lock(core_->mutex);
    return core_->failed;
}

void MoviePlayer::play()
{
    prepareToPlay();
    {
        std::lock_guard lock(core_->mutex);
        if (core_->failed || core_->state == PlaybackState::Playing)
            return;
        if (core_->restartOnPlay) {
            core_->restartOnPlay = false;
            core_->seekTarget = 0.0;
            core_->anchorTime = 0;
        }
        core_->state = PlaybackState::Playing;
        core_->setAnchor(core_->anchorTime);
    }
    core_->wake.notify_all();
    if (Clock::isVirtual())
        watchForEnd();
}

void MoviePlayer::pause()
{
    stopWatchingForEnd();
    {
        std::lock_guard lock(core_->mutex);
        if (core_->state != PlaybackState::Playing)
            return;
        core_->anchorTime = core_->movieTime();
        core_->state = PlaybackState::Paused;
    }
    core_->wake.notify_all();
}

void MoviePlayer::stop()
{
    stopWatchingForEnd();
    {
        std::lock_guard lock(core_->mutex);
        if (core_->state == PlaybackState::Stopped)
            return;
        core_->state = PlaybackState::Stopped;
        core_->anchorTime = 0;
        core_->seekTarget = 0.0;
        core_->restartOnPlay = false;
    }
    core_->wake.notify_all();
}

MoviePlayer::PlaybackState MoviePlayer::playbackState() const
{
    std::lock_guard lock(core_->mutex);
    return core_->state;
}

bool MoviePlayer::repeats() const
{
    std::lock_guard lock(core_->mutex);
    return core_->repeats;
}

void MoviePlayer::setRepeats(bool repeats)
{
    std::lock_guard lock(core_->mutex);
    core_->repeats = repeats;
}

double MoviePlayer::duration() const
{
    std::lock_guard lock(core_->mutex);
    return core_->duration;
}

double MoviePlayer::currentPlaybackTime() const
{
    std::lock_guard lock(core_->mutex);
    double time = core_->movieTime();
    if (core_->duration > 0)
        time = std::min(time, core_->duration);
    return time;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->duration > 0)
            seconds = std::min(seconds, core_->duration);
        core_->seekTarget = seconds;
        core_->restartOnPlay = false;
        core_->setAnchor(seconds);
    }
    core_->wake.notify_all();
}

std::shared_ptr<const Bitmap> MoviePlayer::currentFrame()
{
    std::unique_lock lock(core_->mutex);
    if (Clock::isVirtual() && !core_->remote && core_->prepared && core_->width > 0) {
        // Repeatable runs: the picture for this time, however slow the
        // decoding thread is.
        core_->wake.wait_for(lock, kVirtualWaitLimit, [this] {
            if (core_->quit || core_->failed || core_->inputEnded)
                return true;
            return !core_->seekTarget && !core_->frames.empty() && core_->frames.back().pts > core_->movieTime();
        });
    }
    core_->advanceFrames();
    return core_->shown;
}

int MoviePlayer::naturalWidth() const
{
    std::lock_guard lock(core_->mutex);
    return core_->width;
}

int MoviePlayer::naturalHeight() const
{
    std::lock_guard lock(core_->mutex);
    return core_->height;
}

void MoviePlayer::watchForEnd()
{
    if (endWatch_)
        return;
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    endWatch_ = DelayedWork::after(kVirtualEndPollSeconds, [weak] {
        if (std::shared_ptr<MoviePlayer> player = weak.lock())
            player->checkForEnd();
    });
}

void MoviePlayer::stopWatchingForEnd()
{
    if (endWatch_)
        endWatch_->cancel();
    endWatch_.reset();
}

void MoviePlayer::checkForEnd()
{
    endWatch_.reset();
    bool ended = false;
    {
        std::unique_lock lock(core_->mutex);
        if (core_->state != PlaybackState::Playing)
            return;
        // Whether the movie has ended by now is known once the decoding
        // thread has read to the end or past this time: the same answer on
        // every run, however slow the thread.
        if (!core_->remote) {
            core_->wake.wait_for(lock, kVirtualWaitLimit, [this] {
                return core_->quit || core_->failed || core_->inputEnded
                    || core_->decodedEnd() > core_->movieTime();
            });
        }
        if (core_->inputEnded && core_->movieTime() >= core_->decodedEnd()) {
            if (core_->repeats) {
                core_->seekTarget = 0.0;
                core_->setAnchor(0);
            } else {
                core_->state = PlaybackState::Stopped;
                core_->anchorTime = core_->duration;
                core_->restartOnPlay = true;
                ended = true;
                core_->post(kPlaybackDidFinishNotification);
            }
        }
    }
    core_->wake.notify_all();
    if (!ended)
        watchForEnd();
}

void MoviePlayer::setNetworkTimeout(std::chrono::milliseconds timeout)
{
    networkTimeoutMilliseconds = timeout.count();
}

std::chrono::milliseconds MoviePlayer::networkTimeout()
{
    return std::chrono::milliseconds(networkTimeoutMilliseconds.load());
}

void MoviePlayer::setCertificateAuthoritiesFile(const std::string& path)
{
    std::lock_guard lock(movieAuthoritiesMutex);
    movieAuthoritiesFile = path;
}

void MoviePlayer::setStallAfterOpenForTesting(std::chrono::milliseconds stall)
{
    stallAfterOpenMilliseconds = stall.count();
}

bool MoviePlayer::hasAudioOutput() const
{
    std::lock_guard lock(core_->mutex);
    return core_->audioOutput;
}

} // namespace platform
