// Clips over downloads and movies, through the module, the kit's file
// callbacks and the movie reader, over the kit's no-sound output. The files
// come from a Python writer.
#include "Modules/Audio/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IWWWStream.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/ToneModuleWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Compared with the start of the logged line, so the log may add more text after it.
const char kTrackerMessage[] =
    "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.";

// A download whose received bytes the test moves on; it checks that the
// clip reads them only under the lock.
class TestStream : public IWWWStream
{
public:
    explicit TestStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    // References are counted but the object is not deleted at zero, because the fixture owns it.
    // Tests can therefore still read the count after a clip has let go.
    void Retain() override { ++m_References; }
    void Release() override { --m_References; }
    bool IsDone() const override { return m_Done; }
    // The flag goes up after the mutex is taken and down before it is given back, so it is true
    // only while the lock is held. It tells that someone holds the lock, not who. The mutex is not
    // recursive: taking it twice on one thread is not allowed.
    void LockPartialData() override
    {
        m_Mutex.lock();
        m_Locked = true;
    }
    void UnlockPartialData() override
    {
        m_Locked = false;
        m_Mutex.unlock();
    }
    size_t GetSize() const override { return m_Bytes.size(); }
    const uint8_t* GetPartialData() const override
    {
        // A read without the lock is counted and still answered, so the test goes on and asserts a
        // count of zero at its end.
        if (!m_Locked)
            ++m_UnlockedReads;
        return m_Bytes.data();
    }
    size_t GetPartialSize() const override
    {
        if (!m_Locked)
            ++m_UnlockedReads;
        return m_Received;
    }

    // As a download that restarts may, the count can also go down.
    void Receive(size_t count, bool done)
    {
        // Takes the mutex directly and leaves the flag alone, so the count and the done state
        // change together as seen by a reader that holds the lock. A count above the file's size
        // is cut to the size.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Received = std::min(count, m_Bytes.size());
        m_Done = done;
    }

    std::vector<uint8_t> m_Bytes;
    // Starts at 1 for the test's own hold: 2 means that a clip holds the stream as well, and 1
    // that it has let go.
    std::atomic<int> m_References{1};
    mutable std::atomic<int> m_UnlockedReads{0};

private:
    std::mutex m_Mutex;
    std::atomic<bool> m_Locked{false};
    size_t m_Received = 0;
    std::atomic<bool> m_Done{false};
};

