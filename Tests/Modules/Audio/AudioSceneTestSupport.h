#pragma once
// What the audio scene tests and benchmarks set up alike: a tone packed as the
// data builder packs clips, a clip read from it, and the audio manager in its
// slot over the no-sound output. Header only: the targets that use it already
// link the clip packer; the plain audio tests do not.

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tools/AudioClips/ClipAssets.h"

#include <fstream>
#include <string>
#include <vector>

// A 1 kHz tone at 48 kHz packed into a bank file: its path and what its
// stored clip says.
struct ToneBank
{
    std::string path;
    clipassets::PackedClip clip;
};

// Packs a tone of the given length into folder/tone.resource; false with the
// packer's error when packing fails.
inline bool PackToneBank(const std::string& folder, double seconds, ToneBank& bank, std::string& error)
{
    clipassets::ClipSource source;
    source.name = "Tone";
    source.folder = "engine";
    source.isTone = true;
    source.toneHz = 1000;
    source.toneSeconds = seconds;
    source.toneRate = 48000;
    source.format = 0;
    std::vector<uint8_t> resource;
    std::vector<clipassets::PackedClip> clips;
    const bool packed = clipassets::PackClips({source}, resource, clips, error);
    bank.path = folder + "/tone.resource";
    std::ofstream(bank.path, std::ios::binary).write(reinterpret_cast<const char*>(resource.data()), resource.size());
    bank.clip = clips.at(0);
    return packed;
}

// Points the clip at the bank's record as the loader fills a stored clip.
inline void FillClipFromToneBank(AudioClip& clip, const ToneBank& bank)
{
    clip.m_Resource.m_Source = bank.path.c_str();
    clip.m_Resource.m_Offset = bank.clip.offset;
    clip.m_Resource.m_Size = bank.clip.size;
    clip.m_Frequency = bank.clip.frequency;
    clip.m_Channels = bank.clip.channels;
    clip.m_BitsPerSample = bank.clip.bitsPerSample;
    clip.m_Length = bank.clip.length;
    clip.m_CompressionFormat = bank.clip.format;
    clip.m_LoadType = bank.clip.loadType;
}

// A new manager reset, put in its slot and awoken, which starts its kit
// system over the no-sound output on the clock set before.
inline void StartAudioManagerInSlot(AudioManager& manager)
{
    manager.Reset();
    SetManagerPtrInContext(kAudioManager, &manager);
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
}
