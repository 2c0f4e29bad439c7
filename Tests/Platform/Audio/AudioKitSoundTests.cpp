// Sounds from files: WAV against Python's wave module, Ogg Vorbis against
// sox's decode, a tracker module written by a Python writer against the
// pitch its period gives, the kit's bank, streams against samples,
// non-blocking opens and user sounds' callbacks.
#include "Platform/Audio/AudioKitBank.h"
#include "Tests/Platform/Audio/AudioKitTestSupport.h"
#include "Tests/Support/ToneModuleWriter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace audiokittest;

namespace
{
const char* const kShutter = "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga";
const int kShutterFrames = 83734;

// File hooks over the C library, as the engine's go through its file
// accessor; reads wait while the gate is shut.
std::atomic<int> g_Opens{0};
// Compared with g_Opens to show that files do not stay open. Both counters run over the whole
// process, so a test that needs a difference takes a baseline first.
std::atomic<int> g_Closes{0};
// True lets reads through. A test that shuts it must open it again from its own thread, and must
// not itself cause a blocking read in between, or it would wait for itself.
std::atomic<bool> g_Gate{true};
// Reads from another thread than the tests' own.
const std::thread::id g_TestThread = std::this_thread::get_id();
// Atomic because reads from several threads may count at once; it is not reset between tests.
std::atomic<int> g_OffThreadReads{0};

// The FILE pointer becomes the handle that the other three hooks cast back. A file that cannot be
// opened leaves size and handle unset and answers the not-found code that the refusal cases
// expect.
FMOD_RESULT HookOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    // The size is the position at the end of the file. The seek back to 0 must follow, as the
    // first read goes on from wherever the file stands.
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    // Counted only once the open has succeeded, so each count calls for exactly one HookClose.
    ++g_Opens;
    return FMOD_OK;
}

