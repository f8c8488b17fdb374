"""The game's sounds: short 8-bit style effects as 16-bit PCM WAV files,
and two chiptune music loops encoded to MP3 through libsndfile."""

import array
import ctypes
import ctypes.util
import math
import os
import wave

EFFECT_RATE = 22050
MUSIC_RATE = 22050
# The host decodes sound files up to this size whole and streams larger ones.
STREAM_THRESHOLD = 524288


class Noise:
    """A 15-bit linear-feedback shift register, as 8-bit sound chips have:
    the same sequence every run."""

    def __init__(self):
        self.state = 1

    def next(self):
        bit = (self.state ^ (self.state >> 1)) & 1
        self.state = (self.state >> 1) | (bit << 14)
        return 1.0 if self.state & 1 else -1.0


def square(phase, duty=0.5):
    return 1.0 if (phase % 1.0) < duty else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p


def tone(seconds, start_hz, end_hz=None, wave_kind="square", duty=0.5, volume=0.5,
         attack=0.005, rate=EFFECT_RATE, vibrato=0.0, noise_mix=0.0):
    """One voice sliding exponentially from start_hz to end_hz with a short
    attack and a linear fade to silence."""
    end_hz = end_hz or start_hz
    count = int(seconds * rate)
    noise = Noise()
    out = []
    phase = 0.0
    for i in range(count):
        t = i / count
        hz = start_hz * (end_hz / start_hz) ** t
        if vibrato:
            hz *= 1.0 + vibrato * math.sin(2 * math.pi * 12 * i / rate)
        phase += hz / rate
        sample = square(phase, duty) if wave_kind == "square" else triangle(phase)
        if noise_mix:
            sample = sample * (1 - noise_mix) + noise.next() * noise_mix
        envelope = min(1.0, i / (attack * rate)) * (1.0 - t)
        out.append(sample * envelope * volume)
    return out


def sequence(*parts):
    samples = []
    for part in parts:
        samples.extend(part)
    return samples


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def to_pcm(samples):
    return array.array("h", (max(-32767, min(32767, int(round(s * 32767)))) for s in samples))


