// A download still arriving, read by the audio kit through the clip's file
// callbacks over the download stream, as a clip over a download is made.
// The first byte picks the load type (sample, compressed sample, stream),
// the type given with the download (none, WAV, Ogg, the four tracker types
// or raw PCM) and the sample format (none, as a clip's download passes it,
// or 16-bit); the second how much has arrived when the sound is made (in
// 255ths), the third how many bytes more arrive with each mixed block (odd:
// raw PCM has two channels); the rest is the file. The sound is played to
// its end, fast, while the rest of the download arrives.
#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Core/Modules/IWWWStream.h"
#include "Tests/Fuzz/FuzzKitPlayback.h"
#include "Tests/Fuzz/FuzzSoundSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
class FuzzDownload : public IWWWStream
{
public:
    FuzzDownload(const uint8_t* data, size_t size, size_t received) : m_Data(data), m_Size(size), m_Received(received) {}

    void Retain() override { ++m_References; }
    void Release() override { --m_References; }
    bool IsDone() const override { return m_Received == m_Size; }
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
    size_t GetSize() const override { return m_Size; }
    const uint8_t* GetPartialData() const override
    {
        CheckLocked();
        return m_Data;
    }
    size_t GetPartialSize() const override
    {
        CheckLocked();
        return m_Received;
    }
    void Arrive(size_t count)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Received = std::min(m_Size, m_Received + count);
    }
    int References() const { return m_References; }

private:
    // The callbacks read the received bytes only under the stream's lock.
    void CheckLocked() const
    {
        if (!m_Locked)
            std::abort();
    }

    const uint8_t* m_Data;
    size_t m_Size;
    std::mutex m_Mutex;
    bool m_Locked = false;
    size_t m_Received;
    int m_References = 1;
};

FMOD::System* KitSystem()
{
    static FMOD::System* system = fuzzkitplayback::SilentSystem(8);
    return system;
}

// More of the download arrives with each mixed block.
void PlayToEnd(FMOD::System* system, FMOD::Sound* sound, FuzzDownload& download, size_t perBlock)
{
    fuzzkitplayback::PlayFastToEnd(system, sound, [&](int, FMOD::Channel*) { download.Arrive(perBlock); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const bool quiet = (QuietFuzzLog(), true);
    (void)quiet;
    FMOD::System* system = KitSystem();
    const FMOD_MODE loads[] = {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM};
    const int types[] = {0,
                         FMOD_SOUND_TYPE_WAV,
                         FMOD_SOUND_TYPE_OGGVORBIS,
                         FMOD_SOUND_TYPE_XM,
                         FMOD_SOUND_TYPE_MOD,
                         FMOD_SOUND_TYPE_IT,
                         FMOD_SOUND_TYPE_S3M,
                         FMOD_SOUND_TYPE_RAW};
    const FMOD_MODE load = loads[data[0] % 3];
    const int type = types[(data[0] / 3) % 8];
    const FMOD_SOUND_FORMAT format = (data[0] / 24) % 2 == 0 ? FMOD_SOUND_FORMAT_NONE : FMOD_SOUND_FORMAT_PCM16;
    const uint8_t* file = data + 3;
    const size_t fileSize = size - 3;
    FuzzDownload download(file, fileSize, fileSize * data[1] / 255);

    // As the audio manager asks for a sound over a download.
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.format = format;
    info.numchannels = 1 + data[2] % 2;
    info.defaultfrequency = 22050;
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = type;
    info.useropen = &AudioClip::WWWOpen;
    info.userclose = &AudioClip::WWWClose;
    info.userread = &AudioClip::WWWRead;
    info.userseek = &AudioClip::WWWSeek;
    FMOD_MODE mode = 0x2000000u | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF | load;
    if (type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    FMOD::Sound* sound = nullptr;
    const IWWWStream* name = &download;
    if (system->createSound(reinterpret_cast<const char*>(name), mode, &info, &sound) == FMOD_OK)
    {
        PlayToEnd(system, sound, download, data[2]);
        sound->release();
    }
    system->update();
    if (download.References() != 1)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::string payloads[] = {fuzzsoundseeds::Wav(), fuzzsoundseeds::Module()};
    std::vector<std::string> seeds;
    // Each file unstreamed and complete; streamed with half arrived and the
    // rest coming; as raw PCM with nothing yet and complete; as the wrong
    // type; streamed as its own type with most arrived.
    for (const std::string& p : payloads)
    {
        seeds.push_back(std::string("\x00\xff\x00", 3) + p);
        seeds.push_back(std::string("\x02\x80\x40", 3) + p);
        seeds.push_back(std::string("\x17\x00\x10", 3) + p);
        seeds.push_back(std::string("\x15\xff\x01", 3) + p);
        seeds.push_back(std::string("\x0a\xff\x00", 3) + p);
        seeds.push_back(std::string("\x05\xc0\x08", 3) + p);
        // Raw 16-bit PCM, complete and streamed with half arrived.
        seeds.push_back(std::string("\x2d\xff\x01", 3) + p);
        seeds.push_back(std::string("\x2f\x80\x21", 3) + p);
    }
    return SaveFuzzSeeds(folder, seeds);
}