// Frees the handle even when it reports a bad file, so a handle is not to be closed twice.
FMOD_RESULT HookClose(void* handle, void*)
{
    ++g_Closes;
    return std::fclose(static_cast<FILE*>(handle)) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// Fills buffer from the current position of the file and reports through read how many bytes came,
// which may be fewer than asked, down to zero at the end.
FMOD_RESULT HookRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    // Polls each millisecond, so the calling thread stays here until the gate opens; this is how a
    // test holds a loader in the middle of an open.
    while (!g_Gate.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (std::this_thread::get_id() != g_TestThread)
        ++g_OffThreadReads;
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short read still delivers its bytes: with 100 bytes left and 256 asked for, read is 100
    // and the result is the end-of-file code. A read that ends exactly on the last byte answers
    // OK.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT HookSeek(void* handle, unsigned int position, void*)
{
    // Positions count from the start of the file, not from the last read.
    return std::fseek(static_cast<FILE*>(handle), position, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// A kit whose files go through the counting, gated hooks above. Tests that bring their own source
// of data use the plain Kit.
struct SoundKit : Kit
{
    // The hooks are set in the constructor, so they are in place before a test can open its first
    // sound.
    SoundKit() { EXPECT_EQ(FMOD_OK, system->setFileSystem(&HookOpen, &HookClose, &HookRead, &HookSeek, 0)); }

    // A failed open is recorded without ending the test, and the result is then whatever
    // createSound left in the pointer, null at the start. Callers that go on to use the sound
    // assert that it is not null.
    FMOD::Sound* Open(const std::string& path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info = nullptr)
    {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, system->createSound(path.c_str(), mode, info, &sound)) << path << " mode " << mode;
        return sound;
    }

    // The sound played from its start, one of its frames per output frame.
    std::vector<float> PlayThrough(FMOD::Sound* sound, unsigned int frames, float frequency = 48000)
    {
        return PlayOn(*this, sound, frames, frequency);
    }
    // Static and given its kit, so that tests with a plain Kit can use it too. The result is
    // interleaved stereo, two floats per output frame, and empty when the sound could not be
    // played.
    static std::vector<float> PlayOn(Kit& kit, FMOD::Sound* sound, unsigned int frames, float frequency = 48000)
    {
        // Started paused, so that no frame is mixed before the frequency is set. Unpaused from the
        // start, the first frames could run at the sound's own rate.
        FMOD::Channel* channel = kit.Play(sound, true);
        if (channel == nullptr)
            return {};
        // At 48000 a 96 kHz sound plays at half speed: each of its frames lands on one output
        // frame, nothing is interpolated, and the output can be compared with a decoded file frame
        // by frame.
        channel->setFrequency(frequency);
        channel->setPaused(false);
        return kit.Mix(frames);
    }
};

struct LoadType
{
    const char* name;
    FMOD_MODE mode;
};
// The order matters to the stream comparison further down, which stores its results by position: 0
// is the sample, 1 the compressed sample, 2 the stream.
const LoadType kLoadTypes[] = {
    {"sample", FMOD_CREATESAMPLE},
    {"compressed", FMOD_CREATECOMPRESSEDSAMPLE},
    {"stream", FMOD_CREATESTREAM},
};

std::string Folder()
{
    const std::string folder = MakeTestFolder("audiokitsound");
    EXPECT_FALSE(folder.empty());
    return folder;
}

// sox decodes Vorbis to 16-bit integers: it lies within half a step (2^-16) of ours.
const double kSoxVorbisTolerance = 2e-5;

// sox's float decode of the shutter sound, interleaved stereo.
void DecodeShutterWithSox(const std::string& folder)
{
    // The assertion below leaves only this helper, not the calling test, so after a failed sox run
    // the test goes on and its comparison finds no fresh reference.
    int status = 0;
    // sox's error output is joined to its normal output so that the failure message can show it.
    const std::string out = RunCommand(std::string("sox '") + kShutter + "' -t f32 '" + folder + "/sox.f32' 2>&1", &status);
    ASSERT_EQ(0, status) << out;
}

// A missing or unreadable file gives an empty vector, the same as an empty file; callers that
// depend on the bytes check for that.
std::vector<uint8_t> FileData(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t chunk[65536];
    size_t n;
    // Reads until fread returns 0, so a last chunk shorter than 64 KiB is still added, and only
    // the bytes read are taken.
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// Replaces the file if it exists. The return type has to stay void, since gtest's ASSERT macros
// return without a value.
void WriteData(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Output frames [0, frames) against the reference file (interleaved at the
// sound's channel count; mono plays on both sides), silence after it.
std::string CompareToReference(const std::string& folder, const std::vector<float>& out, const std::string& reference, int channels)
{
    // The name is fixed, so each comparison overwrites the output of the one before.
    WriteFloats(folder + "/out.f32", out);
    // Prints two numbers: the largest difference over the reference's frames, and the loudest
    // value after them, or 0 when the output ends there. The output must be at least as long as
    // the reference, or the subtraction fails in Python and no numbers are printed; callers mix
    // some frames more, so that the tail is tested too.
    return Numpy(folder, "channels = " + std::to_string(channels) + "\nref_name = '" + reference + R"('
ref = np.fromfile(folder + '/' + ref_name, dtype=np.float32).reshape(-1, channels)
y = np.fromfile(folder + '/out.f32', dtype=np.float32).reshape(-1, 2)
if channels == 1:
    ref = np.repeat(ref, 2, axis=1)
n = len(ref)
print('%.3g %.3g' % (np.abs(y[:n] - ref).max(), np.abs(y[n:]).max() if len(y) > n else 0.0))
)");
}

void ExpectClose(const std::string& result, double tolerance, const std::string& what)
{
    // Both start at 1, far above the tolerances in use, and the scan must fill both: a Python
    // error message in place of the numbers fails here with its text shown.
    double diff = 1, tail = 1;
    ASSERT_EQ(2, std::sscanf(result.c_str(), "%lf %lf", &diff, &tail)) << what << ": " << result;
    EXPECT_LE(diff, tolerance) << what << ": " << result;
    // The tail has no tolerance: after its last frame an unlooped sound must give exact zeros.
    EXPECT_EQ(0.0, tail) << what << ": the sound goes on past its end";
}
}

// WAV of 8, 16 and 24 bits, mono and stereo, as Python's wave module writes
// them: every load type plays the integers over 2^(bits - 1).
TEST(AudioKitSound, WavDecodeMatchesPythonWave)
{
    const std::string folder = Folder();
    // The fixed seed makes the same random integers on each run. Samples of 8 bits are unsigned
    // around 128, so 0 becomes -1.0 and 255 becomes 0.9921875; the wider ones are signed, so
    // -32768 in 16 bits becomes -1.0. Each WAV gets a .f32 of the same name, such as 2-3 for
    // stereo with 3 bytes per sample.
    const std::string made = Numpy(folder, R"(
import wave
rng = np.random.default_rng(7)
for channels, width in ((1, 2), (2, 2), (2, 3), (1, 1)):
    n = 3000
    name = '%d-%d' % (channels, width)
    if width == 1:
        ints = rng.integers(0, 256, n * channels)
        raw = ints.astype(np.uint8).tobytes()
        ref = (ints - 128) / 128.0
    else:
        bits = 8 * width
        ints = rng.integers(-2 ** (bits - 1), 2 ** (bits - 1), n * channels)
        raw = b''.join(int(v).to_bytes(width, 'little', signed=True) for v in ints)
        ref = ints / float(2 ** (bits - 1))
    w = wave.open(folder + '/' + name + '.wav', 'wb')
    w.setnchannels(channels)
    w.setsampwidth(width)
    w.setframerate(48000)
    w.writeframes(raw)
    w.close()
    ref.astype(np.float32).tofile(folder + '/' + name + '.f32')
print('ok')
)");
    ASSERT_EQ("ok\n", made);
    // Must list the same pairs as the Python loop above, as the file names are built from them.
    const struct
    {
        int channels, width;
    } files[] = {{1, 2}, {2, 2}, {2, 3}, {1, 1}};
    for (const auto& file : files)
        for (const LoadType& load : kLoadTypes)
        {
            const std::string name = std::to_string(file.channels) + "-" + std::to_string(file.width);
            // A new kit for each file and load type, so that no channel of an earlier round is
            // mixed into this one.
            SoundKit kit;
            FMOD::Sound* sound = kit.Open(folder + "/" + name + ".wav", FMOD_LOOP_OFF | FMOD_2D | load.mode);
            ASSERT_NE(nullptr, sound);
            unsigned int length = 0;
            int channels = 0;
            FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
            sound->getLength(&length, FMOD_TIMEUNIT_PCM);
            sound->getFormat(nullptr, &channels, nullptr);
            sound->getSoundType(&type);
            EXPECT_EQ(3000u, length);
            EXPECT_EQ(file.channels, channels);
            EXPECT_EQ(FMOD_SOUND_TYPE_WAV, type);
            // 3500 output frames for 3000 sound frames leave 500 that must be silent. The
            // tolerance of 1e-7 is below one 24-bit step, 2^-23 or about 1.19e-7, so a value off
            // by a single integer step fails at each of these widths.
            ExpectClose(CompareToReference(folder, kit.PlayThrough(sound, 3500), name + ".f32", file.channels), 1e-7, name + " " + load.name);
        }
}

// The shutter sound (Vorbis, 96 kHz stereo) played a frame per output frame
// is sox's decode of it, whatever the load type.
TEST(AudioKitSound, OggVorbisDecodeMatchesSox)
{
    const std::string folder = Folder();
    DecodeShutterWithSox(folder);
    for (const LoadType& load : kLoadTypes)
    {
        SoundKit kit;
        FMOD::Sound* sound = kit.Open(kShutter, FMOD_LOOP_OFF | FMOD_2D | load.mode);
        ASSERT_NE(nullptr, sound);
        unsigned int length = 0;
        float frequency = 0;
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        sound->getSoundType(&type);
        // The length is in the sound's own frames at 96 kHz, not in frames at the output rate, and
        // must be known for a stream as well.
        EXPECT_EQ(static_cast<unsigned int>(kShutterFrames), length);
        EXPECT_EQ(96000.0f, frequency);
        EXPECT_EQ(FMOD_SOUND_TYPE_OGGVORBIS, type);
        // The 2000 extra frames check that the decoder adds nothing after the last Vorbis frame.
        ExpectClose(CompareToReference(folder, kit.PlayThrough(sound, kShutterFrames + 2000), "sox.f32", 2), kSoxVorbisTolerance, load.name);
    }
}

// Modules from a Python writer: one sample, a 32-byte cycle, looped, struck
// in the first row of a 64-row pattern at speed 6 and 125 BPM, which lasts
// 7.68 s. In the MOD it is struck at period 428, which plays the sample at
// 8287 Hz (PAL clock) to 8363 Hz (NTSC clock); in the XM at C-4 with linear
// frequencies, which plays it at 8363 Hz. The tone is that rate over 32.
TEST(AudioKitSound, TrackerModulesPlayTheirNotesPitchForTheirLength)
{
    const std::string folder = Folder();
    // MOD headers count sample lengths in 16-bit words, so the 32-byte cycle is written as 16, for
    // its length and its loop. Period 428 is 0x1AC and the sample is 1, so the first cell holds
    // the bytes 01 AC 10 00: the period's high bits share a byte with the sample's high nibble,
    // and the sample's low nibble sits in the third byte.
    const std::string made = Numpy(folder, std::string(R"(
import struct
cycle = (np.sin(2 * np.pi * np.arange(32) / 32) * 100).astype(np.int8)

head = b'test module'.ljust(20, b'\0')
samples = struct.pack('>22sHBBHH', b'cycle', 16, 0, 64, 0, 16)
for i in range(30):
    samples += struct.pack('>22sHBBHH', b'', 0, 0, 0, 0, 1)
orders = bytes([1, 127]) + bytes(128)
pattern = bytearray(64 * 4 * 4)
period, sample = 428, 1
pattern[0:4] = bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, (sample & 0x0F) << 4, 0])
open(folder + '/tone.mod', 'wb').write(head + samples + orders + b'M.K.' + bytes(pattern) + cycle.tobytes())

)") + kToneXmWriter + R"(
print('ok')
)");
    ASSERT_EQ("ok\n", made);
    const struct
    {
        const char* file;
        FMOD_SOUND_TYPE type;
        // For the MOD the middle of the two clocks is expected: 8287.14 / 32 is 258.97 Hz and
        // 8363.42 / 32 is 261.36 Hz, so 260.17 with a tolerance of 3 accepts a player using
        // either. The XM has a single right answer, 261.34 Hz.
        double hz, tolerance;
    } modules[] = {
        {"tone.mod", FMOD_SOUND_TYPE_MOD, (8287.14 + 8363.42) / 2 / 32, 3.0},
        {"tone.xm", FMOD_SOUND_TYPE_XM, 8363.0 / 32, 1.5},
    };
    for (const auto& module : modules)
    {
        std::vector<float> outs[2];
        int i = 0;
        for (const FMOD_MODE mode : {FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
        {
            SoundKit kit;
            // The accurate-time flag asks for a measured length, which the length check below
            // depends on.
            FMOD::Sound* sound = kit.Open(folder + "/" + module.file, FMOD_LOOP_OFF | FMOD_2D | FMOD_ACCURATETIME | mode);
            ASSERT_NE(nullptr, sound);
            unsigned int length = 0;
            FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
            sound->getLength(&length, FMOD_TIMEUNIT_PCM);
            sound->getSoundType(&type);
            EXPECT_EQ(module.type, type) << module.file;
            // 64 rows of 6 ticks at 2.5 / 125 s a tick make 7.68 s, or 368640 frames at 48000 Hz;
            // the 48 frames allowed are one millisecond.
            EXPECT_NEAR(7.68 * 48000, length, 48) << module.file;
            outs[i++] = kit.PlayThrough(sound, 48000);
        }
        // Compared float for float without a tolerance: both ways of loading must run the same
        // module player from the same start.
        EXPECT_EQ(outs[0], outs[1]) << module.file << ": a stream and a compressed sample of the module differ";
        WriteFloats(folder + "/out.f32", outs[0]);
        // The first 4800 frames, 0.1 s, are left out to keep the note's start from blurring the
        // peak. Both sides are summed so that the tone is found wherever it is panned. The
        // remaining 43200 frames give spectrum steps of 48000 / 43200, about 1.11 Hz, so the
        // tolerances above cannot usefully go below that.
        const std::string peak = Numpy(folder, R"(
y = np.fromfile(folder + '/out.f32', dtype=np.float32).reshape(-1, 2)
x = y[4800:, 0] + y[4800:, 1]
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
print('%.2f %.3f' % (np.argmax(spectrum) * 48000.0 / len(x), np.abs(x).max()))
)");
        double hz = 0, level = 0;
        ASSERT_EQ(2, std::sscanf(peak.c_str(), "%lf %lf", &hz, &level)) << peak;
        EXPECT_NEAR(module.hz, hz, module.tolerance) << module.file;
        // Keeps a near-silent output from passing on the strength of a faint peak.
        EXPECT_GT(level, 0.05) << module.file;
    }
}

// What is not played is refused with the format error: MPEG audio (tagged
// or a bare frame), bytes of no known kind, a type other than the one
// suggested. Missing files and empty memory answer their own codes.
TEST(AudioKitSound, UnplayableDataIsRefusedWithItsCode)
{
    const std::string folder = Folder();
    std::vector<uint8_t> mpeg = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> frame = {0xFF, 0xFB, 0x90, 0x64};
    // Only the first four bytes look like a frame; the rest up to 417 is filler, as the refusal
    // must come from recognising the data and not from decoding it.
    frame.resize(417, 0x55);
    // The tagged file is the ten tag bytes followed directly by the same frame, 427 bytes in all.
    mpeg.insert(mpeg.end(), frame.begin(), frame.end());
    WriteData(folder + "/tagged.mp3", mpeg);
    WriteData(folder + "/bare.mp3", frame);
    WriteData(folder + "/noise.bin", std::vector<uint8_t>(2000, 0x3C));
    // A valid WAV for the suggested-type cases.
    ASSERT_EQ("ok\n", Numpy(folder, R"(
import wave
w = wave.open(folder + '/short.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(bytes(200)); w.close()
print('ok')
)"));
    const struct
    {
        const char* file;
        // Zero suggests no type and leaves it to the kit to recognise the data: short.wav opens
        // with 0 and with its true type, and is refused under another type although its data is
        // good.
        int suggested;
        FMOD_RESULT expected;
    } cases[] = {
        {"tagged.mp3", 0, FMOD_ERR_FORMAT},
        {"bare.mp3", 0, FMOD_ERR_FORMAT},
        {"bare.mp3", FMOD_SOUND_TYPE_MPEG, FMOD_ERR_FORMAT},
        {"noise.bin", 0, FMOD_ERR_FORMAT},
        {"short.wav", FMOD_SOUND_TYPE_FSB, FMOD_ERR_FORMAT},
        {"short.wav", FMOD_SOUND_TYPE_OGGVORBIS, FMOD_ERR_FORMAT},
        {"short.wav", FMOD_SOUND_TYPE_WAV, FMOD_OK},
        {"short.wav", 0, FMOD_OK},
        {"missing.wav", 0, FMOD_ERR_FILE_NOTFOUND},
    };
    SoundKit kit;
    // A single kit takes all the cases, so a refused open must also leave the system able to open
    // the next file. The load type must not change the answer.
    for (const auto& c : cases)
        for (const LoadType& load : kLoadTypes)
        {
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.suggestedsoundtype = c.suggested;
            FMOD::Sound* sound = nullptr;
            EXPECT_EQ(c.expected, kit.system->createSound((folder + "/" + c.file).c_str(), load.mode, &info, &sound))
                << c.file << " suggested " << c.suggested << " " << load.name;
            // Only the cases that open give a sound to release.
            if (sound != nullptr)
                sound->release();
        }
    FMOD_CREATESOUNDEXINFO empty = {};
    empty.cbsize = sizeof(empty);
    FMOD::Sound* sound = nullptr;
    // With FMOD_OPENMEMORY the name is the address of the data, and only the info's length tells
    // where it ends. Length 0 is refused as a bad parameter before the bytes matter; with the
    // length set below, the same bytes are looked at and refused for their format.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->createSound(reinterpret_cast<const char*>(mpeg.data()), FMOD_OPENMEMORY, &empty, &sound));
    empty.length = static_cast<unsigned int>(mpeg.size());
    EXPECT_EQ(FMOD_ERR_FORMAT, kit.system->createSound(reinterpret_cast<const char*>(mpeg.data()), FMOD_OPENMEMORY, &empty, &sound));
}

namespace
{
// A bank of a 16-bit ramp (mono, 1000 frames) and the shutter's Ogg bytes.
std::vector<uint8_t> ShutterBank(std::vector<int16_t>* rampOut = nullptr)
{
    // The ramp runs from -16000 to 999 * 32 - 16000 = 15968 in steps of 32, so nearly every frame
    // has a value of its own and a shift by one frame shows as a difference of 32 / 32768.
    audiokit::BankSubSound ramp;
    ramp.format = audiokit::kBankPCM16;
    ramp.channels = 1;
    ramp.frequency = 48000;
    ramp.frames = 1000;
    std::vector<int16_t> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(static_cast<int16_t>(i * 32 - 16000));
    // 1000 mono frames of two bytes. The size must agree with frames and channels, or the writer
    // refuses the bank.
    ramp.data.resize(2000);
    std::memcpy(ramp.data.data(), values.data(), 2000);
    audiokit::BankSubSound shutter;
    shutter.format = audiokit::kBankVorbis;
    shutter.data = FileData(kShutter);
    // The channels, rate and frame count are read from the Ogg data itself, since the writer
    // compares what the entry says with what the stream holds.
    EXPECT_TRUE(audiokit::ReadVorbisInfo(shutter.data.data(), shutter.data.size(), &shutter.channels, &shutter.frequency, &shutter.frames));
    std::vector<uint8_t> bank;
    std::string error;
    // The order is relied on by the tests: sub-sound 0 is the ramp and 1 the shutter, and the
    // shutter's bytes start at 2000, right after the ramp's.
    EXPECT_TRUE(audiokit::WriteSoundBank({ramp, shutter}, bank, &error)) << error;
    if (rampOut != nullptr)
        *rampOut = values;
    return bank;
}
}

// A bank the writer made, lying inside a larger file as a clip's range
// does: two sub-sounds with their formats, and both play back (the Vorbis
// one as sox decodes it) whatever the load type.
TEST(AudioKitSound, BankWrittenByTheWriterPlaysItsSubSounds)
{
    const std::string folder = Folder();
    DecodeShutterWithSox(folder);
    std::vector<int16_t> ramp;
    const std::vector<uint8_t> bank = ShutterBank(&ramp);
    ASSERT_FALSE(bank.empty());
    std::vector<float> rampFloats;
    // The scale of 16-bit decoding, so -16000 becomes -0.48828125. These quotients are exact in a
    // float, which is why the ramp can be held to 1e-7.
    for (int16_t v : ramp)
        rampFloats.push_back(v / 32768.0f);
    WriteFloats(folder + "/ramp.f32", rampFloats);
    // 100 bytes stand before the bank and 77 after it, with fill values of their own. A reader
    // that ignores the offset meets 0xAB instead of a bank header, and one that trusts the file
    // size instead of the length counts 77 bytes too many.
    std::vector<uint8_t> file(100 + bank.size() + 77, 0xCD);
    std::fill(file.begin(), file.begin() + 100, 0xAB);
    std::copy(bank.begin(), bank.end(), file.begin() + 100);
    WriteData(folder + "/data.resource", file);
    for (const LoadType& load : kLoadTypes)
    {
        SoundKit kit;
        // Taken before the open, because the counter still holds the opens of earlier rounds and
        // tests.
        const int opens = g_Opens.load();
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.fileoffset = 100;
        info.length = static_cast<unsigned int>(bank.size());
        info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        FMOD::Sound* sound = kit.Open(folder + "/data.resource", FMOD_LOOP_OFF | FMOD_3D | load.mode, &info);
        ASSERT_NE(nullptr, sound);
        EXPECT_LT(opens, g_Opens.load()) << "the bank is read through the file hooks";
        int count = 0;
        ASSERT_EQ(FMOD_OK, sound->getNumSubSounds(&count));
        ASSERT_EQ(2, count);
        FMOD::Sound* sub[2] = {};
        const struct
        {
            int channels;
            float frequency;
            unsigned int frames;
        } expected[] = {{1, 48000, 1000}, {2, 96000, static_cast<unsigned int>(kShutterFrames)}};
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ(FMOD_OK, sound->getSubSound(i, &sub[i]));
            int channels = 0;
            float frequency = 0;
            unsigned int frames = 0;
            FMOD_MODE mode = 0;
            // Starts as the error state, so a call that leaves it untouched fails the check below.
            FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
            sub[i]->getFormat(nullptr, &channels, nullptr);
            sub[i]->getDefaults(&frequency, nullptr, nullptr, nullptr);
            sub[i]->getLength(&frames, FMOD_TIMEUNIT_PCM);
            sub[i]->getMode(&mode);
            sub[i]->getOpenState(&state, nullptr, nullptr, nullptr);
            EXPECT_EQ(expected[i].channels, channels) << i;
            EXPECT_EQ(expected[i].frequency, frequency) << i;
            EXPECT_EQ(expected[i].frames, frames) << i;
            EXPECT_NE(0u, mode & FMOD_3D) << "sub-sounds take the bank's mode";
            EXPECT_EQ(FMOD_OPENSTATE_READY, state);
        }
        // The two sub-sounds play one after the other on the same kit, so the ramp has to have
        // ended, as its silent tail shows, before the shutter is mixed.
        ExpectClose(CompareToReference(folder, kit.PlayThrough(sub[0], 1500), "ramp.f32", 1), 1e-7, std::string("ramp ") + load.name);
        ExpectClose(CompareToReference(folder, kit.PlayThrough(sub[1], kShutterFrames + 1500), "sox.f32", 2), kSoxVorbisTolerance, std::string("shutter ") + load.name);
        // The refused release must leave the bank whole, so that the release of the parent still
        // succeeds. The sub-sound pointers are not to be used after that.
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sub[0]->release()) << "sub-sounds go with their bank";
        EXPECT_EQ(FMOD_OK, sound->release());
    }
}

namespace
{
// Overwrites four bytes in place, lowest byte first, whatever the byte order of the machine: 999,
// or 0x3E7, becomes E7 03 00 00. The vector does not grow, so at + 4 must lie within it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The same for the eight-byte fields: offsets, sizes and frame counts.
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}

// A bank whose numbers disagree is refused, never read past its range.
TEST(AudioKitSound, InconsistentBanksAreRefused)
{
    const std::string folder = Folder();
    const std::vector<uint8_t> good = ShutterBank();
    // Guards the subtraction below, which is unsigned and would wrap to a huge size for a shorter
    // bank.
    ASSERT_GT(good.size(), 112u);
    // The header takes 32 bytes and each of the two entries 40, so the data starts at 32 + 2 * 40
    // = 112. A layout change in the writer has to be followed here and in the offsets of the
    // cases.
    const uint64_t dataSize = good.size() - 112;
    const size_t e0 = 32, e1 = 72; // the two entries
    struct Case
    {
        const char* what;
        size_t at;
        // In bytes: 4 writes through Put32, and any other value through Put64.
        int width;
        uint64_t value;
        FMOD_RESULT expected;
    };
    // Each case breaks one field of a good bank. The overflow rows aim at sums and products that
    // wrap in 64 bits: 112 + ~0 gives 111, and 2^63 frames of two bytes give 0, so both would pass
    // a check that adds or multiplies first and compares afterwards. The row with 2001 moves the
    // shutter's start by one byte, which pushes its last byte past the data.
    const Case cases[] = {
        {"magic", 0, 4, 0x4B425358, FMOD_ERR_FORMAT},
        {"version 2", 4, 4, 2, FMOD_ERR_VERSION},
        {"no sub-sounds", 8, 4, 0, FMOD_ERR_FILE_BAD},
        {"more sub-sounds than the table", 8, 4, 3, FMOD_ERR_FILE_BAD},
        {"entry size", 12, 4, 36, FMOD_ERR_FILE_BAD},
        {"data offset", 16, 8, 120, FMOD_ERR_FILE_BAD},
        {"data past the end", 24, 8, dataSize + 1, FMOD_ERR_FILE_BAD},
        {"data size overflowing", 24, 8, ~0ull, FMOD_ERR_FILE_BAD},
        {"unknown compression", e0, 4, 2, FMOD_ERR_FORMAT},
        {"no channels", e0 + 4, 4, 0, FMOD_ERR_FILE_BAD},
        {"nine channels", e0 + 4, 4, 9, FMOD_ERR_FILE_BAD},
        {"rate 999", e0 + 8, 4, 999, FMOD_ERR_FILE_BAD},
        {"reserved word", e0 + 12, 4, 1, FMOD_ERR_FILE_BAD},
        {"PCM frames disagree with the size", e0 + 16, 8, 999, FMOD_ERR_FILE_BAD},
        {"PCM frames overflowing", e0 + 16, 8, 1ull << 63, FMOD_ERR_FILE_BAD},
        {"sub-sound past the data", e1 + 24, 8, 2000 + 1, FMOD_ERR_FILE_BAD},
        {"sub-sound offset overflowing", e1 + 24, 8, ~0ull - 10, FMOD_ERR_FILE_BAD},
        {"empty sub-sound", e1 + 32, 8, 0, FMOD_ERR_FILE_BAD},
        {"Vorbis frames disagree", e1 + 16, 8, kShutterFrames + 1, FMOD_ERR_FILE_BAD},
        {"Vorbis channels disagree", e1 + 4, 4, 1, FMOD_ERR_FILE_BAD},
        {"Vorbis rate disagrees", e1 + 8, 4, 48000, FMOD_ERR_FILE_BAD},
        {"Vorbis bytes cut short", e1 + 32, 8, 3000, FMOD_ERR_FILE_BAD},
    };
    SoundKit kit;
    for (const Case& c : cases)
        for (const LoadType& load : kLoadTypes)
        {
            // A fresh copy for each open, so that the damage of one case does not carry into the
            // next.
            std::vector<uint8_t> bytes = good;
            if (c.width == 4)
                Put32(bytes, c.at, static_cast<uint32_t>(c.value));
            else
                Put64(bytes, c.at, c.value);
            WriteData(folder + "/bad.bank", bytes);
            FMOD::Sound* sound = nullptr;
            // The answer must come from the open itself for each load type, streams included, so a
            // wrong Vorbis entry cannot wait until it is played.
            EXPECT_EQ(c.expected, kit.system->createSound((folder + "/bad.bank").c_str(), load.mode, nullptr, &sound)) << c.what << " " << load.name;
        }
    // The given range ends before the bank's data does.
    WriteData(folder + "/good.bank", good);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // One byte short: the bank's own numbers agree with each other and the file holds them all,
    // but the last data byte lies outside the range given.
    info.length = static_cast<unsigned int>(good.size() - 1);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_ERR_FILE_BAD, kit.system->createSound((folder + "/good.bank").c_str(), FMOD_CREATESAMPLE, &info, &sound));
    // The counters cover the whole process, so equality also needs the sounds of the tests run
    // before to have closed their files.
    EXPECT_EQ(g_Opens.load(), g_Closes.load()) << "every refused open closes its file";

    // The writer refuses what a reader would.
    audiokit::BankSubSound pcm;
    // 10 frames in 20 bytes make two bytes per frame, which fits the defaults of the other fields,
    // as the writer accepts it. The cases below each change this entry in one respect, apart from
    // the real Vorbis data with one frame too few.
    pcm.frames = 10;
    pcm.data.resize(20);
    std::vector<uint8_t> out;
    EXPECT_TRUE(audiokit::WriteSoundBank({pcm}, out));
    audiokit::BankSubSound shortPcm = pcm;
    shortPcm.data.resize(19);
    audiokit::BankSubSound noChannels = pcm;
    noChannels.channels = 0;
    audiokit::BankSubSound slow = pcm;
    slow.frequency = 999;
    audiokit::BankSubSound vorbis;
    vorbis.format = audiokit::kBankVorbis;
    vorbis.data = FileData(kShutter);
    vorbis.channels = 2;
    vorbis.frequency = 96000;
    vorbis.frames = kShutterFrames - 1;
    audiokit::BankSubSound notVorbis = pcm;
    notVorbis.format = audiokit::kBankVorbis;
    for (const audiokit::BankSubSound& bad : {shortPcm, noChannels, slow, vorbis, notVorbis})
    {
        std::string error;
        // The bad entry comes second, after a good one, so the writer has to check each entry and
        // not just the first. A message must come with the refusal.
        EXPECT_FALSE(audiokit::WriteSoundBank({pcm, bad}, out, &error));
        EXPECT_FALSE(error.empty());
    }
    // The counterpart of the reader's refusal of a bank with a count of 0.
    EXPECT_FALSE(audiokit::WriteSoundBank({}, out));
}

// A stream plays the very samples a sample plays: across its chunks, a
// loop's wrap, a jump, and at a rate that interpolates across chunk ends.
TEST(AudioKitSound, StreamPlaysTheSamplesOfASample)
{
    // At 96000 each output frame steps exactly two sound frames, so nothing lies between frames.
    // At 71234.5 the step is about 1.484, so most output falls between two frames, and some of
    // those pairs straddle a chunk end or the loop's wrap.
    for (const float frequency : {96000.0f, 71234.5f})
    {
        std::vector<float> outs[3];
        int i = 0;
        for (const LoadType& load : kLoadTypes)
        {
            SoundKit kit;
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            // Small chunks that do not fit the loop: 2000 to 30999 is 29000 frames with both ends
            // counted, which 1500 does not divide, so the wrap falls inside a chunk.
            info.decodebuffersize = 1500;
            FMOD::Sound* sound = kit.Open(kShutter, FMOD_LOOP_NORMAL | FMOD_2D | load.mode, &info);
            ASSERT_NE(nullptr, sound);
            ASSERT_EQ(FMOD_OK, sound->setLoopPoints(2000, FMOD_TIMEUNIT_PCM, 30999, FMOD_TIMEUNIT_PCM));
            FMOD::Channel* channel = kit.Play(sound, true);
            channel->setFrequency(frequency);
            channel->setPaused(false);
            // 40000 output frames at 96000 consume 80000 sound frames. The loop wraps after 31000
            // and again after 60000, so two wraps are covered; at the lower rate about 59362
            // frames are consumed and only the first is.
            std::vector<float> out = kit.Mix(40000);
            // The target lies inside the loop but not on a multiple of 1500, so a stream must seek
            // to a frame within a chunk and drop what it had decoded ahead.
            ASSERT_EQ(FMOD_OK, channel->setPosition(12345, FMOD_TIMEUNIT_PCM));
            const std::vector<float> more = kit.Mix(30000);
            out.insert(out.end(), more.begin(), more.end());
            outs[i++] = out;
        }
        float level = 0;
        for (float v : outs[0])
            level = std::max(level, std::fabs(v));
        // Three silent outputs would be equal as well, so the sound must be heard for the
        // comparison to mean something.
        EXPECT_GT(level, 0.1f);
        EXPECT_EQ(outs[0], outs[1]) << "compressed sample at " << frequency;
        EXPECT_EQ(outs[0], outs[2]) << "stream at " << frequency;
        // The vector comparison only tells that the outputs differ; this finds where. k counts
        // floats, two to a frame, hence the halving in the message.
        for (size_t k = 0; k < outs[0].size() && k < outs[2].size(); ++k)
            if (outs[0][k] != outs[2][k])
            {
                ADD_FAILURE() << "first difference at frame " << k / 2 << " of " << outs[0].size() / 2;
                break;
            }
    }
}

// Non-blocking: the open returns at once and the sound connects, then
// loads; it turns ready only in an update after the loader is done, and
// cannot be played before. A failed open turns to error; a sound released
// while it opens goes quietly.
TEST(AudioKitSound, NonBlockingOpensTurnReadyInUpdate)
{
    const std::string folder = Folder();
    const std::vector<uint8_t> bank = ShutterBank();
    WriteData(folder + "/bank.resource", bank);
    SoundKit kit;
    auto stateOf = [](FMOD::Sound* sound) {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
        EXPECT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
        return state;
    };
    // Calls update in each round, as the state is only settled there, and gives up after 5000
    // rounds of at least 1 ms, so an open that never finishes fails the test instead of hanging
    // it.
    auto updateUntilSettled = [&](FMOD::Sound* sound) {
        for (int i = 0; i < 5000; ++i)
        {
            kit.system->update();
            const FMOD_OPENSTATE state = stateOf(sound);
            if (state == FMOD_OPENSTATE_READY || state == FMOD_OPENSTATE_ERROR)
                return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return stateOf(sound);
    };
    // Shut before the opens, so the loader cannot get past its first read. Without this the open
    // might finish before the states below are looked at.
    g_Gate = false;
    FMOD::Sound* sound = kit.Open(folder + "/bank.resource", FMOD_NONBLOCKING | FMOD_CREATESAMPLE | FMOD_2D);
    ASSERT_NE(nullptr, sound);
    FMOD::Sound* released = kit.Open(folder + "/bank.resource", FMOD_NONBLOCKING | FMOD_CREATESTREAM);
    // The updates in this loop must not turn the sound ready while its data is still held back.
    for (int i = 0; i < 20; ++i)
    {
        const FMOD_OPENSTATE state = stateOf(sound);
        EXPECT_TRUE(state == FMOD_OPENSTATE_CONNECTING || state == FMOD_OPENSTATE_LOADING) << state;
        kit.system->update();
    }
    // Starts at -1, so the 0 expected below has to come from the call.
    int count = -1;
    sound->getNumSubSounds(&count);
    EXPECT_EQ(0, count);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    // The gate is still shut, so this release must return without waiting for the loader; if it
    // waited, the line that opens the gate would never be reached.
    EXPECT_EQ(FMOD_OK, released->release());
    // Has to come before the wait below, which depends on the loader's reads going through.
    g_Gate = true;
    EXPECT_EQ(FMOD_OPENSTATE_READY, updateUntilSettled(sound));
    sound->getNumSubSounds(&count);
    ASSERT_EQ(2, count);
    FMOD::Sound* sub = nullptr;
    ASSERT_EQ(FMOD_OK, sound->getSubSound(1, &sub));
    EXPECT_EQ(FMOD_OPENSTATE_READY, stateOf(sub));
    const std::vector<float> out = kit.PlayThrough(sub, 40000);
    float level = 0;
    for (float v : out)
        level = std::max(level, std::fabs(v));
    EXPECT_GT(level, 0.01f);

    // The open itself still answers OK, which Open checks, because the file is looked for only
    // later. The failure shows as the error state, and the sound must be released like one that
    // opened.
    FMOD::Sound* missing = kit.Open(folder + "/missing.resource", FMOD_NONBLOCKING);
    EXPECT_EQ(FMOD_OPENSTATE_ERROR, updateUntilSettled(missing));
    EXPECT_EQ(FMOD_ERR_NOTREADY, kit.system->playSound(FMOD_CHANNEL_FREE, missing, false, &channel));
    EXPECT_EQ(FMOD_OK, missing->release());
}

namespace
{
// The state behind the two callbacks, reached through the sound's user data. next is the frame the
// reader gives out next. The counts are atomic because a stream may call back from the streaming
// thread while the test reads them.
struct Counter
{
    bool pcm16 = false;
    std::atomic<int> next{0};
    std::atomic<int> seeks{0};
    std::atomic<unsigned int> lastSeek{0};
};

// Writes each frame's number as its value, so the output tells which frames were asked for. It
// counts one value per frame and so suits mono sounds only. 16-bit values are 8 times the frame,
// which stays in range up to frame 4095.
FMOD_RESULT ReadCount(FMOD::Sound* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    Counter& c = *static_cast<Counter*>(user);
    if (c.pcm16)
        for (unsigned int i = 0; i < bytes / 2; ++i)
            static_cast<int16_t*>(data)[i] = static_cast<int16_t>(8 * c.next++);
    else
        for (unsigned int i = 0; i < bytes / 4; ++i)
            static_cast<float*>(data)[i] = static_cast<float>(c.next++) / 1024.0f;
    return FMOD_OK;
}

// Moves the counter to the asked frame, so that the next ReadCount goes on from there, and records
// the call for the test.
FMOD_RESULT SeekCount(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT type)
{
    void* user = nullptr;
    sound->getUserData(&user);
    Counter& c = *static_cast<Counter*>(user);
    EXPECT_EQ(FMOD_TIMEUNIT_PCM, type);
    c.next = static_cast<int>(position);
    c.lastSeek = position;
    ++c.seeks;
    return FMOD_OK;
}
}

// A user stream's position callback is asked for the loop start when the
// loop wraps and for the frame a jump goes to, and the reader's frames go on
// from there; 16-bit frames are read as they come and converted.
TEST(AudioKitSound, UserStreamSeeksThroughItsPositionCallback)
{
    for (const bool pcm16 : {false, true})
    {
        Kit kit;
        Counter counter;
        counter.pcm16 = pcm16;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = pcm16 ? FMOD_SOUND_FORMAT_PCM16 : FMOD_SOUND_FORMAT_PCMFLOAT;
        // The length is in bytes, not frames: 1000 frames make 2000 bytes in 16 bits and 4000 in
        // floats.
        info.length = 1000 * (pcm16 ? 2 : 4);
        info.decodebuffersize = 256;
        info.pcmreadcallback = &ReadCount;
        info.pcmsetposcallback = &SeekCount;
        info.userdata = &counter;
        FMOD::Sound* stream = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createStream(nullptr, FMOD_OPENUSER | FMOD_LOOP_NORMAL, &info, &stream));
        ASSERT_EQ(FMOD_OK, stream->setLoopPoints(100, FMOD_TIMEUNIT_PCM, 899, FMOD_TIMEUNIT_PCM));
        FMOD::Channel* channel = kit.Play(stream);
        // The first pass gives frames 0 to 899, and each later pass the 800 frames from 100 to
        // 899. The wraps therefore fall at output frames 900 and 1700, and the next would come at
        // 2500, which decoding ahead must not have reached when the seeks are counted.
        std::vector<float> out = kit.Mix(2000);
        EXPECT_EQ(2, counter.seeks.load()) << "the stream starts at 0 unsought, then wraps twice";
        EXPECT_EQ(100u, counter.lastSeek.load());
        ASSERT_EQ(FMOD_OK, channel->setPosition(650, FMOD_TIMEUNIT_PCM));
        const std::vector<float> more = kit.Mix(10);
        EXPECT_EQ(650u, counter.lastSeek.load());
        out.insert(out.end(), more.begin(), more.end());
        // Frames 0..899, then the loop from 100 on; after the jump 650 on.
        auto value = [&](int frame) { return pcm16 ? 8 * frame / 32768.0f : frame / 1024.0f; };
        // The frames on both sides of each wrap and of the jump. For i = 1699 the formula gives
        // 100 + 799 = 899, the loop's last frame; for 1700 it gives 100 again; for 2009 it gives
        // 659.
        for (int i : {0, 500, 899, 900, 1699, 1700, 1999, 2000, 2009})
        {
            const int frame = i >= 2000 ? 650 + (i - 2000) : i < 900 ? i : 100 + (i - 900) % 800;
            // Only the left side is read, two floats per frame.
            EXPECT_FLOAT_EQ(value(frame), out[2 * i]) << i << (pcm16 ? " pcm16" : " float");
        }
    }
}

// A stream decodes ahead on the streaming thread: once it plays, its file is
// read from there without the mixer asking; a sample is read at its open, on
// the caller's thread.
TEST(AudioKitSound, StreamsAreReadAheadOnTheStreamingThread)
{
    SoundKit kit;
    // Taken before either open, as streams of earlier tests have already raised the counter.
    const int before = g_OffThreadReads.load();
    FMOD::Sound* sample = kit.Open(kShutter, FMOD_CREATESAMPLE);
    EXPECT_EQ(before, g_OffThreadReads.load());
    FMOD::Sound* stream = kit.Open(kShutter, FMOD_CREATESTREAM);
    ASSERT_NE(nullptr, sample);
    ASSERT_NE(nullptr, stream);
    kit.Play(stream);
    // Nothing is mixed in this loop, so a rise of the counter can only come from a thread other
    // than this one working by itself. It stops at the first such read, or after 5000 rounds.
    for (int i = 0; i < 5000 && g_OffThreadReads.load() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LT(before, g_OffThreadReads.load());
    // The read-ahead fills while nothing is mixed.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    // Both start at the values that would fail, so the checks below need real answers from
    // getOpenState.
    unsigned int percent = 0;
    bool starving = true;
    for (int i = 0; i < 5000 && percent < 100; ++i)
    {
        EXPECT_EQ(FMOD_OK, stream->getOpenState(&state, &percent, &starving, nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(FMOD_OPENSTATE_READY, state);
    EXPECT_EQ(100u, percent);
    EXPECT_FALSE(starving);
}

namespace
{
// A source of bytes behind an opaque name, as a download hands the kit
// itself in place of a file name.
struct Download
{
    // The test owns the bytes; the hooks only read them. There is one position per Download, so
    // two opens reading at the same time would disturb each other.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int opens = 0;
};

FMOD_RESULT DownloadOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    // Turns the name back into the object it points to. This works only if the kit passes the
    // pointer on unchanged: a copy made as text would stop at the first zero byte and lie at
    // another address.
    Download* d = reinterpret_cast<Download*>(const_cast<char*>(name));
    ++d->opens;
    // The object is opened again for each mode, so the position left by the last reader has to be
    // cleared.
    d->at = 0;
    *size = static_cast<unsigned int>(d->bytes.size());
    *handle = d;
    return FMOD_OK;
}

FMOD_RESULT DownloadClose(void*, void*)
{
    // There is nothing to free, as the handle is the test's own object.
    return FMOD_OK;
}

FMOD_RESULT DownloadRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    Download& d = *static_cast<Download*>(handle);
    *read = static_cast<unsigned int>(std::min<size_t>(size, d.bytes.size() - std::min(d.at, d.bytes.size())));
    // The count was limited to what is left, so the copy stays inside the bytes. With 100 bytes
    // and the position at 90, a request for 20 copies 10, leaves the position at 100 and answers
    // the end-of-file code.
    std::memcpy(buffer, d.bytes.data() + d.at, *read);
    d.at += *read;
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT DownloadSeek(void* handle, unsigned int position, void*)
{
    Download& d = *static_cast<Download*>(handle);
    // A position equal to the size is allowed, and the next read then gives 0 bytes. One beyond it
    // is refused and the old position kept.
    if (position > d.bytes.size())
        return FMOD_ERR_FILE_BAD;
    d.at = position;
    return FMOD_OK;
}
}

// The creation info's own file hooks take the name as the pointer given,
// never a copy of it as text, blocking or not; the sound plays from them.
TEST(AudioKitSound, CreationInfoHooksGetTheNameAsGiven)
{
    // Lives outside the loop and so outlasts each round's kit, whose loader and streaming thread
    // may read from it until the kit is gone.
    Download download;
    download.bytes = FileData(kShutter);
    ASSERT_FALSE(download.bytes.empty());
    for (const FMOD_MODE mode : {FMOD_MODE(FMOD_CREATESAMPLE), FMOD_CREATESTREAM | FMOD_NONBLOCKING, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_NONBLOCKING})
    {
        // A plain Kit, without the file hooks of SoundKit, so the data can only come through the
        // info's hooks.
        Kit kit;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.useropen = &DownloadOpen;
        info.userclose = &DownloadClose;
        info.userread = &DownloadRead;
        info.userseek = &DownloadSeek;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createSound(reinterpret_cast<const char*>(&download), mode, &info, &sound));
        // Not a settled state, so the loop runs at least once and asks the kit even after a
        // blocking open, which is expected to be ready at the first look.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        for (int i = 0; i < 5000 && state != FMOD_OPENSTATE_READY && state != FMOD_OPENSTATE_ERROR; ++i)
        {
            kit.system->update();
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            if (state != FMOD_OPENSTATE_READY)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(FMOD_OPENSTATE_READY, state) << mode;
        unsigned int length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(static_cast<unsigned int>(kShutterFrames), length) << mode;
        // At least one and not exactly one: the count adds up over the modes, and how often the
        // kit opens its source is left to it.
        EXPECT_LE(1, download.opens);
        float level = 0;
        for (const float v : SoundKit::PlayOn(kit, sound, 20000))
            level = std::max(level, std::fabs(v));
        EXPECT_GT(level, 0.01f) << mode;
    }
}
