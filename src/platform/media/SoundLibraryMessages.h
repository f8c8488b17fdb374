#pragma once

namespace platform {

// The sound libraries' own messages. OpenAL Soft and ALSA write theirs to
// standard error, and on a machine without a sound card opening the default
// device prints a screenful of them; the host says what matters in one line
// of its own instead. Call once at process start, before any thread and
// before the first device is opened: it sets an environment variable that
// OpenAL reads when it first starts. An OpenAL log level the user set is
// kept.
class SoundLibraryMessages {
public:
    static void silence();
};

} // namespace platform