// Nothing here moves this clock, so the audio manager sees time 0 throughout.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// An XM of one looped 32-byte sine cycle struck at C-4 (7.68 s), and a WAV
// of a 1 kHz sine, 22050 Hz mono 16-bit, 0.5 s.
const std::string kWriter = std::string(R"(
import struct, sys
import numpy as np
folder = sys.argv[1]
cycle = (np.sin(2 * np.pi * np.arange(32) / 32) * 100).astype(np.int8)
)") + kToneXmWriter + R"(
pcm = np.round(np.sin(2 * np.pi * 1000 * np.arange(11025) / 22050) * 16000).astype('<i2').tobytes()
wav = b'RIFF' + struct.pack('<I', 36 + len(pcm)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 1, 22050, 44100, 2, 16)
wav += b'data' + struct.pack('<I', len(pcm)) + pcm
open(folder + '/tone.wav', 'wb').write(wav)
print('ok')
)";

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A missing file gives an empty vector and no error; NewStream reports that case.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// The audio manager in slot 3 over the no-sound output, and the module.
class AudioClipLegacyTest : public ::testing::Test
{
protected:
    // Runs the Python writer once for all tests of the suite. The script's file is closed at the
    // end of the statement that writes it, before the command starts. The script prints "ok" as
    // its last act, so any other output means that the files may be incomplete.
    static void SetUpTestSuite()
    {
        s_Folder = MakeTestFolder("audioclip-legacy");
        ASSERT_FALSE(s_Folder.empty());
        const std::string script = s_Folder + "/writer.py";
        std::ofstream(script) << kWriter;
        int status = 0;
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + script + " " + s_Folder, &status);
        ASSERT_EQ(out, "ok\n") << status;
    }
    void SetUp() override
    {
        m_Audio = StartTestAudioManager(&TestClock);
        m_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(GetSoundManagerPtr(), nullptr);
    }
    // Clips are handed over by instance ID, since a test may already have destroyed some of them.
    // This runs before the fixture's members end, so the streams are still there when the clips
    // give back their references.
    void TearDown() override
    {
        StopTestAudioManager(m_Audio, m_Clips);
    }
    // An empty name gives 100 bytes of value 7, for tests where the content does not matter;
    // otherwise the writer's file is loaded. Nothing counts as received until Receive is called.
    // Each stream is allocated separately, so the returned reference stays valid when the list
    // grows.
    TestStream& NewStream(const std::string& file)
    {
        m_Streams.push_back(std::make_unique<TestStream>(file.empty() ? std::vector<uint8_t>(100, 7)
                                                                      : ReadFile(s_Folder + "/" + file)));
        EXPECT_FALSE(m_Streams.back()->m_Bytes.empty()) << file;
        return *m_Streams.back();
    }
    // Returns null when the module refuses the download; any clip that is made is noted for the
    // teardown. The module takes the compressed flag before the type, the other way round from
    // here.
    AudioClip* FromDownload(TestStream& stream, const char* url, bool streamed, int type = 0, bool compressed = false)
    {
        AudioClip* clip = m_Module.CreateAudioClipFromWWW(&stream, url, streamed, compressed, type);
        if (clip != nullptr)
            m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }
    AudioClip* NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(
            Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }
    // The clip's sound started and `frames` of the mix.
    std::vector<float> Play(AudioClip* clip, unsigned int frames)
    {
        // The mix is interleaved stereo, so the result holds two floats for each frame, and frame
        // n starts at index 2n. The channel is kept in the fixture past the end of this call.
        GetSoundManager().Update();
        m_Channels.push_back(clip->AllocateChannel(false, 0));
        EXPECT_TRUE(m_Channels.back().IsValid());
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_EQ(m_Audio->GetFMODSystem()->mixInto(out.data(), frames), FMOD_OK);
        return out;
    }
    // Counts the clips that exist by type, which lets a test see that a refused clip was destroyed
    // although it got no pointer to it.
    static size_t AudioClipCount()
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(TypeOf<AudioClip>(), ids);
        return ids.size();
    }

    static std::string s_Folder;
    AudioManager* m_Audio = nullptr;
    AudioModule m_Module;
    std::vector<int> m_Clips;
    std::vector<SoundChannel> m_Channels;
    std::vector<std::unique_ptr<TestStream>> m_Streams;
};
std::string AudioClipLegacyTest::s_Folder;
} // namespace

