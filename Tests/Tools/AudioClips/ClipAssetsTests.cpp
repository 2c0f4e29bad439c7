/*
 * Checks the two steps that turn clip descriptions into sound data: ParseClipSource reads the
 * statements of a .clip text into a ClipSource, and PackClips lays a list of such clips out in one
 * resource buffer. The parsing tests cover a tone, a sound file and a table of refused texts. The
 * packing test fills its clips by hand, so it does not depend on the parser, and checks offsets
 * and sizes within the buffer.
 */
#include "Tools/AudioClips/ClipAssets.h"

#include <gtest/gtest.h>

#include <cstring>

using clipassets::ClipSource;

TEST(ClipSource, StatementsGiveTheClip)
{
    ClipSource tone;
    std::string error;
    ASSERT_TRUE(clipassets::ParseClipSource("Tone", "Tone.clip",
                                            "# comment\nfolder engine\ntone 1000 0.5 48000\nformat 0\nloadType 2\n",
                                            tone, error))
        << error;
    EXPECT_EQ(tone.name, "Tone");
    EXPECT_EQ(tone.folder, "engine");
    EXPECT_TRUE(tone.isTone);
    EXPECT_EQ(tone.toneHz, 1000.0);
    EXPECT_EQ(tone.toneSeconds, 0.5);
    EXPECT_EQ(tone.toneRate, 48000);
    EXPECT_EQ(tone.format, 0);
    EXPECT_EQ(tone.loadType, 2);

    // A fresh ClipSource, so nothing from the tone carries over. This text has no loadType
    // statement, which must read as 0, and its path is quoted because it holds a space.
    ClipSource file;
    ASSERT_TRUE(clipassets::ParseClipSource("Shutter", "Shutter.clip",
                                            "folder app\nsource \"/a b/c.oga\"\nformat 1\n", file, error))
        << error;
    EXPECT_EQ(file.sourcePath, "/a b/c.oga");
    EXPECT_FALSE(file.isTone);
    EXPECT_EQ(file.loadType, 0);
}

TEST(ClipSource, MalformedSourcesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Two kinds of refusal appear here. A statement that is wrong by itself, or repeats an earlier
    // one, is reported with its line. What only the whole text can show, such as a missing folder
    // or a format that doesn't suit the sound, is reported with the file name alone. The tone
    // limits are strict: 4000 Hz at a rate of 8000 is exactly half the rate and is refused, as are
    // 11 seconds, a nan duration and a fractional rate.
    const Case cases[] = {
        {"folder web\ntone 1 1 8000\nformat 0\n", "X.clip line 1: unknown, repeated or malformed statement \"folder\""},
        {"folder app\ntone 1000 0.5 500\nformat 0\n", "X.clip line 2: a tone is <hz below half the rate>"},
        {"folder app\ntone 4000 0.5 8000\nformat 0\n", "X.clip line 2: a tone is"},
        {"folder app\ntone 1000 11 48000\nformat 0\n", "X.clip line 2: a tone is"},
        {"folder app\ntone 1000 nan 48000\nformat 0\n", "X.clip line 2: a tone is"},
        {"folder app\ntone 1000 0.5 48000.5\nformat 0\n", "X.clip line 2: a tone is"},
        {"folder app\ntone 1000 0.5\nformat 0\n", "X.clip line 2: unknown, repeated or malformed statement \"tone\""},
        {"folder app\nsource a\ntone 1 1 8000\nformat 0\n", "X.clip line 3: unknown, repeated"},
        {"folder app\nsource a\nformat 2\n", "X.clip line 3: unknown, repeated or malformed statement \"format\""},
        {"folder app\nsource a\nformat 1\nloadType 3\n", "X.clip line 4: unknown, repeated"},
        {"folder app\nsource a\nformat 1\nvolume 1\n", "X.clip line 4: unknown, repeated or malformed statement \"volume\""},
        // A second statement of a kind would override the first unseen.
        {"folder app\nfolder engine\nsource a\nformat 1\n", "X.clip line 2: unknown, repeated or malformed statement \"folder\""},
        {"folder app\nsource a\nformat 1\nformat 1\n", "X.clip line 4: unknown, repeated or malformed statement \"format\""},
        {"folder app\nsource a\nformat 1\nloadType 2\nloadType 0\n", "X.clip line 5: unknown, repeated or malformed statement \"loadType\""},
        {"folder app\nsource a\nsource b\nformat 1\n", "X.clip line 3: unknown, repeated or malformed statement \"source\""},
        {"folder app\nformat 1\n", "X.clip: a clip needs a folder, a format and one source or tone"},
        {"source a\nformat 1\n", "X.clip: a clip needs a folder"},
        {"folder app\nsource a\n", "X.clip: a clip needs a folder"},
        {"folder app\nsource a\nformat 0\n", "X.clip: a tone is stored as PCM (format 0), a sound file as Vorbis (format 1)"},
        {"folder app\ntone 1 1 8000\nformat 1\n", "X.clip: a tone is stored as PCM"},
        {"folder app\nsource \"a\n", "X.clip line 2:"},
    };
    for (const Case& c : cases)
    {
        ClipSource clip;
        // A marker value: a refused text must leave the caller's clip as it was, so the parser may
        // not write into it before the whole text has passed.
        clip.name = "untouched";
        std::string error;
        EXPECT_FALSE(clipassets::ParseClipSource("X", "X.clip", c.text, clip, error)) << c.text;
        // Compares only as many characters as the case gives, so a case may hold just the start of
        // a message. The open quote in the last case is checked only up to its line number.
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << c.text << " gave " << error;
        EXPECT_EQ(clip.name, "untouched");
    }
}

