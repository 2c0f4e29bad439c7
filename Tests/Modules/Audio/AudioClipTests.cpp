#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
AudioClip* NewClip()
{
    EnsureAudioTestClasses();
    return static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    for (uint8_t b : bytes)
    {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

std::string PythonHex(const std::string& script)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

const char kBackgroundTrackerMessage[] =
    "At present background loading of tracked music files is not supported and will therefore block the system. "
    "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.";
} // namespace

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
    AudioClip* clip = NewClip();
    for (const Case& c : cases)
    {
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        LogCapture log;
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode) << c.channels << " channels, type " << c.loadType;
        EXPECT_EQ(log.Text().find(kBackgroundTrackerMessage) != std::string::npos, c.logsTrackerError);
        EXPECT_EQ(clip->CalculateFlags(), c.flags) << c.channels << " channels, type " << c.loadType;
    }
    DestroySingleObject(clip);
}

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
    EXPECT_EQ(ToLower("MiXeD.OGG_09@[`"), core::string("mixed.ogg_09@[`"));
    // Bytes of a UTF-8 capital are left as they are.
    EXPECT_EQ(ToLower("\xC3\x84Z"), core::string("\xC3\x84z"));
    EXPECT_EQ(ToLower(""), core::string(""));
}

namespace
{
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

TEST(AudioClipStoredForm, MatchesAnIndependentPacker)
{
    AudioClip* clip = NewClip();
    FillClip(*clip);
    const std::vector<uint8_t> bytes = WriteStreamed(*clip);
    EXPECT_EQ(Hex(bytes), PythonHex(kClipPacker));

    AudioClip* back = NewClip();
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
    SafeReadObjectAs(*back, tree, WriteStreamed(*clip));
    EXPECT_EQ(back->GetResource(), clip->GetResource());
    EXPECT_EQ(back->m_Length, 0.5f);
    EXPECT_EQ(back->m_BitsPerSample, 16);
    EXPECT_TRUE(back->m_Legacy3D);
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
    static const char* GetTypeString() { return "AudioClip"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(channels, "m_Channels");
        transfer.Align();
        transfer.Transfer(frequency, "m_Frequency");
        transfer.Transfer(length, "m_Length");
    }
    core::string name = "Old";
    int loadType = 2;
    int16_t channels = 6;
    int frequency = 22050;
    double length = 1.25;
};
} // namespace

TEST(AudioClipStoredForm, AnotherLayoutIsConvertedAndAbsentFieldsKeepTheirValues)
{
    InitializeStdConverters();
    ForeignClip stored;
    AudioClip* clip = NewClip();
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
