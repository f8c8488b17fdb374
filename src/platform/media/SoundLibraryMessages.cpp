#include "platform/media/SoundLibraryMessages.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

namespace platform {

namespace {

// ALSA calls this with printf-style arguments; it says nothing.
void soundLibraryIgnoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

} // namespace

void SoundLibraryMessages::silence()
{
    // 0 is OpenAL Soft's "no log"; it reads the variable at its first use.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // One handler for the whole process: OpenAL's ALSA back end loads the
    // same library.
    snd_lib_error_set_handler(&soundLibraryIgnoreAlsaError);
}

} // namespace platform
