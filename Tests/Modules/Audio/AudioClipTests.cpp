/*
 * Tests audio clips from their plain rules up to playing sound. The first tests need no audio
 * output: they check type registration, how a clip's fields turn into an FMOD mode and flags, the
 * file extension table, and the stored bytes in several layouts. The later ones run an audio
 * manager on a test clock and put a sound bank on disk, then follow a clip from its resource range
 * to a sound instance in the sound manager's lists and on to a channel. Loading can begin on a
 * worker thread with AwakeFromLoadThreaded, which must finish before AwakeFromLoad integrates the
 * result on the main thread. A captured log tells expected messages from silent success.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Runtime/BaseClasses/ManagerContextTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Makes a bare clip without calling Reset, so a test sets each field it relies on. The caller owns
// the clip and ends it with DestroySingleObject, or hands its instance ID to the fixture.
AudioClip* NewClip()
{
    EnsureAudioTestClasses();
    return static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Gives two lowercase digits per byte, the same form as Python's bytes.hex(), so the two strings
// can be compared directly. For example the bytes 0x04 0xff become "04ff".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    for (uint8_t b : bytes)
    {
        // Two digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

// Runs the script as one argument between double quotes, so the script itself must do without
// double quotes; kClipPacker uses single quotes throughout. The output is returned untrimmed,
// which is why a script has to print without a final newline.
std::string PythonHex(const std::string& script)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    // A failed run adds a test failure that shows the command's output, but the text is still
    // returned to the caller.
    EXPECT_EQ(status, 0) << out;
    return out;
}

const char kBackgroundTrackerMessage[] =
    "At present background loading of tracked music files is not supported and will therefore block the system. "
    "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.";
} // namespace

// Checks the registration from both sides: the type knows its ID, and the ID leads back to the
// same type. The base class is compared as well, so a clip stays a SampleClip and a SampleClip a
// NamedObject.
TEST(AudioClipClasses, BothClipClassesAreConcreteWithTheirStoredIDs)
{
    EnsureAudioTestClasses();
    struct Case
    {
        const Vorla::Type* type;
        int32_t persistentTypeID;
        const Vorla::Type* base;
        const char* name;
    };
    const Case cases[] = {
        {TypeOf<SampleClip>(), 271, TypeOf<NamedObject>(), "SampleClip"},
        {TypeOf<AudioClip>(), 83, TypeOf<SampleClip>(), "AudioClip"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.type, nullptr) << c.name;
        EXPECT_STREQ(c.type->GetName(), c.name);
        EXPECT_EQ(c.type->GetPersistentTypeID(), c.persistentTypeID) << c.name;
        EXPECT_EQ(c.type->GetBaseClass(), c.base) << c.name;
        EXPECT_FALSE(c.type->IsAbstract()) << c.name;
        EXPECT_EQ(TypeManager::Get().FindTypeByPersistentTypeID(c.persistentTypeID), c.type) << c.name;
        // An object is really produced for each type, because a class that reports itself as
        // concrete could still fail to be created or come out as another type.
        Object* made = Object::Produce(c.type, c.type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->GetTypeVirtualInternal(), c.type) << c.name;
        DestroySingleObject(made);
    }
}

// Walks the fields that decide how the kit opens a sound. In the expected modes 0x52 is
// FMOD_LOOP_NORMAL, FMOD_3D and FMOD_SOFTWARE together; 0x32 has FMOD_HARDWARE in place of
// software. Added to these are 0x80 for a stream, 0x100 for a decoded sample, 0x200 for a
// compressed sample, 0x4000 for accurate time and 0x10000 for a non-blocking open.
TEST(AudioClipMode, LoadTypeChannelsAndFormatGiveTheKitMode)
{
    struct Case
    {
        int channels;
        float length;
        int loadType;
        int compression;
        bool tracker;
        bool background;
        FMOD_MODE mode;
        uint32_t flags;
        bool logsTrackerError;
    };
    // The first two rows enclose the length limit for streams: 0.4 seconds gives 0x200 and flags
    // 0, while 0.5 seconds gives 0x80 and flags 1. With six channels even 0.1 seconds of format 1
    // streams. The flag follows the outcome and not the load type: load type 1 with six channels
    // ends as a stream and gets it too.
    const Case cases[] = {
        // A short stereo stream is kept compressed in memory.
        {2, 0.4f, 2, 1, false, false, 0x52 | 0x200, 0, false},
        {2, 0.5f, 2, 1, false, false, 0x52 | 0x80, 1, false},
        {1, 0.1f, 2, 0, false, false, 0x52 | 0x200, 0, false},
        // Many channels of compressed data stream; PCM stays in memory.
        {6, 10.0f, 1, 1, false, false, 0x52 | 0x80, 1, false},
        {6, 10.0f, 1, 0, false, false, 0x52 | 0x200, 0, false},
        {6, 0.1f, 2, 1, false, false, 0x52 | 0x80, 1, false},
        {2, 10.0f, 0, 1, false, false, 0x52 | 0x100, 0, false},
        // Formats 4, 5 and 8 play in hardware.
        {2, 10.0f, 0, 4, false, false, 0x32 | 0x100, 0, false},
        {2, 10.0f, 0, 5, false, false, 0x32 | 0x100, 0, false},
        {2, 10.0f, 0, 8, false, false, 0x32 | 0x100, 0, false},
        {2, 10.0f, 0, 7, false, false, 0x52 | 0x100, 0, false},
        {2, 10.0f, 0, 0, false, true, 0x52 | 0x10000 | 0x100, 0, false},
        // A tracker loads blocking, accurate in time; compressed ones own their channel.
        {2, 10.0f, 0, 0, true, true, 0x52 | 0x4000 | 0x100, 0, true},
        {2, 10.0f, 1, 0, true, false, 0x52 | 0x4000 | 0x200, 1, false},
        // An unknown load type adds no creation bit.
        {2, 10.0f, 5, 0, false, false, 0x52, 0, false},
    };
    // One clip serves all rows, so each pass has to set all six inputs; a field left out would
    // carry over from the row before.
    AudioClip* clip = NewClip();
    for (const Case& c : cases)
    {
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        // A new capture for each row keeps the tracker message of one row from being found in the
        // next.
        LogCapture log;
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode) << c.channels << " channels, type " << c.loadType;
        // The row with both tracker and background set expects the message and a mode without
        // 0x10000: the request to load in the background is dropped, not merely reported.
        EXPECT_EQ(log.Text().find(kBackgroundTrackerMessage) != std::string::npos, c.logsTrackerError);
        EXPECT_EQ(clip->CalculateFlags(), c.flags) << c.channels << " channels, type " << c.loadType;
    }
    DestroySingleObject(clip);
}

// The message comes with each call of CalculateFMODMode, so two calls give two entries. Code that
// asks for the mode more than once per load would repeat it in the log.
TEST(AudioClipMode, ABackgroundTrackerLogsOncePerModeAsAnError)
{
    AudioClip* clip = NewClip();
    clip->m_IsTrackerFormat = true;
    clip->m_LoadInBackground = true;
    LogCapture log;
    clip->CalculateFMODMode();
    clip->CalculateFMODMode();
    EXPECT_EQ(log.Count(kBackgroundTrackerMessage), 2u) << log.Text();
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.channel, LogType_Error);
    DestroySingleObject(clip);
}

// Recognising a format and being able to play it are separate answers: "mp3" and "MP2" map to type
// 13 yet are not supported. Type 0 stands for no match. The near misses "wa", "wavx", ".wav" and
// "wav " show that neither a prefix, a longer word, a leading dot nor a trailing space is
// accepted.
TEST(AudioClipFormat, ExtensionsAreComparedWholeWithoutCase)
{
    struct Case
    {
        const char* extension;
        int type;
        bool supported;
    };
    const Case cases[] = {
        {"WAV", 20, true},  {"wav", 20, true},  {"Wav", 20, true},   {"ogg", 14, true},   {"OGG", 14, true},
        {"mp3", 13, false}, {"MP2", 13, false}, {"it", 10, true},    {"xm", 21, true},    {"S3M", 17, true},
        {"mod", 12, true},  {"wavx", 0, false}, {"wa", 0, false},    {"", 0, false},      {"og", 0, false},
        {"aiff", 0, false}, {".wav", 0, false}, {"wav ", 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AudioClip::GetFormatFromExtension(c.extension), c.type) << '"' << c.extension << '"';
        EXPECT_EQ(AudioClip::IsFormatSupportedByPlatform(c.extension), c.supported) << '"' << c.extension << '"';
    }
}

TEST(AudioClipFormat, ToLowerFoldsAsciiCapitalsOnly)
{
    // The characters '@' and '[' lie directly before 'A' and after 'Z' in ASCII, and '`' directly
    // before 'a', so a range check that is off by one would change one of them.
    EXPECT_EQ(ToLower("MiXeD.OGG_09@[`"), core::string("mixed.ogg_09@[`"));
    // Bytes of a UTF-8 capital are left as they are.
    EXPECT_EQ(ToLower("\xC3\x84Z"), core::string("\xC3\x84z"));
    EXPECT_EQ(ToLower(""), core::string(""));
}

namespace
{
// Fills the stored fields with values that show a mistake. Neighbouring flags differ in places, so
// a swap or a shift becomes visible, and the offset 0x100000010 needs more than 32 bits: cut to 32
// it would come back as 0x10.
void FillClip(AudioClip& clip)
{
    clip.SetName("Tone");
    clip.m_LoadType = 1;
    clip.m_Channels = 2;
    clip.m_Frequency = 48000;
    clip.m_BitsPerSample = 16;
    clip.m_Length = 0.5f;
    clip.m_IsTrackerFormat = false;
    clip.m_Ambisonic = true;
    clip.m_SubsoundIndex = 3;
    clip.m_PreloadAudioData = false;
    clip.m_LoadInBackground = true;
    clip.m_Legacy3D = true;
    clip.m_Resource.m_Source = "sharedassets0.resource";
    clip.m_Resource.m_Offset = 0x100000010ull;
    clip.m_Resource.m_Size = 96044;
    clip.m_CompressionFormat = 1;
}

// Builds the expected record without any of the engine's serialization code. All numbers are
// little-endian, and s() writes a length, the text and zeros up to a multiple of four: the 22
// characters of the resource name take 4 + 22 + 2 = 28 bytes. The two flags after the length field
// are padded by two bytes and the three after the sub-sound index by one. The whole record has 8 +
// 24 + 8 + 28 + 20 = 88 bytes. The order of the fields here must follow the clip's transfer order.
const char kClipPacker[] =
    "import struct\n"
    "def s(t):\n"
    "    b = struct.pack('<i', len(t)) + t\n"
    "    return b + bytes(-len(b) % 4)\n"
    "d = s(b'Tone') + struct.pack('<iiiifBB', 1, 2, 48000, 16, 0.5, 0, 1) + bytes(2)\n"
    "d += struct.pack('<iBBBB', 3, 0, 1, 1, 0)\n"
    "d += s(b'sharedassets0.resource') + struct.pack('<QQi', 0x100000010, 96044, 1)\n"
    "print(d.hex(), end='')\n";
} // namespace

// A round trip alone would pass if writer and reader shared the same mistake, so the bytes are
// first compared with the Python packer and only then read back.
TEST(AudioClipStoredForm, MatchesAnIndependentPacker)
{
    AudioClip* clip = NewClip();
    FillClip(*clip);
    const std::vector<uint8_t> bytes = WriteStreamed(*clip);
    EXPECT_EQ(Hex(bytes), PythonHex(kClipPacker));

    AudioClip* back = NewClip();
    // The reader must use up exactly the bytes that were written; a smaller or larger count would
    // mean that the two directions disagree on a field or on padding.
    EXPECT_EQ(ReadStreamed(*back, bytes), bytes.size());
    EXPECT_STREQ(back->GetName(), "Tone");
    EXPECT_EQ(back->m_LoadType, 1);
    EXPECT_EQ(back->m_Frequency, 48000);
    EXPECT_TRUE(back->m_Ambisonic);
    EXPECT_EQ(back->m_SubsoundIndex, 3);
    EXPECT_FALSE(back->m_PreloadAudioData);
    EXPECT_TRUE(back->m_LoadInBackground);
    EXPECT_TRUE(back->m_Legacy3D);
    EXPECT_EQ(back->GetResource(), clip->GetResource());
    EXPECT_EQ(back->GetCompressionFormat(), 1);
    DestroySingleObject(back);
    DestroySingleObject(clip);
}

// Checks the description that the safe reader matches fields against. A renamed or retyped field
// shows up in the path table, where a slash steps into the nested resource, before it shows up as
// lost data.
TEST(AudioClipStoredForm, TheTreeNamesEveryFieldAndTheSafeReaderReadsItBack)
{
    AudioClip* clip = NewClip();
    FillClip(*clip);
    TypeTree tree(kMemTypeTree);
    GenerateTypeTreeTransfer generate(tree, 0, clip, sizeof(AudioClip));
    clip->VirtualRedirectTransfer(generate);
    struct Field
    {
        const char* path;
        const char* type;
    };
    const Field fields[] = {
        {"m_Name", "string"},          {"m_LoadType", "int"},           {"m_Channels", "int"},
        {"m_Frequency", "int"},        {"m_BitsPerSample", "int"},      {"m_Length", "float"},
        {"m_IsTrackerFormat", "bool"}, {"m_Ambisonic", "bool"},         {"m_SubsoundIndex", "int"},
        {"m_PreloadAudioData", "bool"}, {"m_LoadInBackground", "bool"}, {"m_Legacy3D", "bool"},
        {"m_Resource", "StreamedResource"}, {"m_Resource/m_Source", "string"}, {"m_Resource/m_Offset", "UInt64"},
        {"m_Resource/m_Size", "UInt64"}, {"m_CompressionFormat", "int"},
    };
    for (const Field& f : fields)
        EXPECT_STREQ(FindNode(tree, f.path).Type(), f.type) << f.path;
    EXPECT_STREQ(tree.Root().Type(), "AudioClip");

    LogCapture log;
    AudioClip* back = NewClip();
    // The tree made from the first clip describes the bytes, so this read goes by the tree and not
    // by the fixed order of the streamed reader.
    SafeReadObjectAs(*back, tree, WriteStreamed(*clip));
    EXPECT_EQ(back->GetResource(), clip->GetResource());
    EXPECT_EQ(back->m_Length, 0.5f);
    EXPECT_EQ(back->m_BitsPerSample, 16);
    EXPECT_TRUE(back->m_Legacy3D);
    // An exact match of layouts must need no message from the reader.
    EXPECT_EQ(log.Text(), "");
    DestroySingleObject(back);
    DestroySingleObject(clip);
}

namespace
{
// A record of another writer: channels stored as a short, no ambisonic flag,
// no compression format, no resource.
struct ForeignClip
{
    // The record gives the clip's own type name although it is another struct, so the reader takes
    // it for an AudioClip of a different layout.
    static const char* GetTypeString() { return "AudioClip"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(channels, "m_Channels");
        // The short takes two bytes, so the stream is brought back to its alignment before the
        // next int.
        transfer.Align();
        transfer.Transfer(frequency, "m_Frequency");
        transfer.Transfer(length, "m_Length");
    }
    core::string name = "Old";
    int loadType = 2;
    // Narrower than the clip's int, while the length below is wider than the clip's float;
    // together they make the reader convert in both directions.
    int16_t channels = 6;
    int frequency = 22050;
    // 1.25 has an exact float form, so the test can compare the converted value for equality.
    double length = 1.25;
};
} // namespace

TEST(AudioClipStoredForm, AnotherLayoutIsConvertedAndAbsentFieldsKeepTheirValues)
{
    // The stored short and double have to become an int and a float, so the standard converters
    // are set up before the read.
    InitializeStdConverters();
    ForeignClip stored;
    AudioClip* clip = NewClip();
    // These three fields are missing from the stored record. They get recognisable values before
    // the read, which shows afterwards that the reader left them alone and did not reset them.
    clip->m_Ambisonic = true;
    clip->m_CompressionFormat = 7;
    clip->m_BitsPerSample = 24;
    SafeReadOlderForm(stored, *clip);
    EXPECT_STREQ(clip->GetName(), "Old");
    EXPECT_EQ(clip->m_LoadType, 2);
    EXPECT_EQ(clip->m_Channels, 6);
    EXPECT_EQ(clip->m_Frequency, 22050);
    EXPECT_EQ(clip->m_Length, 1.25f);
    EXPECT_TRUE(clip->m_Ambisonic);
    EXPECT_EQ(clip->m_CompressionFormat, 7);
    EXPECT_EQ(clip->m_BitsPerSample, 24);
    EXPECT_TRUE(clip->GetResource().m_Source.empty());
    DestroySingleObject(clip);
}

// The same swap setting is used for writing and reading. The 64-bit offset, the int and the float
// each have to be turned round at their own width to come out equal.
TEST(AudioClipStoredForm, ASwappedRecordReadsTheSame)
{
    AudioClip* clip = NewClip();
    FillClip(*clip);
    const std::vector<uint8_t> swapped = WriteValue<true>(*clip);
    AudioClip* back = NewClip();
    ReadValue<true>(*back, swapped);
    EXPECT_EQ(back->GetResource(), clip->GetResource());
    EXPECT_EQ(back->m_Frequency, 48000);
    EXPECT_EQ(back->m_Length, 0.5f);
    DestroySingleObject(back);
    DestroySingleObject(clip);
}

namespace
{
// Time as the audio code sees it through TestClock. Both fixtures set it to zero and no test moves
// it, so results do not depend on how long a test runs.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// At 48000 frames a second this is half a second, which must agree with the m_Length that ToneClip
// sets.
constexpr int kToneFrames = 24000;
// Bytes before the bank, so that the clip's range does not start the file.
constexpr uint64_t kBankOffset = 112;

// The audio manager in slot 3 over the no-sound output with its sound
// manager, and a resource file holding a bank of half a second of a 1 kHz
// sine at 48 kHz behind a few other bytes.
class AudioClipKitTest : public ::testing::Test
{
protected:
    // Prepares the manager and the resource file but does not wake the manager. That is left to
    // each test, because audio can be disabled only before that step takes effect.
    void SetUp() override
    {
        s_Now = 0.0;
        m_Audio = StartTestAudioManager(&TestClock);
        m_Folder = MakeTestFolder("audioclip");
        ASSERT_FALSE(m_Folder.empty());

        audiokit::BankSubSound tone;
        tone.channels = 1;
        tone.frequency = 48000;
        tone.frames = kToneFrames;
        for (int n = 0; n < kToneFrames; ++n)
        {
            // One period is 48 frames. Frame 12 lies on the peak and gives 32767, stored as the
            // bytes FF 7F; frame 36 gives -32767, stored as 01 80. Scaling by 32767 keeps both
            // peaks within 16 bits.
            const int16_t sample = static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0)));
            tone.data.push_back(static_cast<uint8_t>(sample & 0xFF));
            // The sample becomes unsigned before the shift, so a negative value yields its plain
            // upper byte.
            tone.data.push_back(static_cast<uint8_t>((static_cast<uint16_t>(sample) >> 8) & 0xFF));
        }
        std::vector<uint8_t> bank;
        ASSERT_TRUE(audiokit::WriteSoundBank({tone}, bank));
        m_Path = m_Folder + "/clips.resource";
        // The bank lies from byte 112 up to 112 plus its size, with other bytes on both sides, so
        // a reader that ignores the offset or the size does not see a clean bank. The stream
        // closes when SetUp returns, and the file is complete before a test opens it.
        std::ofstream out(m_Path, std::ios::binary);
        out << std::string(kBankOffset, 'Z');
        out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
        out << std::string(40, 'z');
        m_BankSize = bank.size();
    }
    void TearDown() override { StopTestAudioManager(m_Audio, m_Clips); }
    // Wakes the manager, which brings up the sound manager. A test that uses GetSoundManager must
    // call this first; the test with disabled audio wakes the manager by itself instead.
    void Start()
    {
        m_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(GetSoundManagerPtr(), nullptr);
    }
    // A tone clip of the resource with the load type; kept by instance ID.
    AudioClip* ToneClip(int loadType)
    {
        AudioClip* clip = NewClip();
        clip->Reset();
        // Instance IDs are kept and not pointers, because some tests destroy their clip themselves
        // and a pointer would then dangle at tear-down.
        m_Clips.push_back(clip->GetInstanceID());
        clip->SetName("Tone");
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 0.5f;
        clip->m_LoadType = loadType;
        clip->m_Resource.m_Source = m_Path.c_str();
        clip->m_Resource.m_Offset = kBankOffset;
        clip->m_Resource.m_Size = m_BankSize;
        return clip;
    }
    static int InstanceCount(const List<ListNode<SoundHandle::Instance>>& list) { return list.size(); }
    // Walks the sound manager's list of clips whose load state was changed against their preload
    // setting, and compares by address.
    static bool IsModified(SampleClip* clip)
    {
        for (const ListNode<SampleClip>& node : GetSoundManager().m_ModifiedClips)
            if (node.GetData() == clip)
                return true;
        return false;
    }

    AudioManager* m_Audio = nullptr;
    std::string m_Folder;
    std::string m_Path;
    uint64_t m_BankSize = 0;
    std::vector<int> m_Clips;
};
} // namespace

// Pins down what the return values mean. LoadAudioData returns true even though there was nothing
// to load, so callers must look at the load state, which stays 0, to learn whether a sound exists.
// LoadSound returns false in the same situation.
TEST_F(AudioClipKitTest, WithoutAResourceNothingLoadsAndNoChannelIsMade)
{
    Start();
    AudioClip* clip = NewClip();
    m_Clips.push_back(clip->GetInstanceID());
    LogCapture log;
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), 0);
    EXPECT_FALSE(clip->LoadSound());
    EXPECT_FALSE(clip->AllocateChannel(true, 0).IsValid());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadedInstances()) + InstanceCount(GetSoundManager().GetLoadingInstances()), 0);
    EXPECT_EQ(log.Text(), "");
}

// The clips here have a valid resource, so the disabled audio is the one reason for nothing being
// loaded. Disabling must come before the manager wakes. Both the loading step and the awake step
// have to pass without a sound and without a message, for a decoded clip and for a stream.
TEST_F(AudioClipKitTest, WithAudioDisabledEveryOperationIsNeutral)
{
    m_Audio->SetDisableAudio(true);
    m_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
    for (int loadType : {0, 2})
    {
        AudioClip* clip = ToneClip(loadType);
        LogCapture log;
        clip->AwakeFromLoadThreaded();
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_TRUE(clip->LoadAudioData());
        EXPECT_EQ(clip->GetLoadState(), 0);
        EXPECT_FALSE(clip->LoadSound());
        EXPECT_FALSE(clip->AllocateChannel(true, 0).IsValid());
        EXPECT_TRUE(clip->UnloadAudioData());
        EXPECT_FALSE(clip->GetSoundHandle().IsValid());
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(AudioClipKitTest, ADecodedClipLoadsItsBankRangeAndSharesTheInstance)
{
    Start();
    AudioClip* clip = ToneClip(0);
    LogCapture log;
    EXPECT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateLoaded) << log.Text();
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    unsigned int frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    // The full 24000 frames can only come from the bank itself, so this also shows that the clip's
    // offset was applied.
    EXPECT_EQ(frames, unsigned(kToneFrames));
    int channels = 0;
    sound->getFormat(nullptr, &channels, nullptr);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(clip->GetSoundHandle()->GetMode(), FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESAMPLE);

    // The same range, sub-sound and mode share the instance; another mode does not.
    AudioClip* same = ToneClip(0);
    EXPECT_TRUE(same->LoadSound());
    EXPECT_EQ(same->GetSoundHandle(), clip->GetSoundHandle());
    AudioClip* compressed = ToneClip(1);
    EXPECT_TRUE(compressed->LoadSound());
    EXPECT_NE(compressed->GetSoundHandle(), clip->GetSoundHandle());
    // Three clips but two instances: the two decoded clips share one, and the compressed clip has
    // its own.
    EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadedInstances()), 2);
    EXPECT_EQ(log.Text(), "");
}

// The clip has no sound when the channel is asked for, so AllocateChannel must load it on the way.
// The start tick is a 64-bit count that the kit takes as two 32-bit halves: here 5 in the upper
// and 7 in the lower.
TEST_F(AudioClipKitTest, AChannelLoadsTheSoundFirstAndCarriesItsStartTick)
{
    Start();
    AudioClip* clip = ToneClip(0);
    const uint64_t tick = (uint64_t(5) << 32) | 7;
    SoundChannel channel = clip->AllocateChannel(true, tick);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateLoaded);
    unsigned int high = 0, low = 0;
    EXPECT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD_OK);
    EXPECT_EQ(high, 5u);
    EXPECT_EQ(low, 7u);
    // The tick is read a second time from the kit's own channel, since the wrapper could remember
    // the value without passing it on.
    FMOD::Channel* kitChannel = channel->GetFMODChannel();
    ASSERT_NE(kitChannel, nullptr);
    high = low = 0;
    kitChannel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(high, 5u);
    EXPECT_EQ(low, 7u);

    SoundChannel second = clip->AllocateChannel(true, 0);
    ASSERT_TRUE(second.IsValid());
    // Set to something other than the expected zeros, so that a call that writes nothing would be
    // noticed.
    high = low = 1;
    second->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
    // A decoded sound serves both channels from one instance.
    EXPECT_EQ(channel->GetHandle(), second->GetHandle());
}

// A stream has a single read position, so the flag allows one channel per instance and the second
// play must create another instance. The clip itself keeps one handle at a time.
TEST_F(AudioClipKitTest, AStreamPlayedTwiceHasTwoInstancesAndReleasesItsOwn)
{
    Start();
    AudioClip* clip = ToneClip(2);
    EXPECT_EQ(clip->CalculateFlags(), SoundHandleShared::kOneChannelPerInstance);
    SoundChannel first = clip->AllocateChannel(true, 0);
    SoundChannel second = clip->AllocateChannel(true, 0);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(first->GetHandle(), second->GetHandle());
    EXPECT_TRUE((first->GetHandle()->GetMode() & FMOD_CREATESTREAM) != 0);

    // The clip holds the newest stream; another handle leaves it.
    const SoundHandle held = clip->GetSoundHandle();
    // Passes whichever of the two handles the clip does not hold. ReleaseIfEqual must ignore it,
    // otherwise the end of an older play would take away the stream of a newer one.
    clip->ReleaseIfEqual(first->GetHandle() == held ? second->GetHandle() : first->GetHandle());
    EXPECT_TRUE(clip->GetSoundHandle().IsValid());
    clip->ReleaseIfEqual(held);
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    EXPECT_EQ(clip->GetLoadState(), 0);
}

TEST_F(AudioClipKitTest, AnEndedChannelLetsTheClipDropItsUsedUpStreamOnly)
{
    // A stream read from the resource is spent when its channel goes; a
    // decoded sound serves the next play too.
    Start();
    for (int loadType : {2, 0})
    {
        AudioClip* clip = ToneClip(loadType);
        SoundChannel channel = clip->AllocateChannel(false, 0);
        ASSERT_TRUE(channel.IsValid()) << loadType;
        EXPECT_EQ(channel->GetHandle(), clip->GetSoundHandle()) << loadType;
        channel->Stop();
        // The channel is checked after the kit's update, by which time the stopped channel must be
        // gone and the clip must have been told.
        m_Audio->GetFMODSystem()->update();
        ASSERT_FALSE(channel.IsValid()) << loadType;
        // With load type 2 the clip's handle is expected to be gone, with load type 0 it must
        // still be valid.
        EXPECT_EQ(clip->GetSoundHandle().IsValid(), loadType != 2) << loadType;
    }
}

TEST_F(AudioClipKitTest, UnloadingWhileABackgroundLoadRunsWarnsAndReleasesEverything)
{
    Start();
    AudioClip* clip = ToneClip(0);
    clip->m_LoadInBackground = true;
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetSoundHandle()->GetMode() & FMOD_NONBLOCKING, unsigned(FMOD_NONBLOCKING));
    // The rest of the test depends on the load still being open at this point; a finished load
    // would be unloaded without the warning.
    ASSERT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateOpening);
    LogCapture log;
    EXPECT_TRUE(clip->UnloadAudioData());
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    EXPECT_EQ(lines[0].channel, LogType_Warning);
    // Position 0 means that the entry begins with this text; anything that follows it is not
    // checked.
    EXPECT_EQ(lines[0].text.find("Dynamically unloading a sound that hasn't finished loading yet. If you see this message "
                                 "a lot, some scripts may be doing too many dynamic load/unload operations which will "
                                 "negatively affect performance."),
              0u)
        << lines[0].text;
    EXPECT_EQ(clip->GetLoadState(), 0);
    // The disposed list is counted too, so an instance that was merely set aside for later would
    // fail the test.
    EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadingInstances()) + InstanceCount(GetSoundManager().GetLoadedInstances()) +
                  InstanceCount(GetSoundManager().GetDisposedInstances()),
              0);
}

// A clip is listed when its load state is changed against its preload setting: loading the lazy
// one lists it, loading the eager one does not, but unloading the eager one does. Reload takes
// each clip off the list again.
TEST_F(AudioClipKitTest, ChangesAgainstThePreloadSettingAreListedUntilReload)
{
    Start();
    AudioClip* lazy = ToneClip(0);
    lazy->m_PreloadAudioData = false;
    AudioClip* eager = ToneClip(1);
    lazy->LoadAudioData();
    EXPECT_TRUE(IsModified(lazy));
    eager->LoadAudioData();
    EXPECT_FALSE(IsModified(eager));
    eager->UnloadAudioData();
    EXPECT_TRUE(IsModified(eager));
    EXPECT_EQ(eager->GetLoadState(), 0);
    // Most recent first.
    EXPECT_EQ(GetSoundManager().m_ModifiedClips.front()->GetData(), eager);
    eager->Reload();
    lazy->Reload();
    EXPECT_TRUE(GetSoundManager().m_ModifiedClips.empty());
}

// Goes through both ways a clip wakes. A clip from disk has its sound made on another thread and
// taken over in AwakeFromLoad, while one made from code skips the threaded step and loads in
// AwakeFromLoad itself. Load type 2 ends with state 0 on either path.
TEST_F(AudioClipKitTest, TheLoadingThreadMakesTheSoundAndTheAwakeStepIntegratesIt)
{
    Start();
    struct Case
    {
        int loadType;
        bool preload;
        AwakeFromLoadMode mode;
        int state;
    };
    const Case cases[] = {
        {0, true, kDidLoadFromDisk, SoundHandleShared::kLoadStateLoaded},
        {1, true, kDidLoadFromDisk, SoundHandleShared::kLoadStateLoaded},
        // Streams and clips that do not preload wait for a play.
        {2, true, kDidLoadFromDisk, 0},
        {0, false, kDidLoadFromDisk, 0},
        // Made from code: loaded on the main thread in the awake step.
        {0, true, kDefaultAwakeFromLoad, SoundHandleShared::kLoadStateLoaded},
        {2, true, kDefaultAwakeFromLoad, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = ToneClip(c.loadType);
        clip->m_PreloadAudioData = c.preload;
        LogCapture log;
        // The join keeps the order the clip needs: the threaded step is complete before the main
        // thread goes on, and the clip outlives the thread that uses it.
        if (c.mode == kDidLoadFromDisk)
            std::thread([clip] { clip->AwakeFromLoadThreaded(); }).join();
        clip->AwakeFromLoad(c.mode);
        EXPECT_EQ(clip->GetLoadState(), c.state) << "type " << c.loadType << " preload " << c.preload << " mode " << c.mode;
        EXPECT_EQ(log.Text(), "");
    }
}

// One error after both steps shows that the awake step does not repeat the failed creation. The
// failure is not remembered either: asking for a channel tries again and logs a second time.
TEST_F(AudioClipKitTest, AFailedThreadedCreationLeavesNothingAndThePlayTriesAgain)
{
    Start();
    AudioClip* clip = ToneClip(0);
    clip->m_Resource.m_Source = (m_Folder + "/missing.resource").c_str();
    LogCapture log;
    std::thread([clip] { clip->AwakeFromLoadThreaded(); }).join();
    clip->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(clip->GetLoadState(), 0);
    const std::string error = "Error: Cannot create FMOD::Sound instance for resource " + m_Folder + "/missing.resource";
    EXPECT_EQ(log.Count(error), 1u) << log.Text();
    EXPECT_FALSE(clip->AllocateChannel(true, 0).IsValid());
    EXPECT_EQ(log.Count(error), 2u) << log.Text();
}

TEST_F(AudioClipKitTest, AClipThatDiesLeavesItsSoundsWithoutAParent)
{
    Start();
    AudioClip* clip = ToneClip(0);
    clip->LoadAudioData();
    // The weak pointer holds its own reference to the shared record, so the record outlives the
    // clip and can answer with null afterwards.
    WeakPtr<SampleClip> weak(clip->GetWeakPtrSharedData());
    EXPECT_EQ(weak.Get(), clip);
    EXPECT_EQ(GetParentSampleClipFromInstance(clip->GetSoundHandle().GetInstance()), clip);
    // Read before the clip is destroyed, since the pointer must not be used after that.
    const int id = clip->GetInstanceID();
    DestroySingleObject(clip);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(weak.Get(), nullptr);
    // Its instance was unloaded with it.
    EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadedInstances()), 0);
}

// A clip destroyed after its loading step but before it wakes (a load given
// up half-way) must not keep the sound made for it: the kit sound and its
// reference to the clip's weak record go with the clip, also while the sound
// is still opening in the background.
TEST_F(AudioClipKitTest, AClipDestroyedBeforeItWakesReleasesItsThreadedSound)
{
    Start();
    for (bool background : {false, true})
    {
        AudioClip* clip = ToneClip(0);
        clip->m_LoadInBackground = background;
        WeakPtr<SampleClip> weak(clip->GetWeakPtrSharedData());
        LogCapture log;
        std::thread([clip] { clip->AwakeFromLoadThreaded(); }).join();
        // The clip, this test and the loading thread's sound.
        EXPECT_EQ(weak.GetSharedData()->GetRefCount(), 3) << "background " << background;
        DestroySingleObject(clip);
        EXPECT_EQ(weak.Get(), nullptr);
        // The remaining reference is this test's own. A count of 2 would mean that the sound made
        // on the thread still holds the record.
        EXPECT_EQ(weak.GetSharedData()->GetRefCount(), 1) << "background " << background;
        EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadingInstances()) + InstanceCount(GetSoundManager().GetLoadedInstances()) +
                      InstanceCount(GetSoundManager().GetDisposedInstances()),
                  0)
            << "background " << background;
        EXPECT_EQ(log.Text(), "");
    }
}

// An offset past 4 GiB must not wrap onto the bank that lies at its low
// 32 bits: on the loading thread and on the main thread it is refused.
TEST_F(AudioClipKitTest, ARangeBeyondFourGigabytesIsRefusedNotReadElsewhere)
{
    Start();
    for (bool threaded : {true, false})
    {
        AudioClip* clip = ToneClip(0);
        clip->m_Resource.m_Offset = (uint64_t(1) << 32) + kBankOffset;
        LogCapture log;
        if (threaded)
            std::thread([clip] { clip->AwakeFromLoadThreaded(); }).join();
        clip->AwakeFromLoad(threaded ? kDidLoadFromDisk : kDefaultAwakeFromLoad);
        EXPECT_EQ(clip->GetLoadState(), 0) << "threaded " << threaded;
        // Counted before the channel is asked for, because that attempt may log the same error
        // again.
        EXPECT_EQ(log.Count("Error: Cannot create FMOD::Sound instance for resource " + m_Path), 1u) << log.Text();
        EXPECT_FALSE(clip->AllocateChannel(true, 0).IsValid());
    }
    EXPECT_EQ(InstanceCount(GetSoundManager().GetLoadedInstances()), 0);
}

namespace
{
// A clip stored in a file beside its bank and loaded the way the loader
// reads a file: its sound is made in the loading step and integrated when
// it wakes; a restart of the kit reads it again.
class AudioClipLoadTest : public ManagerContextTest
{
protected:
    // The clock is set before the audio manager wakes, so the output starts on test time. The
    // manager is also placed in the context before its awake step, and the file system is started
    // ahead of all of them.
    void SetUp() override
    {
        EnsureAudioTestClasses();
        FileSystem::Start();
        ManagerContextTest::SetUp();
        s_Now = 0.0;
        SetAudioHeadlessClock(&TestClock, nullptr);
        AudioManager* audio = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        audio->Reset();
        SetManagerPtrInContext(kAudioManager, audio);
        audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Folder = MakeTestFolder("audioclip-load");
        ASSERT_FALSE(m_Folder.empty());
    }
    // Undoes SetUp from the top down: clips go first, while the managers they belong to still
    // exist, then the managers, then the clock and finally the file system.
    void TearDown() override
    {
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<AudioClip>(), clips);
        // IDs are collected first and looked up again one by one, so a clip that has gone in the
        // meantime gives null and not a dangling pointer.
        std::vector<int> ids;
        for (Object* clip : clips)
            ids.push_back(clip->GetInstanceID());
        for (int id : ids)
            if (Object* clip = Object::IDToPointer(id))
                DestroySingleObject(clip);
        ManagerContextTest::TearDown();
        SetAudioHeadlessClock(nullptr, nullptr);
        FileSystem::Shutdown();
    }
    // Writes a bank of a short tone and a file holding one clip of it; the
    // clip as loaded from that file.
    AudioClip* StoreAndLoad(int loadType)
    {
        audiokit::BankSubSound tone;
        tone.frames = 4800;
        // All samples are zero: 4800 frames of two bytes each make 9600 bytes, and at 48000 frames
        // a second they last the 0.1 seconds given to the clip below.
        tone.data.assign(9600, 0);
        std::vector<uint8_t> bank;
        EXPECT_TRUE(audiokit::WriteSoundBank({tone}, bank));
        const std::string bankPath = m_Folder + "/stored.resource";
        // The temporary stream is closed at the end of this statement, so the bank is fully
        // written before the clip is loaded.
        std::ofstream(bankPath, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), bank.size());

        AudioClip* stored = NewClip();
        stored->Reset();
        stored->SetName("Stored");
        stored->m_Channels = 1;
        stored->m_Frequency = 48000;
        stored->m_Length = 0.1f;
        stored->m_LoadType = loadType;
        stored->m_Resource.m_Source = bankPath.c_str();
        stored->m_Resource.m_Size = bank.size();
        const core::string path((m_Folder + "/clips.assets").c_str());
        {
            // The writer was given the clip by reference, and this block ends its life before the
            // clip is destroyed.
            SerializedFileWriter writer(true);
            writer.AddObject(*stored, 1);
            EXPECT_TRUE(writer.WriteToFile(path));
        }
        // The original must be gone before the file is loaded, or the search below would find two
        // clips and return null.
        DestroySingleObject(stored);
        EXPECT_EQ(GetPersistentManager().LoadFileCompletely(path), 0);
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<AudioClip>(), clips);
        // Exactly one clip must exist, which makes it the loaded one. Any other count gives null,
        // and the tests stop on that.
        return clips.size() == 1 ? static_cast<AudioClip*>(clips[0]) : nullptr;
    }
    std::string m_Folder;
};
} // namespace

// A restart replaces the kit and with it every sound, while the clip object stays the same. The
// clip must therefore load again by itself, and a handle taken before the restart has to report
// that it is no longer valid.
TEST_F(AudioClipLoadTest, AStoredClipLoadsWithItsFileAndAgainAfterAKitRestart)
{
    LogCapture log;
    AudioClip* clip = StoreAndLoad(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsPersistent());
    EXPECT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateLoaded) << log.Text();
    const SoundHandle before = clip->GetSoundHandle();

    GetAudioManager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    ASSERT_NE(GetSoundManagerPtr(), nullptr);
    // The old sound went with the old kit; the reread clip made a new one.
    EXPECT_FALSE(before.IsValid());
    EXPECT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateLoaded);
    // One instance, not two: the sound of the old kit has left the list.
    EXPECT_EQ(GetSoundManager().GetLoadedInstances().size(), 1);
    EXPECT_TRUE(clip->AllocateChannel(true, 0).IsValid());
    EXPECT_EQ(log.Text(), "");
}

// Loading the file leaves a stream without a sound and without an instance, so an unplayed stream
// takes no place in the sound manager. The first request for a channel loads it.
TEST_F(AudioClipLoadTest, AStoredStreamWaitsForItsFirstPlay)
{
    AudioClip* clip = StoreAndLoad(2);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLoadState(), 0);
    EXPECT_EQ(GetSoundManager().GetLoadedInstances().size(), 0);
    EXPECT_TRUE(clip->AllocateChannel(true, 0).IsValid());
    EXPECT_EQ(clip->GetLoadState(), SoundHandleShared::kLoadStateLoaded);
}