def write_wav(path, samples, rate=EFFECT_RATE):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pcm = to_pcm(samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(pcm.tobytes())


def effects():
    """File name → samples, for the names the game registers."""
    yield "tiku_8Bitbutton_sfx_fnl.wav", sequence(tone(0.05, 880), tone(0.07, 1320))
    yield "tiku_8bitCaught_sfx_fnl.wav", tone(0.55, 420, 110, duty=0.25, vibrato=0.06)
    yield "tiku_counter_sfx_fnl_v2.wav", sequence(tone(0.06, note_hz(83)), tone(0.14, note_hz(88)))
    yield "tiku_counter10_sfx_fnl_v1.wav", sequence(*[tone(0.09, note_hz(n), duty=0.25) for n in (72, 76, 79)],
                                                   tone(0.25, note_hz(84), duty=0.25))
    yield "tiku_8Bitfall1_sfx_fnl.wav", tone(0.4, 700, 180, wave_kind="triangle", volume=0.7)
    yield "tiku_gameOver_sfx_fnl.wav", sequence(*[tone(0.22, note_hz(n)) for n in (67, 64, 60)],
                                               tone(0.6, note_hz(55), vibrato=0.02))
    yield "tiku_8Bitjump1_sfx_fnl.wav", tone(0.2, 300, 900)
    yield "tiku_8Bitjump2_sfx_fnl.wav", tone(0.22, 350, 1050, duty=0.25)
    yield "tiku_8Bitjump3_sfx_fnl.wav", tone(0.22, 150, 500)
    yield "tiku_8Bitjump4_sfx_fnl.wav", tone(0.24, 180, 560, duty=0.25)
    yield "tiku_8Bitfall2_sfx_fnl.wav", tone(0.8, 800, 90, duty=0.125, noise_mix=0.2)


def climb_effects():
    pitches = [520, 580, 640, 560, 620, 680]
    for i, hz in enumerate(pitches, start=1):
        yield "tiku_8Bitclimb%d_sfx_fnl.wav" % i, tone(0.06, hz, hz * 0.7, duty=0.25, noise_mix=0.35, volume=0.35)


# ---- music -------------------------------------------------------------------

def render_voice(mix, notes, step_seconds, voice, volume, rate=MUSIC_RATE):
    """Adds a voice to the mix: notes is a list of (step, length in steps,
    midi note); voice is "lead", "bass" or "drum"."""
    noise = Noise()
    for step, length, midi in notes:
        start = int(step * step_seconds * rate)
        count = int(length * step_seconds * rate * 0.9)
        hz = note_hz(midi) if midi else 0
        phase = 0.0
        for i in range(count):
            t = i / count
            if voice == "drum":
                sample = noise.next() * (1 - t) ** 3
            else:
                phase += hz / rate
                sample = square(phase, 0.25 if voice == "lead" else 0.5) if voice == "lead" else triangle(phase)
                sample *= min(1.0, i / (0.004 * rate)) * (1.0 - 0.6 * t)
            index = start + i
            if index < len(mix):
                mix[index] += sample * volume


def song(bars, bpm, melody, bass, drums):
    """A loop of `bars` 4/4 bars in 8th-note steps; each pattern repeats to fill it."""
    step = 60.0 / bpm / 2
    steps = bars * 8
    mix = [0.0] * int(steps * step * MUSIC_RATE)
    for voice, pattern, volume in (("lead", melody, 0.22), ("bass", bass, 0.3), ("drum", drums, 0.12)):
        length = max(s + l for s, l, _ in pattern)
        length = ((length + 7) // 8) * 8
        notes = []
        for offset in range(0, steps, length):
            notes.extend((s + offset, l, m) for s, l, m in pattern if s + offset < steps)
        render_voice(mix, notes, step, voice, volume)
    return mix


def menu_music():
    melody = [(0, 2, 72), (2, 2, 76), (4, 2, 79), (6, 2, 76), (8, 3, 74), (11, 1, 72), (12, 4, 71),
              (16, 2, 69), (18, 2, 72), (20, 2, 76), (22, 2, 74), (24, 3, 72), (27, 1, 71), (28, 4, 72)]
    bass = [(0, 4, 48), (4, 4, 55), (8, 4, 50), (12, 4, 55), (16, 4, 45), (20, 4, 52), (24, 4, 43), (28, 4, 48)]
    drums = [(2, 1, 1), (6, 1, 1)]
    return song(8, 120, melody, bass, drums)


def gameplay_music():
    melody = [(0, 1, 76), (1, 1, 76), (3, 1, 76), (5, 1, 72), (6, 2, 76), (8, 2, 79), (12, 2, 67),
              (16, 2, 72), (19, 2, 67), (22, 2, 64), (25, 2, 69), (27, 2, 71), (29, 1, 70), (30, 2, 69),
              (32, 2, 67), (34, 2, 76), (36, 2, 79), (38, 2, 81), (40, 1, 77), (41, 1, 79), (43, 2, 76),
              (45, 1, 72), (46, 1, 74), (47, 1, 71)]
    bass = [(s, 1, n) for s, n in zip(range(0, 48, 2), [48, 55] * 6 + [53, 60] * 3 + [55, 62] * 3)]
    drums = [(s, 1, 1) for s in range(1, 48, 2)]
    return song(20, 150, melody, bass, drums)


class MpegWriter:
    """MP3 files through libsndfile (which encodes with LAME), at a constant
    bit rate so that the size is fixed by the length."""

    SFM_WRITE = 0x20
    SF_FORMAT_MPEG = 0x230000
    SF_FORMAT_MPEG_LAYER_III = 0x0082
    SFC_SET_COMPRESSION_LEVEL = 0x1301
    SFC_SET_BITRATE_MODE = 0x1305
    SF_BITRATE_MODE_CONSTANT = 0

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
        lib.sf_open.restype = ctypes.c_void_p
        lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(self.Info)]
        lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        lib.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
        lib.sf_writef_short.restype = ctypes.c_int64
        lib.sf_close.argtypes = [ctypes.c_void_p]
        lib.sf_strerror.restype = ctypes.c_char_p
        lib.sf_strerror.argtypes = [ctypes.c_void_p]
        self.lib = lib

    def write(self, path, samples, compression):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        info = self.Info(0, MUSIC_RATE, 1, self.SF_FORMAT_MPEG | self.SF_FORMAT_MPEG_LAYER_III, 0, 0)
        handle = self.lib.sf_open(path.encode(), self.SFM_WRITE, ctypes.byref(info))
        if not handle:
            raise RuntimeError("libsndfile cannot write MP3 here: %s" % self.lib.sf_strerror(None).decode())
        mode = ctypes.c_int(self.SF_BITRATE_MODE_CONSTANT)
        self.lib.sf_command(handle, self.SFC_SET_BITRATE_MODE, ctypes.byref(mode), ctypes.sizeof(mode))
        level = ctypes.c_double(compression)
        self.lib.sf_command(handle, self.SFC_SET_COMPRESSION_LEVEL, ctypes.byref(level), ctypes.sizeof(level))
        pcm = to_pcm(samples)
        buffer = (ctypes.c_short * len(pcm)).from_buffer(pcm)
        written = self.lib.sf_writef_short(handle, buffer, len(pcm))
        self.lib.sf_close(handle)
        if written != len(pcm):
            raise RuntimeError("short MP3 write to %s" % path)


def generate(app):
    sfx = os.path.join(app, "resources", "audio", "SFX")
    for name, samples in effects():
        write_wav(os.path.join(sfx, name), samples)
    for name, samples in climb_effects():
        write_wav(os.path.join(sfx, "ClimbingSounds", name), samples)
    music = os.path.join(app, "resources", "audio", "music")
    writer = MpegWriter()
    # The menu loop stays below the streaming threshold (decoded whole), the
    # gameplay loop above it (streamed), so the game uses both audio paths.
    writer.write(os.path.join(music, "Tiku_Menu_music.mp3"), menu_music(), compression=0.6)
    writer.write(os.path.join(music, "Tiku_Gameplay_Music.mp3"), gameplay_music(), compression=0.0)
    for name, limit_is_upper in (("Tiku_Menu_music.mp3", True), ("Tiku_Gameplay_Music.mp3", False)):
        size = os.path.getsize(os.path.join(music, name))
        if (size < STREAM_THRESHOLD) != limit_is_upper:
            raise RuntimeError("%s is %d bytes, on the wrong side of %d" % (name, size, STREAM_THRESHOLD))