// The type comes from the caller, else from the URL's extension in any case;
// a tracker module must be complete before it plays. A refused clip is gone
// and holds no reference.
TEST_F(AudioClipLegacyTest, TheModuleRefusesDownloadsItCannotPlayAndDestroysTheirClips)
{
    struct Case
    {
        const char* url;
        bool streamed;
        int type;
        int soundType; // 0: refused
        const char* message;
    };
    // The caller's type wins over the extension in both directions: song.ogg given as XM is
    // refused like a tracker file, and clip.aiff given as WAV is accepted. The same song.xm
    // address is refused when streamed and accepted when not.
    const Case cases[] = {
        {"http://127.0.0.1/music/song.xm", true, 0, 0, kTrackerMessage},
        {"song.XM", true, 0, 0, kTrackerMessage},
        {"song.mod", true, 0, 0, kTrackerMessage},
        {"song.it", true, 0, 0, kTrackerMessage},
        {"song.s3m", true, 0, 0, kTrackerMessage},
        {"song.ogg", true, FMOD_SOUND_TYPE_XM, 0, kTrackerMessage},
        {"http://127.0.0.1/music/song.xm", false, 0, FMOD_SOUND_TYPE_XM, nullptr},
        {"clip.aiff", false, 0, 0,
         "Unable to determine the audio type from the URL (clip.aiff) . Please specify the type."},
        {"noextension", false, 0, 0,
         "Unable to determine the audio type from the URL (noextension) . Please specify the type."},
        {"clip.aiff", false, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_WAV, nullptr},
        {"clip.Ogg", false, 0, FMOD_SOUND_TYPE_OGGVORBIS, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // No byte is ever received here, so the outcome rests on the address, the type and the
        // streamed flag alone.
        TestStream& stream = NewStream("");
        const size_t clipsBefore = AudioClipCount();
        // A new capture for each row, so that the single line expected below belongs to this row.
        LogCapture log;
        AudioClip* clip = FromDownload(stream, c.url, c.streamed, c.type);
        if (c.message != nullptr)
        {
            const std::vector<LogCapture::Line> lines = log.Lines();
            ASSERT_EQ(lines.size(), 1u) << log.Text();
            EXPECT_EQ(lines[0].text.find(c.message), 0u) << lines[0].text;
            EXPECT_EQ(lines[0].channel, LogType_Error);
        }
        else
            EXPECT_EQ(log.Text(), "");
        if (c.soundType == 0)
        {
            EXPECT_EQ(clip, nullptr);
            EXPECT_EQ(AudioClipCount(), clipsBefore);
            // Back to the test's own reference: the refused clip has released the stream.
            EXPECT_EQ(stream.m_References, 1);
            continue;
        }
        ASSERT_NE(clip, nullptr);
        const AudioClip::LegacyData* legacy = clip->GetLegacyData();
        ASSERT_NE(legacy, nullptr);
        EXPECT_EQ(legacy->soundType, c.soundType);
        EXPECT_EQ(legacy->downloadStream, &stream);
        EXPECT_TRUE(legacy->externalSource);
        EXPECT_EQ(legacy->streamWhileDownloading, c.streamed);
        // The room for movie samples is reserved for a download's clip too. Capacity is checked
        // here, not size.
        EXPECT_GE(legacy->pcmQueue.capacity(), 65536u);
        EXPECT_EQ(stream.m_References, 2);
        // Nothing has arrived, so nothing plays.
        EXPECT_FALSE(clip->GetSoundHandle().IsValid());
        // The clip's end gives its reference back.
        DestroySingleObject(clip);
        EXPECT_EQ(stream.m_References, 1);
    }
    for (const std::unique_ptr<TestStream>& stream : m_Streams)
        EXPECT_EQ(stream->m_UnlockedReads, 0);
}

// Not streamed, a download makes no sound until it is complete; then the
// module plays through the download's bytes.
TEST_F(AudioClipLegacyTest, AnUnstreamedModulePlaysOnlyOnceItsDownloadIsComplete)
{
    TestStream& stream = NewStream("tone.xm");
    stream.Receive(stream.GetSize() / 2, false);
    AudioClip* clip = FromDownload(stream, "http://127.0.0.1/tone.xm", false);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    EXPECT_FALSE(clip->AllocateChannel(false, 0).IsValid());
    // Every byte is there but the download has not said it is done, and that alone still holds the
    // sound back. Completion is taken from IsDone, not from the count.
    stream.Receive(stream.GetSize(), false);
    EXPECT_FALSE(clip->LoadSound());

    stream.Receive(stream.GetSize(), true);
    ASSERT_TRUE(clip->LoadSound());
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_NE(clip->GetSoundHandle()->GetSound(), nullptr);
    clip->GetSoundHandle()->GetSound()->getSoundType(&type);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_XM);
    // The mask leaves just the two creation bits and 0x2000000 to compare, so the stream bit must
    // be absent: the module is made as a sample although it plays from the download.
    EXPECT_EQ(clip->GetSoundHandle()->GetMode() & (FMOD_CREATESAMPLE | FMOD_CREATESTREAM | 0x2000000u),
              FMOD_CREATESAMPLE | 0x2000000u);
    EXPECT_GT(Peak(Play(clip, 9600)), 0.05f);
    EXPECT_EQ(stream.m_UnlockedReads, 0);
}