TEST(ClipPacking, EachClipIsAnAlignedBankOfItsSound)
{
    ClipSource tone;
    tone.name = "A";
    tone.folder = "engine";
    tone.isTone = true;
    tone.toneHz = 440;
    tone.toneSeconds = 0.01;
    tone.toneRate = 44100;
    tone.format = 0;
    // The second clip differs in rate and load type, so values taken from the wrong clip would
    // show up in the checks below.
    ClipSource second = tone;
    second.name = "B";
    second.toneRate = 8000;
    second.loadType = 1;
    std::vector<uint8_t> resource;
    std::vector<clipassets::PackedClip> clips;
    std::string error;
    ASSERT_TRUE(clipassets::PackClips({tone, second}, resource, clips, error)) << error;
    ASSERT_EQ(clips.size(), 2u);
    // 441 frames: a 32-byte header, one 40-byte entry, 882 bytes of samples.
    EXPECT_EQ(clips[0].offset, 0u);
    // 44100 Hz for 0.01 s is 441 frames, and one channel of two-byte samples makes 882 bytes, 954
    // in all with the header and the entry.
    EXPECT_EQ(clips[0].size, 32u + 40u + 882u);
    // Rounds up to the next multiple of 16: 954 + 15 = 969, 969 / 16 = 60 in whole numbers, and 60
    // * 16 = 960. The six bytes between the clips are padding.
    EXPECT_EQ(clips[1].offset, (clips[0].size + 15) / 16 * 16);
    // Padding goes between clips only; the buffer ends with the last clip's final byte.
    EXPECT_EQ(clips[1].offset + clips[1].size, resource.size());
    EXPECT_EQ(std::memcmp(resource.data() + clips[1].offset, "VSBK", 4), 0);
    EXPECT_EQ(clips[1].frequency, 8000);
    EXPECT_EQ(clips[1].channels, 1);
    EXPECT_EQ(clips[1].loadType, 1);
    EXPECT_FLOAT_EQ(clips[1].length, 0.01f);

    ClipSource missing;
    missing.name = "C";
    missing.sourcePath = "/nonexistent/c.oga";
    missing.format = 1;
    // The message names the clip first and then its path, which tells the user which of several
    // clips failed.
    EXPECT_FALSE(clipassets::PackClips({missing}, resource, clips, error));
    EXPECT_EQ(error, "C: /nonexistent/c.oga is missing or not Ogg Vorbis");
}