// Streamed while downloading, a WAV plays from what has arrived; a stream
// with nothing yet fails with the kit's not-ready result, which the manager
// keeps.
TEST_F(AudioClipLegacyTest, AStreamedDownloadPlaysWhatHasArrived)
{
    TestStream& empty = NewStream("tone.wav");
    LogCapture log;
    // Unlike a refused tracker file, the clip itself is made and kept; what fails is its sound,
    // which may be tried again when bytes have come.
    AudioClip* waiting = FromDownload(empty, "tone.wav", true);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->GetSoundHandle().IsValid());
    EXPECT_EQ(m_Audio->GetLastFMODErrorResult(), FMOD_ERR_NOTREADY);
    // The download is named by its address, not read as text.
    EXPECT_NE(log.Text().find("Error: Cannot create FMOD::Sound instance for resource 0x"), std::string::npos)
        << log.Text();

    TestStream& stream = NewStream("tone.wav");
    // Six tenths of the 22094 bytes are 13256. Less the 44 of the header that is 6606 samples,
    // about 0.3 s at 22050 Hz, well above the 0.1 s mixed below.
    stream.Receive(stream.GetSize() * 6 / 10, false);
    AudioClip* clip = FromDownload(stream, "tone.wav", true);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    EXPECT_NE(clip->GetSoundHandle()->GetMode() & FMOD_CREATESTREAM, 0u);
    // The writer's 1 kHz: 180 sign changes in the 0.09 s after the first 10 ms.
    const std::vector<float> out = Play(clip, 4800);
    EXPECT_GT(Peak(out), 0.1f);
    int changes = 0;
    // Starts after the first 480 frames, 10 ms at 48 kHz, and looks at the left channel alone. A 1
    // kHz sine changes sign twice a millisecond, which gives 180 over the remaining 90 ms; the
    // tolerance of 4 leaves room at the edges.
    for (size_t frame = 481; frame < 4800; ++frame)
        changes += (out[2 * frame] > 0.0f) != (out[2 * (frame - 1)] > 0.0f);
    EXPECT_NEAR(changes, 180, 4);
    EXPECT_EQ(stream.m_UnlockedReads, 0);
}

// The kit's mode of a sound over a complete download: one creation bit, the
// stream's before the compressed sample's.
TEST_F(AudioClipLegacyTest, ACompleteDownloadIsMadeAsAskedStreamedCompressedOrDecoded)
{
    struct Case
    {
        bool streamed;
        bool compressed;
        FMOD_MODE mode;
    };
    // The four rows share their other bits and differ in the creation bit. When both streamed and
    // compressed are asked for, the stream bit stands alone.
    const Case cases[] = {
        {false, false, 0x2000051u | FMOD_CREATESAMPLE},
        {false, true, 0x2000051u | FMOD_CREATECOMPRESSEDSAMPLE},
        {true, false, 0x2000051u | FMOD_CREATESTREAM},
        {true, true, 0x2000051u | FMOD_CREATESTREAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "streamed " << c.streamed << ", compressed " << c.compressed);
        TestStream& stream = NewStream("tone.wav");
        stream.Receive(stream.GetSize(), true);
        AudioClip* clip = FromDownload(stream, "tone.wav", c.streamed, 0, c.compressed);
        ASSERT_NE(clip, nullptr);
        ASSERT_TRUE(clip->GetSoundHandle().IsValid());
        EXPECT_EQ(clip->GetSoundHandle()->GetMode(), c.mode);
        // The clip remembers the wish for a compressed sample even in the row where the stream bit
        // has displaced it from the mode.
        EXPECT_EQ(clip->GetLegacyData()->compressed, c.compressed);
        EXPECT_GT(Peak(Play(clip, 4800)), 0.1f);
    }
}

// The kit's file callbacks over a download of 100 bytes: reads stop at what
// has arrived, seeks within it and the whole size.
TEST_F(AudioClipLegacyTest, FileCallbacksReadAndSeekOnlyWithinTheReceivedBytes)
{
    // Each byte is set to its own position, so the first byte of a read tells where the cursor
    // stood.
    TestStream& stream = NewStream("");
    for (size_t i = 0; i < stream.m_Bytes.size(); ++i)
        stream.m_Bytes[i] = static_cast<uint8_t>(i);
    // The kit's callbacks get the stream in place of a file name. The cast to the interface comes
    // first because the callbacks handle an IWWWStream, and a pointer to the derived class need
    // not have the same value.
    const char* name = reinterpret_cast<const char*>(static_cast<IWWWStream*>(&stream));
    unsigned int size = 0;
    void* handle = nullptr;
    void* cursor = nullptr;
    // With nothing received the open fails, and the same call works once 40 bytes are there. The
    // size then reported is the full 100, not the 40.
    EXPECT_EQ(AudioClip::WWWOpen(name, 0, &size, &handle, &cursor), FMOD_ERR_NOTREADY);
    stream.Receive(40, false);
    ASSERT_EQ(AudioClip::WWWOpen(name, 0, &size, &handle, &cursor), FMOD_OK);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(handle, static_cast<void*>(static_cast<IWWWStream*>(&stream)));

    struct Step
    {
        int seek; // -1: none
        unsigned int read;
        FMOD_RESULT result;
        unsigned int got;
        uint8_t first;
    };
    // The rows share one cursor, so their order matters. It goes from 0 to 16; then 30 bytes are
    // asked for but 40 - 16 = 24 are left, which are delivered together with the end-of-file
    // result. The last seek, to 41, lies one past what has arrived and is refused.
    const Step steps[] = {
        {-1, 16, FMOD_OK, 16, 0},
        {-1, 30, FMOD_ERR_FILE_EOF, 24, 16},
        // At the end of what has arrived: no bytes, the end of the file.
        {-1, 10, FMOD_ERR_FILE_EOF, 0, 0},
        {10, 5, FMOD_OK, 5, 10},
        {41, 0, FMOD_ERR_FILE_COULDNOTSEEK, 0, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.seek);
        if (s.seek >= 0)
        {
            const FMOD_RESULT seek = AudioClip::WWWSeek(handle, static_cast<unsigned int>(s.seek), cursor);
            if (s.result == FMOD_ERR_FILE_COULDNOTSEEK)
            {
                EXPECT_EQ(seek, s.result);
                continue;
            }
            EXPECT_EQ(seek, FMOD_OK);
        }
        uint8_t buffer[64];
        // The filler shows where writing stopped: the byte just after the reported count must
        // still be 0xEE. The largest count here is 24, so that byte lies inside the buffer.
        std::memset(buffer, 0xEE, sizeof(buffer));
        unsigned int got = 999;
        EXPECT_EQ(AudioClip::WWWRead(handle, buffer, s.read, &got, cursor), s.result);
        EXPECT_EQ(got, s.got);
        for (unsigned int i = 0; i < got; ++i)
            EXPECT_EQ(buffer[i], static_cast<uint8_t>(s.first + i)) << i;
        EXPECT_EQ(buffer[got], 0xEE);
    }

    // A restarted download has fewer bytes than the cursor stands at.
    EXPECT_EQ(AudioClip::WWWSeek(handle, 30, cursor), FMOD_OK);
    // The cursor stands at 30 with 20 bytes received. The read answers not ready rather than end
    // of file and delivers nothing.
    stream.Receive(20, false);
    uint8_t buffer[8];
    unsigned int got = 999;
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer, sizeof(buffer), &got, cursor), FMOD_ERR_NOTREADY);
    EXPECT_EQ(got, 0u);
    // Complete: a seek may reach the end, not beyond.
    stream.Receive(100, true);
    EXPECT_EQ(AudioClip::WWWSeek(handle, 100, cursor), FMOD_OK);
    EXPECT_EQ(AudioClip::WWWSeek(handle, 101, cursor), FMOD_ERR_FILE_COULDNOTSEEK);

    EXPECT_EQ(AudioClip::WWWOpen(nullptr, 0, &size, &handle, &cursor), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWRead(nullptr, buffer, 1, &got, cursor), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWSeek(nullptr, 0, cursor), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::WWWClose(nullptr, cursor), FMOD_ERR_INVALID_PARAM);
    // The one successful close comes last, because the calls above still use this handle's cursor.
    EXPECT_EQ(AudioClip::WWWClose(handle, cursor), FMOD_OK);
    EXPECT_EQ(stream.m_UnlockedReads, 0);
}

// A movie's audio replaces the download and the stored format; the sound
// reads the clip's queue, whole requests only.
TEST_F(AudioClipLegacyTest, AMovieClipIs22050HzMono16BitAndReadsItsQueue)
{
    TestStream& stream = NewStream("tone.wav");
    stream.Receive(stream.GetSize(), true);
    AudioClip* clip = FromDownload(stream, "tone.wav", false);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(stream.m_References, 2);
    // Values that differ from a movie's format, so the checks below show that each of the three
    // was overwritten.
    clip->m_Frequency = 44100;
    clip->m_Channels = 2;
    clip->m_BitsPerSample = 24;

    // The address of an int serves as the movie. Just the pointer's value is stored and compared;
    // the test relies on nothing reading through it.
    int movieStandIn = 0;
    MoviePlayback* movie = reinterpret_cast<MoviePlayback*>(&movieStandIn);
    ASSERT_TRUE(clip->InitStream(nullptr, "", movie, false, false, 0));
    EXPECT_EQ(clip->GetMovie(), movie);
    EXPECT_EQ(clip->m_Frequency, 22050);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->m_BitsPerSample, 16);
    const AudioClip::LegacyData& legacy = *clip->GetLegacyData();
    EXPECT_EQ(legacy.soundType, FMOD_SOUND_TYPE_RAW);
    EXPECT_EQ(legacy.pcmFormat, FMOD_SOUND_FORMAT_PCM16);
    EXPECT_EQ(legacy.downloadStream, nullptr);
    // The clip gave the download back when the movie took its place.
    EXPECT_EQ(stream.m_References, 1);

    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    float frequency = 0.0f;
    sound->getFormat(&format, &channels, nullptr);
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(format, FMOD_SOUND_FORMAT_PCM16);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(frequency, 22050.0f);

    // 100 bytes queued: two reads of 64 take one, leave the rest in order.
    std::vector<uint8_t> queued(100);
    // Counting from 1 keeps zero out of the first read, so copied bytes differ from the cleared
    // buffer.
    for (size_t i = 0; i < queued.size(); ++i)
        queued[i] = static_cast<uint8_t>(i + 1);
    clip->GetLegacyData()->pcmQueue.assign(queued.begin(), queued.end());
    uint8_t out[64] = {};
    EXPECT_EQ(AudioClip::moviepcmread(sound, out, 64), FMOD_OK);
    EXPECT_TRUE(std::equal(out, out + 64, queued.begin()));
    std::memset(out, 0, sizeof(out));
    // 36 bytes are left, fewer than the 64 asked for, so the read takes none of them and leaves
    // the output alone. The next read asks for exactly 36 and starts with 65, the first value
    // after the 64 already taken.
    EXPECT_EQ(AudioClip::moviepcmread(sound, out, 64), FMOD_ERR_NOTREADY);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(clip->GetLegacyData()->pcmQueue.size(), 36u);
    EXPECT_EQ(AudioClip::moviepcmread(sound, out, 36), FMOD_OK);
    EXPECT_EQ(out[0], 65);
    EXPECT_TRUE(clip->GetLegacyData()->pcmQueue.empty());
    EXPECT_EQ(AudioClip::moviepcmread(nullptr, out, 4), FMOD_ERR_FILE_NOTFOUND);

    // Through the mix: queued samples sound, an empty queue is silence.
    const std::vector<uint8_t> loud(8192 * 4, 0x40);
    // Pairs of 0x40 make samples of 0x4040, which is 16448 of 32768 or about half of full scale,
    // well over the peak asked for.
    clip->GetLegacyData()->pcmQueue.assign(loud.begin(), loud.end());
    EXPECT_GT(Peak(Play(clip, 2048)), 0.1f);
    std::vector<float> later(4096 * 2);
    // Each turn overwrites the same buffer, so the silence is judged on the last of the eight; the
    // earlier turns give the queued sound time to run out.
    for (int i = 0; i < 8; ++i)
        m_Audio->GetFMODSystem()->mixInto(later.data(), 4096);
    EXPECT_EQ(Peak(later), 0.0f);
}

// A kit sound whose instance belongs to a clip without legacy data.
TEST_F(AudioClipLegacyTest, ReadersOfAClipWithoutLegacyDataLogTheirSignature)
{
    AudioClip* plain = NewClip();
    // The instance and the sound are made by hand because this clip has no legacy data to play
    // from. The readers get just the kit's sound, so its user data has to point into the instance
    // that names the clip.
    SoundHandle::Instance* instance = VORLA_NEW(SoundHandle::Instance, kMemAudio)(0, plain);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.length = 64;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_Audio->GetFMODSystem()->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESAMPLE, &info, &sound), FMOD_OK);
    sound->setUserData(&instance->m_UserData);

    uint8_t buffer[16];
    LogCapture log;
    struct Case
    {
        FMOD_RESULT result;
        FMOD_RESULT expected;
        const char* signature;
    };
    // The calls run while the table is being filled, and the entries of a braced list are
    // evaluated in order. That is why log line i belongs to row i, and why the capture has to
    // exist before the table.
    const Case cases[] = {
        {AudioClip::moviepcmread(sound, buffer, sizeof(buffer)), FMOD_ERR_FILE_NOTFOUND,
         "static FMOD_RESULT AudioClip::moviepcmread(FMOD::Sound*, void*, unsigned int)"},
        {AudioClip::ScriptPCMReadCallback(sound, buffer, sizeof(buffer)), FMOD_ERR_FILE_EOF,
         "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound*, void*, unsigned int)"},
        {AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0, FMOD_TIMEUNIT_PCM), FMOD_ERR_FILE_COULDNOTSEEK,
         "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound*, int, unsigned int, FMOD_TIMEUNIT)"},
    };
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u) << log.Text();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cases[i].result, cases[i].expected) << i;
        EXPECT_EQ(lines[i].channel, LogType_Error);
        EXPECT_EQ(lines[i].text.find(std::string("Trying to call ") + cases[i].signature + " on non-legacy AudioClip!"), 0u)
            << lines[i].text;
    }
    // The sound goes first, since its user data points into the instance.
    sound->release();
    VORLA_DELETE(instance, kMemAudio);
}

// Without audio the movie is not taken and nothing is queued for.
TEST_F(AudioClipLegacyTest, WithAudioDisabledAMovieIsNotTaken)
{
    AudioClip* clip = NewClip();
    m_Audio->SetDisableAudio(true);
    int movieStandIn = 0;
    clip->SetMoviePlayback(reinterpret_cast<MoviePlayback*>(&movieStandIn));
    EXPECT_EQ(clip->GetMovie(), nullptr);
    // The rate is still 0, so the refused movie did not set its 22050 Hz on the clip either.
    EXPECT_EQ(clip->m_Frequency, 0);
    // The pointer starts out non-null, so the refusal below does not depend on an empty argument.
    void* buffer = &movieStandIn;
    EXPECT_FALSE(clip->GetQueuedAudioData(&buffer, 0));
    // Audio is turned on again before the teardown stops the manager.
    m_Audio->SetDisableAudio(false);
}

// Raw PCM over a download takes rate and channels from the clip: without
// them the kit refuses; with them the whole download is the sound's data.
TEST_F(AudioClipLegacyTest, ARawDownloadTakesItsRateAndChannelsFromTheClip)
{
    TestStream& stream = NewStream("");
    stream.m_Bytes.assign(4000, 0);
    stream.Receive(stream.GetSize(), true);
    LogCapture log;
    // The clip has neither rate nor channels yet. The type is given by the caller, so the module
    // accepts the download; it is the kit that turns the sound down.
    AudioClip* clip = FromDownload(stream, "pcm.bin", false, FMOD_SOUND_TYPE_RAW);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    EXPECT_EQ(m_Audio->GetLastFMODErrorResult(), FMOD_ERR_INVALID_PARAM);

    clip->m_Frequency = 22050;
    clip->m_Channels = 2;
    // The same clip is tried again once its fields are set; no new clip or download is needed.
    ASSERT_TRUE(clip->LoadSound());
    EXPECT_NE(clip->GetSoundHandle()->GetMode() & FMOD_OPENRAW, 0u);
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    // With 4 bytes for each float and 2 channels a frame takes 8 bytes, so the 4000 bytes make 500
    // frames.
    unsigned int frames = 0;
    int channels = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    sound->getFormat(nullptr, &channels, nullptr);
    // No sample format is given with a download: floats.
    EXPECT_EQ(frames, 4000u / (4 * 2));
    EXPECT_EQ(channels, 2);
}
