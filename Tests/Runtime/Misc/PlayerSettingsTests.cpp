/*
 * Checks the player settings object from three sides: the exact bytes it streams out, what the
 * streamed and the tolerant reader put back into it, and what it passes on to the stack trace
 * modes, the active colour space and the cursor manager. Expected bytes come from a hand-built
 * record or from Python writers run as child processes, while a small struct with older keys plays
 * the part of a record from an earlier version. Tests work on a reset object, or on one that is
 * only constructed where the state before Reset matters, and destroy it themselves. The cursor
 * manager, the graphics device pointer, the stack trace modes and the manager context belong to
 * the whole process, which is why some tests end with clean-up of their own.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RecordingGfxDevice.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Input/Cursors.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// As the loader makes it: constructed only.
PlayerSettings* ConstructPlayerSettings()
{
    // Runs on each construction, so a plain TEST can make settings without any set-up of its own.
    EnsurePlayerObjectClasses();
    // The cast is unchecked and holds because the type asked for is PlayerSettings itself. The
    // caller owns the object and ends it with DestroySingleObject.
    return static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemManager, kCreateObjectDefault));
}

// As code makes it: constructed and reset.
PlayerSettings* NewPlayerSettings()
{
    PlayerSettings* settings = ConstructPlayerSettings();
    // The constructor leaves most fields without their defaults: defaultScreenOrientation, for
    // one, is 0 before this call and 4 after it.
    settings->Reset();
    return settings;
}

// Little-endian stored bytes, built by hand from the record's table.
struct ByteBuilder
{
    // Align works from the size of this vector, so a builder has to start at the first byte of a
    // record.
    std::vector<uint8_t> bytes;
    void Bool(bool v) { bytes.push_back(v ? 1 : 0); }
    void Int(int32_t v)
    {
        // Lowest byte first: 1024 becomes 00 04 00 00. The value goes through uint32_t so that a
        // negative one shifts as plain bits, and -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void Float(float v)
    {
        int32_t bits;
        // Copies the bit pattern instead of converting the number, so 1.0f goes out as 00 00 80
        // 3F.
        std::memcpy(&bits, &v, 4);
        Int(bits);
    }
    void Align()
    {
        // Pads with zeros to the next multiple of four and adds nothing if the size is one
        // already. A GUID and two flags make 18 bytes, which grow to 20.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const std::string& s)
    {
        // A byte count, the characters without a terminator, then padding: "1.0" becomes 03 00 00
        // 00 31 2E 30 00.
        Int(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        Align();
    }
    // A null reference as stored outside a file: instance ID 0 and path 0.
    void NullReference()
    {
        // Three words, so twelve bytes in all, and a reference leaves the alignment of what
        // follows as it was.
        Int(0);
        Int(0);
        Int(0);
    }
    // Packs one byte per flag and does not pad. The caller adds Align where the record has it,
    // since not each run of flags is followed by one.
    void Bools(std::initializer_list<int> values)
    {
        for (int v : values)
            Bool(v != 0);
    }
    void Ints(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            Int(v);
    }
};

// The stored record of a reset object, field by field.
std::vector<uint8_t> DefaultRecordBytes()
{
    // The order of the calls below is the layout itself. A field added to the class needs its line
    // at the same place here, and a forgotten Align shifts all the bytes after it.
    ByteBuilder b;
    b.Ints({0, 0, 0, 0});                // productGUID
    b.Bools({0, 0});                     // AndroidProfiler, AndroidFilterTouchesWhenObscured
    b.Align();
    b.Ints({4, 2});                      // defaultScreenOrientation, targetDevice
    b.Bool(false);                       // useOnDemandResources
    b.Align();
    b.Int(60);                           // accelerometerFrequency
    b.String("");                        // companyName
    b.String("");                        // productName
    b.NullReference();                   // defaultCursor
    b.Float(0.0f);                       // cursorHotspot
    b.Float(0.0f);
    // The comparison is byte for byte, so these quotients must have the same float bits as the
    // colour that Reset stores. A rounded decimal could differ in the last bit.
    for (float c : {35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f})
        b.Float(c);                      // m_SplashScreenBackgroundColor
    b.Bool(true);                        // m_ShowVorlaSplashScreen
    // This byte and the float below take up room in the stream although the type tree has no names
    // for them.
    b.Bool(false);                       // reserved
    b.Align();
    b.Float(0.0f);                       // reserved
    b.Ints({1, 1, 0});                   // animation, logo style, draw mode
    // Twelve floats: two zooms and two aspects of 1, then two rectangles of 0, 0, 1, 1.
    for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f})
        b.Float(f);                      // zooms, aspects, the two rectangles
    // An array is stored as its element count followed by the elements, so an empty one is a
    // single zero word. preloadedAssets further down has the same form.
    b.Int(0);                            // m_SplashScreenLogos
    b.NullReference();                   // landscape, portrait and VR images
    b.NullReference();
    b.NullReference();
    b.NullReference();                   // m_HolographicTrackingLossScreen
    b.Ints({1024, 768, 960, 600, 0, 0}); // screen sizes, stereo path, colour space
    // The first of the three padding bytes behind this flag is the place where the streamed reader
    // looks for the baked flag. It is zero here, so this record reads back with that flag off.
    b.Bool(true);                        // m_MTRendering; no baked flag written
    b.Align();
    // The 6 is the element count; the six modes of 1 follow it.
    b.Ints({6, 1, 1, 1, 1, 1, 1});       // m_StackTraceTypes
    b.Ints({-1, -1, -1, 0, 1});          // activity indicators, background behaviour, resolution dialog
    // Nine flags end one byte into a word, so the Align after them adds three zeros.
    b.Bools({1, 1, 1, 1, 1, 1, 1, 0, 0});
    b.Align();
    b.Int(0);                            // androidBlitType
    // Eight flags fill two words, and the Align after them adds nothing. With a ninth flag it
    // would add three bytes.
    b.Bools({1, 1, 1, 0, 0, 0, 0, 0});
    b.Align();
    b.Int(0);                            // deferSystemGesturesMode
    b.Bools({0, 1, 1, 0, 0, 0, 0});
    b.Align();
    // Twenty-five characters, so String adds three bytes of padding and the flags after it start
    // on a word.
    b.String("public.app-category.games");
    b.Bools({0, 0, 0, 0, 0, 0, 0, 1, 1});
    b.Align();
    b.Ints({0, 2, 1, 0});                // graphicsJobMode, macFullscreenMode, d3d11, xboxSpeechDB
    // Each of the three flags is aligned on its own and so takes a full word: twelve bytes, where
    // a packed run would need only four.
    for (int i = 0; i < 3; ++i)
    {
        b.Bool(false);                   // head orientation, guest, PIX sampling
        b.Align();
    }
    // Four flags fill a word exactly, so the integers after them are in place without an Align.
    b.Bools({0, 0, 1, 0});               // metalFramebufferOnly, the 3DS keys
    b.Ints({0, 0, 3, 0, 1});             // xbox one resolutions and logging
    b.Bool(false);                       // xboxOneDisableEsram
    b.Align();
    b.Ints({0, 0, 0});                   // present threshold, vertex buffer memory, psp2PowerMode
    b.Bool(true);                        // psp2AcquireBGM
    b.Align();
    b.Ints({0, 1});                      // wiiUTVResolution, wiiUGamePadMSAA
    b.Bools({0, 0, 0, 0, 0, 1});
    b.Align();
    b.Int(0);                            // wiiUControllerCount
    b.Bools({1, 1, 1, 1, 1});            // aspect ratios
    b.Align();
    b.String("1.0");                     // bundleVersion
    b.Int(0);                            // preloadedAssets
    b.Int(0);                            // metroInputSource
    b.Bool(false);                       // wsaTransparentSwapchain
    b.Align();
    b.Bools({1, 0, 0});                  // holographic pause, kinect reservation, 7th core
    b.Align();
    // The device records of vrSettings start here. The type tree lists a "none" device ahead of
    // cardboard, but it takes no bytes.
    b.Int(0);                            // cardboard
    b.Bool(false);
    b.Align();
    b.Int(0);                            // daydream
    b.Bools({0, 0, 0});
    b.Align();
    b.Ints({0, 1});
    b.Int(1);                            // hololens
    b.Bool(false);
    b.Align();
    b.Bools({0, 0});                     // oculus
    b.Align();
    b.Bool(false);                       // protectGraphicsMemory
    b.Align();
    b.Bool(false);                       // useHDRDisplay
    b.Align();
    // One element, the gamut 0.
    b.Ints({1, 0});                      // m_ColorGamuts
    b.Ints({0, 0, 1});                   // pixel density, scaling mode, android aspect ratio
    b.Float(2.1f);
    b.String("");                        // cloudProjectId, projectName, organizationId
    b.String("");
    b.String("");
    // The record ends three bytes into a word. A closing Align would add a byte that the class
    // does not write, and the comparison would fail.
    b.Bools({0, 0, 0});                  // last three flags; nothing follows
    return b.bytes;
}

TEST(PlayerSettings, ResetRecordHasTheStoredLayoutByteForByte)
{
    PlayerSettings* settings = NewPlayerSettings();
    // NewPlayerSettings has already reset the object, so this is the second time. A Reset that
    // appended to the arrays instead of refilling them would now give twelve stack trace modes and
    // break the comparison.
    settings->Reset();
    const std::vector<uint8_t> expected = DefaultRecordBytes();
    EXPECT_EQ(WriteValue(*settings), expected);
    // Byte-swapped form: same length.
    EXPECT_EQ(WriteValue<true>(*settings).size(), expected.size());
    DestroySingleObject(settings);
}

// Resets an object whose fields were changed by hand. Company name and GUID must survive, while
// the version, the modes, the aspect ratios and the logos must go back to their defaults.
TEST(PlayerSettings, DefaultsAfterConstructionAndReset)
{
    PlayerSettings* settings = NewPlayerSettings();
    settings->companyName = "Kept";
    settings->bundleVersion = "9";
    settings->productGUID = VorlaGUID(1, 2, 3, 4);
    // With the list empty, Reset has to restore its length too, not just overwrite the six entries
    // it finds.
    settings->m_StackTraceTypes.clear();
    settings->m_SupportedAspectRatios.SetAll(false);
    settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(SplashScreenLogo());
    settings->Reset();

    EXPECT_EQ(settings->companyName, core::string("Kept"));
    EXPECT_EQ(settings->productGUID, VorlaGUID(1, 2, 3, 4));
    EXPECT_EQ(settings->bundleVersion, core::string("1.0"));
    EXPECT_EQ(settings->macAppStoreCategory, core::string("public.app-category.games"));
    ASSERT_EQ(settings->m_StackTraceTypes.size(), 6u);
    for (int32_t mode : settings->m_StackTraceTypes)
        EXPECT_EQ(mode, 1);
    ASSERT_EQ(settings->m_ColorGamuts.size(), 1u);
    EXPECT_EQ(settings->m_ColorGamuts[0], 0);
    for (bool flag : settings->m_SupportedAspectRatios.flags)
        EXPECT_TRUE(flag);
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
    EXPECT_EQ(settings->accelerometerFrequency, 60);
    EXPECT_EQ(settings->iosShowActivityIndicatorOnLoading, -1);
    EXPECT_FLOAT_EQ(settings->androidMaxAspectRatio, 2.1f);
    EXPECT_EQ(settings->vrSettings.daydream.maximumSupportedHeadTracking, 1);
    EXPECT_EQ(settings->vrSettings.hololens.depthFormat, 1);

    const PlayerSettingsSplashScreen& splash = settings->GetSplashScreenSettings();
    // The splash record points back to the settings that hold it, and Reset must not lose that
    // link.
    EXPECT_EQ(splash.GetOwner(), settings);
    EXPECT_TRUE(splash.GetShowVorlaSplashScreen());
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor, ColorRGBAf(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f));
    EXPECT_EQ(splash.GetSplashScreenBackgroundPortraitUvs(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(splash.m_SplashScreenLogos.empty());
    // An array that was merely emptied could hold on to its memory. A capacity of zero shows that
    // the storage of the logo added above was given back.
    EXPECT_EQ(splash.m_SplashScreenLogos.capacity(), 0u);
    DestroySingleObject(settings);
}
// Out-of-range numbers are moved to the nearest limit, and the list of stack trace modes is
// brought to exactly six entries.
TEST(PlayerSettings, CheckConsistencyBringsValuesIntoRange)
{
    struct Case
    {
        int colorSpace, expectedColorSpace;
        int density, expectedDensity;
        // Unsigned, so there is only an upper limit to apply, and 0 has to pass unchanged.
        uint32_t threshold, expectedThreshold;
    };
    // The first two rows leave the ranges: colour space 7 becomes 1 and -3 becomes 0, density 0
    // rises to 30 and 5000 falls to 1000, threshold 500 falls to 100. The last two rows lie inside
    // or on a limit and must not change.
    const Case cases[] = {
        {7, 1, 0, 30, 500, 100}, {-3, 0, 5000, 1000, 100, 100}, {1, 1, 400, 400, 7, 7}, {0, 0, 30, 30, 0, 0},
    };
    PlayerSettings* settings = NewPlayerSettings();
    for (const Case& c : cases)
    {
        settings->m_ActiveColorSpace = c.colorSpace;
        settings->targetPixelDensity = c.density;
        settings->xboxOnePresentImmediateThreshold = c.threshold;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_ActiveColorSpace, c.expectedColorSpace);
        // The getter has to agree with the corrected member, not with the value assigned before
        // the check.
        EXPECT_EQ(settings->GetColorSpace(), c.expectedColorSpace);
        EXPECT_EQ(settings->targetPixelDensity, c.expectedDensity);
        EXPECT_EQ(settings->xboxOnePresentImmediateThreshold, c.expectedThreshold);
    }

    settings->m_StackTraceTypes.clear();
    // Four entries are two short of six. The check must keep them in order and fill the end with
    // the default mode 1.
    for (int32_t mode : {2, 0, 2, 0})
        settings->m_StackTraceTypes.push_back(mode);
    settings->CheckConsistency();
    EXPECT_EQ(std::vector<int32_t>(settings->m_StackTraceTypes.begin(), settings->m_StackTraceTypes.end()),
              (std::vector<int32_t>{2, 0, 2, 0, 1, 1}));
    for (int32_t mode : {0, 0})
        settings->m_StackTraceTypes.push_back(mode);
    // The list now has eight entries, of which the last two must be dropped. Index 5 is the last
    // one kept, and the 2 placed there shows that kept entries are not set back to 1.
    settings->m_StackTraceTypes[5] = 2;
    settings->CheckConsistency();
    EXPECT_EQ(std::vector<int32_t>(settings->m_StackTraceTypes.begin(), settings->m_StackTraceTypes.end()),
              (std::vector<int32_t>{2, 0, 2, 0, 1, 2}));
    DestroySingleObject(settings);
}

TEST(PlayerSettings, AutoRotationByOrientation)
{
    PlayerSettings* settings = NewPlayerSettings();
    // With these two flags off, the indices 0 and 2 must answer no, while 1 and 3 keep the yes of
    // their defaults.
    settings->allowedAutorotateToPortrait = false;
    settings->allowedAutorotateToLandscapeRight = false;
    EXPECT_FALSE(settings->GetAutoRotationAllowed(0));
    EXPECT_TRUE(settings->GetAutoRotationAllowed(1));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(2));
    EXPECT_TRUE(settings->GetAutoRotationAllowed(3));
    // Made just ahead of the two bad queries, whose messages it has to count.
    LogCapture log;
    // 4 is the default of defaultScreenOrientation, yet as an index here it is one past the end.
    // Values outside 0 to 3 answer false and are logged.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
    EXPECT_EQ(log.Count("orientation out of range"), 2u);
    DestroySingleObject(settings);
}

// Values unlike the defaults in every kind of field.
void FillWithOddValues(PlayerSettings& settings)
{
    settings.productGUID = VorlaGUID(0x11, 0x22, 0x33, 0x44);
    settings.AndroidFilterTouchesWhenObscured = true;
    settings.defaultScreenOrientation = 1;
    settings.companyName = "Company";
    settings.productName = "Product";
    settings.cursorHotspot = Vector2f(3.5f, -2.0f);
    settings.m_ActiveColorSpace = 1;
    settings.m_MTRendering = false;
    // Unlike its default, so that a writer which did let this flag into the stream would be
    // noticed.
    settings.mobileMTRenderingBaked = true;
    // Writes to the indices 0 and 5, so the object must have been reset before; after construction
    // alone the list is empty.
    settings.m_StackTraceTypes[0] = 2;
    settings.m_StackTraceTypes[5] = 0;
    settings.iosAppInBackgroundBehavior = 2;
    settings.allowedAutorotateToLandscapeLeft = false;
    settings.disableDepthAndStencilBuffers = true;
    settings.muteOtherAudioSources = true;
    settings.forceIOSSpeakersWhenRecording = true;
    settings.deferSystemGesturesMode = 15;
    settings.macFullscreenMode = 3;
    // Four different bytes with the top bit set, so a wrong byte order shows up in the value read
    // back.
    settings.xboxSpeechDB = 0xdeadbeef;
    settings.metalFramebufferOnly = true;
    settings.n3dsEnableVSync = true;
    settings.xboxOneLoggingLevel = 4;
    settings.m_SupportedAspectRatios.flags[AspectRatios::kOthers] = false;
    settings.m_SupportedAspectRatios.flags[AspectRatios::k16by9] = false;
    settings.bundleVersion = "2.3.4";
    settings.vrSettings.daydream.useProtectedVideoMemory = true;
    settings.vrSettings.daydream.minimumSupportedHeadTracking = 7;
    settings.vrSettings.oculus.dashSupport = true;
    // Added behind the default gamut, which makes the stored list 0, 3 with a count of 2.
    settings.m_ColorGamuts.push_back(3);
    settings.targetPixelDensity = 326;
    settings.resolutionScalingMode = 1;
    settings.androidMaxAspectRatio = 2.5f;
    settings.cloudProjectId = "cloud-id";
    settings.disableOldInputManagerSupport = true;
    PlayerSettingsSplashScreen& splash = settings.GetSplashScreenSettings();
    splash.m_ShowVorlaSplashScreen = false;
    // The type tree does not name the reserved pair, but the streamed form does carry it, and the
    // round trip checks that 0.25 comes back.
    splash.m_ReservedFlag = true;
    splash.m_ReservedValue = 0.25f;
    splash.m_SplashScreenAnimation = 2;
    splash.m_SplashScreenLogoAnimationZoom = 0.5f;
    splash.m_SplashScreenBackgroundPortraitUvs = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
    // Appends, so the count of 3 that several tests expect holds only if the object had no logos
    // before.
    for (float duration : {1.0f, 2.0f, 3.0f})
    {
        SplashScreenLogo logo;
        logo.duration = duration;
        splash.m_SplashScreenLogos.push_back(logo);
    }
}

TEST(PlayerSettings, StreamedRoundTripKeepsEveryFieldAndReadsTheBakedFlagFromPadding)
{
    // Runs once in each byte order. Writer and reader must be given the same one, or the reader
    // would take lengths and numbers with their bytes reversed.
    for (bool swapped : {false, true})
    {
        PlayerSettings* written = NewPlayerSettings();
        FillWithOddValues(*written);
        const std::vector<uint8_t> bytes = swapped ? WriteValue<true>(*written) : WriteValue(*written);
        // The baked flag is not written at all.
        written->mobileMTRenderingBaked = false;
        // The first stream was made with the baked flag on. Equal bytes with it off show that the
        // flag leaves no trace.
        EXPECT_EQ(swapped ? WriteValue<true>(*written) : WriteValue(*written), bytes);

        PlayerSettings* read = NewPlayerSettings();
        const size_t consumed = swapped ? ReadValue<true>(*read, bytes) : ReadValue(*read, bytes);
        // Catches a reader that stops early or runs too far even if the fields checked below
        // happen to be right.
        EXPECT_EQ(consumed, bytes.size());
        // The reader takes this flag from the padding behind m_MTRendering. The writer leaves zero
        // there, so the true set before writing does not come back.
        EXPECT_FALSE(read->mobileMTRenderingBaked);
        EXPECT_FALSE(read->GetMTRenderingRuntime());
        EXPECT_FALSE(read->m_MTRendering);
        EXPECT_EQ(read->productGUID, written->productGUID);
        EXPECT_EQ(read->cursorHotspot, Vector2f(3.5f, -2.0f));
        EXPECT_EQ(read->xboxSpeechDB, 0xdeadbeefu);
        EXPECT_FALSE(read->m_SupportedAspectRatios.flags[AspectRatios::kOthers]);
        // Its neighbours in the odd values are off, so this flag still being on shows that the
        // five were not shifted or merged.
        EXPECT_TRUE(read->m_SupportedAspectRatios.flags[AspectRatios::k16by10]);
        EXPECT_EQ(read->vrSettings.daydream.minimumSupportedHeadTracking, 7);
        EXPECT_EQ(read->GetSplashScreenSettings().m_SplashScreenLogos.size(), 3u);
        EXPECT_EQ(read->GetSplashScreenSettings().m_SplashScreenLogos[2].duration, 3.0f);
        EXPECT_EQ(read->GetSplashScreenSettings().m_ReservedValue, 0.25f);
        EXPECT_EQ(read->cloudProjectId, core::string("cloud-id"));
        // Everything else: written back, the object gives the same bytes.
        EXPECT_EQ(swapped ? WriteValue<true>(*read) : WriteValue(*read), bytes);
        DestroySingleObject(read);
        DestroySingleObject(written);
    }
}

// Sets the baked flag inside a stored record and reads it back. The place is found by comparing
// two records rather than by a fixed offset, so it moves along with any change to the fields
// before it.
TEST(PlayerSettings, StoredBakedFlagIsReadWhenPresent)
{
    std::vector<uint8_t> bytes = DefaultRecordBytes();
    // The byte after m_MTRendering: find the colour space (0) then the flag (1).
    PlayerSettings* probe = NewPlayerSettings();
    // The only difference from the default record, which makes it a marker for the position.
    probe->m_MTRendering = false;
    const std::vector<uint8_t> withoutFlag = WriteValue(*probe);
    size_t at = 0;
    // Both records have the same length and agree up to m_MTRendering, which is 1 in one and 0 in
    // the other, so the loop stops on that byte.
    while (at < bytes.size() && bytes[at] == withoutFlag[at])
        ++at;
    // Needed before the write below: if the records did not differ, at would equal the size and
    // the store would land outside the vector.
    ASSERT_LT(at, bytes.size());
    // Replaces a padding byte, so the record keeps its length and the fields behind it stay where
    // they were.
    bytes[at + 1] = 1;
    PlayerSettings* read = NewPlayerSettings();
    EXPECT_EQ(ReadValue(*read, bytes), bytes.size());
    EXPECT_TRUE(read->m_MTRendering);
    EXPECT_TRUE(read->GetMTRenderingRuntime());
    DestroySingleObject(read);
    DestroySingleObject(probe);
}

TEST(PlayerSettings, MacFullscreenModeZeroBecomesOneInEveryTransfer)
{
    // Returns each ID as it came. The remap below thus changes no reference and is run only for
    // its effect on macFullscreenMode.
    struct NullFunctor : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } functor;
    // Only 0 is replaced. 1, 2 and 5 must come back as they were stored.
    for (int stored : {0, 1, 2, 5})
    {
        PlayerSettings* settings = NewPlayerSettings();
        settings->macFullscreenMode = stored;
        const std::vector<uint8_t> bytes = WriteValue(*settings);
        PlayerSettings* read = NewPlayerSettings();
        ReadValue(*read, bytes);
        EXPECT_EQ(read->macFullscreenMode, stored == 0 ? 1 : stored);

        // Set to 0 again before each of the two transfers that follow. Neither reads a stored
        // record, yet both must turn the 0 into 1.
        read->macFullscreenMode = 0;
        RemapPPtrTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&functor);
        read->Transfer(remap);
        EXPECT_EQ(read->macFullscreenMode, 1);

        read->macFullscreenMode = 0;
        TypeTree tree;
        // Building a tree walks the live object, so even this call changes the field.
        GenerateTree(*read, tree);
        EXPECT_EQ(read->macFullscreenMode, 1);
        DestroySingleObject(read);
        DestroySingleObject(settings);
    }
}

// Names of the direct children in stored order. It does not descend, and a node without children
// gives an empty list.
std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST(PlayerSettings, TypeTreeLeavesOutTheBakedFlagAndTheReservedSlots)
{
    PlayerSettings* settings = NewPlayerSettings();
    TypeTree tree;
    GenerateTree(*settings, tree);
    EXPECT_STREQ(tree.Root().Type(), "PlayerSettings");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 14);
    const std::vector<std::string> names = ChildNames(tree.Root());
    // A nested record counts once, so vrSettings adds one name and not those of its five devices.
    // A field added to the class changes this number.
    EXPECT_EQ(names.size(), 128u);
    // Gives the name that follows the one asked for. If that one is missing or is the last, the
    // result is empty, so the check fails instead of reading past the end.
    auto after = [&](const char* name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it != names.end() && it + 1 != names.end() ? *(it + 1) : std::string();
    };
    // Looking at neighbours shows a gap: nothing stands between these two names, although the
    // stream has room there for the baked flag.
    EXPECT_EQ(after("m_MTRendering"), "m_StackTraceTypes");
    EXPECT_EQ(after("m_ShowVorlaSplashScreen"), "m_SplashScreenAnimation");
    EXPECT_EQ(after("cursorHotspot"), "m_SplashScreenBackgroundColor");
    EXPECT_EQ(after("m_VirtualRealitySplashScreen"), "m_HolographicTrackingLossScreen");
    EXPECT_EQ(std::count(names.begin(), names.end(), "reserved"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "mobileMTRenderingBaked"), 0);
    EXPECT_EQ(names.back(), "disableOldInputManagerSupport");

    EXPECT_TRUE(FindNode(tree, "cursorHotspot").GetNode().m_MetaFlag & kValueTypeField);
    EXPECT_STREQ(FindNode(tree, "cursorHotspot").Type(), "Vector2f");
    EXPECT_TRUE(FindNode(tree, "m_MTRendering").GetNode().m_MetaFlag & kAlignAfterField);
    // In a run of flags only the last carries the align mark. This matches DefaultRecordBytes,
    // where the two Android flags are followed by one Align.
    EXPECT_FALSE(FindNode(tree, "AndroidProfiler").GetNode().m_MetaFlag & kAlignAfterField);
    EXPECT_TRUE(FindNode(tree, "AndroidFilterTouchesWhenObscured").GetNode().m_MetaFlag & kAlignAfterField);
    EXPECT_STREQ(FindNode(tree, "productGUID").Type(), "GUID");
    EXPECT_STREQ(FindNode(tree, "defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(FindNode(tree, "m_SplashScreenBackgroundColor").Type(), "ColorRGBA");
    EXPECT_STREQ(FindNode(tree, "m_SplashScreenBackgroundLandscapeUvs").Type(), "Rectf");
    // The path goes down by name, and Array/data is the element of an array. The tree describes it
    // although the logo list of a reset object is empty.
    EXPECT_STREQ(FindNode(tree, "m_SplashScreenLogos/Array/data").Type(), "SplashScreenLogo");
    EXPECT_STREQ(FindNode(tree, "m_SplashScreenLogos/Array/data/logo").Type(), "PPtr<Sprite>");
    EXPECT_STREQ(FindNode(tree, "preloadedAssets/Array/data").Type(), "PPtr<Object>");
    EXPECT_STREQ(FindNode(tree, "xboxSpeechDB").Type(), "unsigned int");
    // The tolerant reader finds members by these names, so they are part of the stored format,
    // colons included.
    EXPECT_EQ(ChildNames(FindNode(tree, "m_SupportedAspectRatios")),
              (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
    EXPECT_EQ(ChildNames(FindNode(tree, "vrSettings")),
              (std::vector<std::string>{"none", "cardboard", "daydream", "hololens", "oculus"}));
    EXPECT_STREQ(FindNode(tree, "vrSettings/none").Type(), "DeviceNone");
    // cardboard and daydream share one type name although their records differ: cardboard stores
    // one flag, daydream three flags and two more integers.
    EXPECT_STREQ(FindNode(tree, "vrSettings/cardboard").Type(), "Google");
    EXPECT_STREQ(FindNode(tree, "vrSettings/daydream").Type(), "Google");
    EXPECT_STREQ(FindNode(tree, "vrSettings/hololens").Type(), "HoloLens");
    EXPECT_TRUE(FindNode(tree, "vrSettings/oculus").GetNode().m_MetaFlag & kAlignAfterField);
    DestroySingleObject(settings);
}

std::vector<uint8_t> BytesOf(const std::string& path)
{
    // FileBytes returns characters, which may be signed. Turning one into uint8_t keeps its bits,
    // so a stored FF stays 255.
    const std::string bytes = FileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Records of an independent writer with a value of its own in every field: the
// tolerant reader puts each into its member by name, so writing them back must
// give the stored bytes, field by field in the stored order. Over the seven
// variants any two bools differ, so a swap of two bool fields shows too.
TEST(PlayerSettings, RecordOfAnIndependentWriterComesBackInItsStoredOrder)
{
    const std::string folder = MakeTestFolder("player-settings-record");
    ASSERT_FALSE(folder.empty());
    // The 7 at the end is the number of variants to write and has to match the loop below.
    const std::string command =
        "python3 '" VORLA_SOURCE_DIR "/Tests/Runtime/Misc/write_player_settings_record.py' '" + folder + "' 7";
    // Stops here if the script fails or cannot be run, before missing files turn into confusing
    // mismatches.
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::vector<uint8_t> treeBytes = BytesOf(folder + "/tree.bin");
    TypeTree tree;
    const uint8_t* cursor = treeBytes.data();
    // The tree comes from the writer's file and not from GenerateTree, so the tolerant reader
    // follows names and types that the class did not supply itself.
    ASSERT_TRUE(tree.BlobRead(cursor, treeBytes.data() + treeBytes.size(), 17, false));

    for (int variant = 0; variant < 7; ++variant)
    {
        const std::vector<uint8_t> stored = BytesOf(folder + "/stored." + std::to_string(variant) + ".bin");
        // Kept apart from the stored bytes because reading and writing are not exact opposites:
        // the class reads a baked flag that it does not write.
        const std::vector<uint8_t> written = BytesOf(folder + "/written." + std::to_string(variant) + ".bin");
        ASSERT_FALSE(stored.empty());

        PlayerSettings* streamed = NewPlayerSettings();
        // The variant is printed on failure, since the same checks run for all seven.
        EXPECT_EQ(ReadValue(*streamed, stored), stored.size()) << variant;
        EXPECT_TRUE(streamed->GetMTRenderingRuntime()) << variant;
        EXPECT_EQ(WriteValue(*streamed), written) << variant;

        PlayerSettings* tolerant = NewPlayerSettings();
        EXPECT_EQ(SafeReadValue(*tolerant, tree, stored), stored.size()) << variant;
        EXPECT_TRUE(tolerant->GetMTRenderingRuntime()) << variant;
        // Our type tree does not name the reserved slots: the tolerant reader leaves them alone.
        PlayerSettingsSplashScreen& splash = tolerant->GetSplashScreenSettings();
        // The streamed object did read these two. Without the copy the tolerant object would write
        // its defaults here and could not match the expected bytes.
        splash.m_ReservedFlag = streamed->GetSplashScreenSettings().m_ReservedFlag;
        splash.m_ReservedValue = streamed->GetSplashScreenSettings().m_ReservedValue;
        EXPECT_EQ(WriteValue(*tolerant), written) << variant;
        DestroySingleObject(tolerant);
        DestroySingleObject(streamed);
    }
}

// Gives the references rising IDs in stored order and records the order in which a remap asks for
// them. Logos come one by one at their place between the cursor and the background images, and the
// preloaded assets come last.
TEST(PlayerSettings, RemappingVisitsTheReferencesInStoredOrder)
{
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            // Differs from the ID passed in, so the checks at the end can tell that the new ID was
            // put into the object: 2 becomes 1002 and 18 becomes 1018.
            return id + 1000;
        }
    } recorder;
    PlayerSettings* settings = NewPlayerSettings();
    PlayerSettingsSplashScreen& splash = settings->GetSplashScreenSettings();
    // Five single references and two arrays get IDs, the same ones that DefaultRecordBytes lists
    // as null or empty.
    settings->defaultCursor.SetInstanceID(2);
    for (int32_t id : {4, 6})
    {
        SplashScreenLogo logo;
        logo.logo.SetInstanceID(id);
        splash.m_SplashScreenLogos.push_back(logo);
    }
    splash.m_SplashScreenBackgroundLandscape.SetInstanceID(8);
    splash.m_SplashScreenBackgroundPortrait.SetInstanceID(10);
    splash.m_VirtualRealitySplashScreen.SetInstanceID(12);
    settings->m_HolographicTrackingLossScreen.SetInstanceID(14);
    settings->preloadedAssets.push_back(PPtr<Object>(16));
    settings->preloadedAssets.push_back(PPtr<Object>(18));
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    settings->Transfer(remap);
    EXPECT_EQ(recorder.seen, (std::vector<int32_t>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 1002);
    EXPECT_EQ(settings->preloadedAssets[1].GetInstanceID(), 1018);
    DestroySingleObject(settings);
}

// An older record, as a project of another version stored it.
struct OldPlayerSettings
{
    // Carries the name of the real class, so the tree made from this struct reads like an older
    // tree of PlayerSettings.
    DECLARE_SERIALIZE(PlayerSettings)
    struct Logo
    {
        // Has no duration, and the reader must cope with array elements that lack a field.
        DECLARE_SERIALIZE(SplashScreenLogo)
        PPtr<Sprite> logo;
    };
    // 12 is the newest version whose former default colour is still replaced on reading. Tests for
    // other versions overwrite it.
    int version = 12;
    ColorRGBAf background = kEbonyClayBackgroundColor;
    bool reserved = true;
    core::string iPhoneBundleVersion = "0.9";
    int32_t defaultWebScreenWidth = 800;
    int32_t defaultWebScreenHeight = 480;
    bool overrideIPodMusic = true;
    bool enableHWStatistics = false;
    int32_t singlePassStereoRendering = 1;
    bool mobileMTRenderingBaked = true;
    // Stored as 0 so that a read must turn it into 1.
    int32_t macFullscreenMode = 0;
    dynamic_array<Logo> logos{kMemTempAlloc};
};
template<class TransferFunction>
void OldPlayerSettings::Logo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
}
template<class TransferFunction>
void OldPlayerSettings::Transfer(TransferFunction& transfer)
{
    // The streamed bytes have no place for a version, so the reader learns it from the tree that
    // is generated through this call.
    transfer.SetVersion(version);
    // The order here differs from that of the current record, where the logos come before the
    // bundle version. This is harmless for the tolerant reader, which goes by name, but the
    // streamed reader could not read these bytes.
    transfer.Transfer(background, "m_SplashScreenBackgroundColor");
    // Stores true under a key that does not reach the splash flag: read into an object that was
    // never reset, the flag stays false.
    transfer.Transfer(reserved, "m_ShowVorlaSplashLogo", kAlignAfterField);
    transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
    transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
    transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics", kAlignAfterField);
    transfer.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
    transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked", kAlignAfterField);
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(logos, "m_SplashScreenLogos");
}

// Writes the old record and reads it tolerantly into a new object, which the caller must destroy.
// With reset set to false the object keeps its constructor values, so a test can see which fields
// the record really filled.
PlayerSettings* SafeRead(OldPlayerSettings& old, bool reset = true)
{
    InitializeStdConverters();
    TypeTree tree;
    GenerateTree(old, tree);
    // Tree and bytes are made from the same object, so the tree describes exactly these bytes.
    const std::vector<uint8_t> bytes = WriteValue(old);
    PlayerSettings* settings = reset ? NewPlayerSettings() : ConstructPlayerSettings();
    SafeReadValue(*settings, tree, bytes);
    return settings;
}

TEST(PlayerSettings, ConstructorSetsOnlyItsOwnValues)
{
    PlayerSettings* settings = ConstructPlayerSettings();
    EXPECT_EQ(settings->productGUID, VorlaGUID());
    EXPECT_TRUE(settings->companyName.empty());
    EXPECT_TRUE(settings->bundleVersion.empty());
    EXPECT_TRUE(settings->macAppStoreCategory.empty());
    EXPECT_TRUE(settings->m_StackTraceTypes.empty());
    EXPECT_TRUE(settings->m_ColorGamuts.empty());
    EXPECT_TRUE(settings->preloadedAssets.empty());
    // Already on without Reset, unlike the other defaults checked here.
    for (bool flag : settings->m_SupportedAspectRatios.flags)
        EXPECT_TRUE(flag);
    EXPECT_EQ(settings->m_HolographicTrackingLossScreen.GetInstanceID(), 0);
    // The splash record's own constructor values, not its reset ones.
    const PlayerSettingsSplashScreen& splash = settings->GetSplashScreenSettings();
    EXPECT_EQ(splash.GetOwner(), settings);
    EXPECT_FALSE(splash.GetShowVorlaSplashScreen());
    EXPECT_EQ(splash.m_SplashScreenAnimation, 0);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    // Everything else waits for Reset or a load.
    EXPECT_EQ(settings->defaultScreenOrientation, 0);
    EXPECT_EQ(settings->defaultScreenWidth, 0);
    EXPECT_FALSE(settings->m_MTRendering);
    settings->Reset();
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
    EXPECT_TRUE(settings->GetSplashScreenSettings().GetShowVorlaSplashScreen());
    DestroySingleObject(settings);
}

TEST(PlayerSettings, TolerantReadOfAnObjectNotResetKeepsTheConstructorsSplashValues)
{
    OldPlayerSettings old;
    // Without the Reset, defaults cannot hide a gap: the width of 0, the animation of 0 and the
    // splash flag of false mean that the record supplied none of them.
    PlayerSettings* settings = SafeRead(old, false);
    EXPECT_EQ(settings->bundleVersion, core::string("0.9"));
    EXPECT_EQ(settings->defaultScreenWidthWeb, 800);
    EXPECT_FALSE(settings->GetSplashScreenSettings().GetShowVorlaSplashScreen());
    EXPECT_EQ(settings->GetSplashScreenSettings().m_SplashScreenAnimation, 0);
    EXPECT_EQ(settings->defaultScreenWidth, 0);
    DestroySingleObject(settings);
}

TEST(PlayerSettings, TolerantReadTakesOldKeysAndTheStoredBakedFlag)
{
    OldPlayerSettings old;
    old.logos.resize(3);
    old.logos[1].logo.SetInstanceID(0);
    PlayerSettings* settings = SafeRead(old);
    // The keys in the record differ from the member names: iPhoneBundleVersion fills
    // bundleVersion, "Override IPod Music" fills muteOtherAudioSources, enableHWStatistics fills
    // submitAnalytics and singlePassStereoRendering fills m_StereoRenderingPath.
    EXPECT_EQ(settings->bundleVersion, core::string("0.9"));
    EXPECT_EQ(settings->defaultScreenWidthWeb, 800);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 480);
    EXPECT_TRUE(settings->muteOtherAudioSources);
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_EQ(settings->m_StereoRenderingPath, 1);
    // In this record the flag has a name and a place in the stored tree, so it is found by name
    // and not in the padding.
    EXPECT_TRUE(settings->GetMTRenderingRuntime());
    EXPECT_EQ(settings->macFullscreenMode, 1);
    // Fields the record lacks keep their defaults.
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_TRUE(settings->GetSplashScreenSettings().GetShowVorlaSplashScreen());
    // Three logos, each without a stored duration.
    ASSERT_EQ(settings->GetSplashScreenSettings().m_SplashScreenLogos.size(), 3u);
    for (const SplashScreenLogo& logo : settings->GetSplashScreenSettings().m_SplashScreenLogos)
        EXPECT_EQ(logo.duration, 0.0f);
    DestroySingleObject(settings);
}

TEST(PlayerSettings, OldRecordsWithTheFormerDefaultColourGetTheCurrentOne)
{
    struct Case
    {
        int version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    };
    // Differs from the former default, if only by its alpha of 0.5, and must be kept in version
    // 12: only the exact old default is replaced.
    const ColorRGBAf halfEbony(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 0.5f);
    // 11 and 12 get the new colour, 13 and 14 keep the old one, so the limit lies between 12 and
    // 13. From 13 on, the same colour counts as a choice to be respected.
    const Case cases[] = {
        {12, kEbonyClayBackgroundColor, kDefaultSplashBackgroundColor},
        {11, kEbonyClayBackgroundColor, kDefaultSplashBackgroundColor},
        {13, kEbonyClayBackgroundColor, kEbonyClayBackgroundColor},
        {14, kEbonyClayBackgroundColor, kEbonyClayBackgroundColor},
        {12, halfEbony, halfEbony},
    };
    for (const Case& c : cases)
    {
        OldPlayerSettings old;
        old.version = c.version;
        old.background = c.stored;
        PlayerSettings* settings = SafeRead(old);
        EXPECT_EQ(settings->GetSplashScreenSettings().m_SplashScreenBackgroundColor, c.expected) << c.version;
        DestroySingleObject(settings);
    }
    // The streamed reader keeps the stored colour.
    PlayerSettings* settings = NewPlayerSettings();
    // Nothing in a streamed record tells its version, so the old default colour has to come
    // through this reader unchanged.
    settings->GetSplashScreenSettings().m_SplashScreenBackgroundColor = kEbonyClayBackgroundColor;
    PlayerSettings* read = NewPlayerSettings();
    ReadValue(*read, WriteValue(*settings));
    EXPECT_EQ(read->GetSplashScreenSettings().m_SplashScreenBackgroundColor, kEbonyClayBackgroundColor);
    DestroySingleObject(read);
    DestroySingleObject(settings);
}

TEST(PlayerSettings, SplashResetAfterALoadEmptiesTheLogos)
{
    PlayerSettings* written = NewPlayerSettings();
    FillWithOddValues(*written);
    PlayerSettings* read = NewPlayerSettings();
    ReadValue(*read, WriteValue(*written));
    PlayerSettingsSplashScreen& splash = read->GetSplashScreenSettings();
    ASSERT_EQ(splash.m_SplashScreenLogos.size(), 3u);
    // Resets the splash part alone, right after a load has filled it. The animation goes from 2
    // back to 1, and the portrait rectangle from 0.1, 0.2, 0.3, 0.4 to the full 0, 0, 1, 1.
    splash.Reset();
    EXPECT_TRUE(splash.m_SplashScreenLogos.empty());
    EXPECT_EQ(splash.GetSplashScreenBackgroundPortraitUvs(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(splash.GetSplashScreenBackgroundLandscapeUvs(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(splash.m_SplashScreenAnimation, 1);
    DestroySingleObject(read);
    DestroySingleObject(written);
}

// Three wake-ups separate the conditions: loaded without a device, created from code with a
// device, and loaded with a device. The stack trace modes need only the load, the cursor needs
// both.
TEST(PlayerSettings, AwakeAppliesStackTraceModesAndTheCursorOnlyAfterALoadWithADevice)
{
    PlayerSettings* settings = NewPlayerSettings();
    // The index is the LogType and the value its mode. The modes differ from the default 1 in five
    // places, so leftovers from an earlier state would show.
    const int32_t modes[6] = {2, 0, 1, 2, 0, 2};
    for (int i = 0; i < 6; ++i)
        settings->m_StackTraceTypes[i] = modes[i];
    settings->cursorHotspot = Vector2f(4.0f, 5.0f);
    // A real object with an instance ID of its own, which the test can later look for in the
    // cursor manager.
    Object* texture = Object::Produce(TypeOf<Texture2DStandInTag>(), TypeOf<Texture2DStandInTag>(), 0, kMemBaseObject,
                                      kCreateObjectDefault);
    settings->defaultCursor.SetInstanceID(texture->GetInstanceID());

    // A device left over from another test would make the first wake-up set the cursor and spoil
    // the check below.
    ASSERT_FALSE(IsGfxDevice());
    settings->AwakeFromLoad(kDidLoadFromDisk);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), modes[i]) << i;
    EXPECT_EQ(Cursors::GetCursorManager(), nullptr);

    RecordingGfxDevice device;
    SetPlayerGfxDevice(&device);
    // The device is present now, so the missing cursor manager can only be due to the awake mode.
    settings->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Cursors::GetCursorManager(), nullptr);
    settings->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(Cursors::GetCursorManager(), nullptr);
    EXPECT_EQ(Cursors::GetCursorManager()->defaultCursor.hotspot, Vector2f(4.0f, 5.0f));
    EXPECT_EQ(Cursors::GetCursorManager()->defaultCursor.textureInstanceID, texture->GetInstanceID());
    // The device lives on this test's stack, so the global pointer to it must be cleared before
    // the function returns.
    SetPlayerGfxDevice(nullptr);
    DestroySingleObject(texture);
    // The modes are global and outlive the settings object. This replaces the mixed ones set
    // above, so later tests do not inherit them.
    SetStackTraceLogType(StackTraceLogType_ScriptOnly);
    DestroySingleObject(settings);
    // PostInitializeHandsTheCursorOverOnlyWhenTheSettingsExist starts by expecting no cursor
    // manager, so the one created here has to go.
    Cursors::CleanupCursors();
}

TEST(PlayerSettings, PostInitializeHandsTheCursorOverOnlyWhenTheSettingsExist)
{
    PlayerSettings* settings = NewPlayerSettings();
    Object* texture = Object::Produce(TypeOf<Texture2DStandInTag>(), TypeOf<Texture2DStandInTag>(), 0, kMemBaseObject,
                                      kCreateObjectDefault);
    settings->defaultCursor.SetInstanceID(texture->GetInstanceID());
    settings->cursorHotspot = Vector2f(1.0f, 2.0f);
    // The settings object exists but is not registered in the manager context yet, so the call
    // finds nothing to hand over.
    PlayerSettings::PostInitializeClass();
    EXPECT_EQ(Cursors::GetCursorManager(), nullptr);

    SetManagerPtrInContext(kPlayerSettings, settings);
    // Unlike AwakeFromLoad, this path must set the cursor even though there is no device.
    ASSERT_FALSE(IsGfxDevice());
    PlayerSettings::PostInitializeClass();
    ASSERT_NE(Cursors::GetCursorManager(), nullptr);
    EXPECT_EQ(Cursors::GetCursorManager()->defaultCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(Cursors::GetCursorManager()->defaultCursor.hotspot, Vector2f(1.0f, 2.0f));
    DestroySingleObject(settings);
    // Destroying the settings also clears their entry in the manager context, so no stale pointer
    // stays behind.
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    DestroySingleObject(texture);
    Cursors::CleanupCursors();
}

// Sets up the read manager, the persistent manager and the manager contexts that loading from real
// files needs, and gives each test a folder to write to.
class PlayerSettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        ManagerContextInitializeClasses();
        const std::string folder = MakeTestFolder("player-settings");
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(folder.empty());
        m_Folder = folder.c_str();
    }
    void TearDown() override
    {
        // Finds settings that a test registered and did not destroy, for instance because an
        // ASSERT ended it early. After a normal run the entry is already empty.
        if (Object* manager = GetManagerPtrFromContext(kPlayerSettings))
            DestroySingleObject(manager);
        // Taken down in the opposite order to SetUp: the persistent manager first, then the read
        // manager that was there before it.
        CleanupPersistentManager();
        CleanupAsyncReadManager();
    }
    core::string m_Folder;
};

// Loads a record with old keys through the file system and the persistent manager, where the tests
// above call the tolerant reader directly.
TEST_F(PlayerSettingsFileTest, OldRecordOfAnotherWriterLoadsTolerantlyOverTheLoadersReset)
{
    const core::string path = m_Folder + "/oldsettings.assets";
    const std::string command = "python3 '" VORLA_SOURCE_DIR "/Tests/Runtime/Serialize/write_serialized_file.py' '" +
                                std::string(path.c_str()) + "' --old-player-settings";
    ASSERT_EQ(0, std::system(command.c_str()));
    const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1);
    // Asking for the object by its ID loads it. The cast gives null both for a missing object and
    // for one of another type, so the check below covers either.
    PlayerSettings* settings = dynamic_cast<PlayerSettings*>(InstanceIDToObject(id));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->companyName, core::string("Old Company"));
    EXPECT_EQ(settings->productName, core::string("Old Product"));
    EXPECT_EQ(settings->defaultScreenOrientation, 1);
    EXPECT_EQ(settings->bundleVersion, core::string("0.8"));
    EXPECT_TRUE(settings->muteOtherAudioSources);
    // Keys the record lacks: the loader resets the object before a tolerant read.
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_TRUE(settings->GetSplashScreenSettings().GetShowVorlaSplashScreen());
    EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u);
    DestroySingleObject(settings);
}

// Writes the same settings in three file forms and loads each: little-endian with type trees,
// little-endian without them, and big-endian with them. The form without trees can be read only
// because its layout is that of the class.
TEST_F(PlayerSettingsFileTest, ManagersFileLoadsAndWakesTheSettings)
{
    const core::string path = m_Folder + "/globalgamemanagers";
    {
        PlayerSettings* settings = NewPlayerSettings();
        FillWithOddValues(*settings);
        // Index 1 is LogType_Assert and 2 is the full trace, which the check after loading looks
        // up.
        settings->m_StackTraceTypes[1] = 2;
        const struct
        {
            bool typeTrees, bigEndian;
            const char* suffix;
        } forms[] = {{true, false, ""}, {false, false, ".bare"}, {true, true, ".swapped"}};
        for (const auto& form : forms)
        {
            SerializedFileWriter writer(form.typeTrees, form.bigEndian);
            // The ID in the file is the manager's index plus one. The lookup below must use the
            // same sum.
            writer.AddObject(*settings, kPlayerSettings + 1);
            ASSERT_TRUE(writer.WriteToFile(path + form.suffix));
        }
        // Gone before anything is loaded, so the values checked below can come only from the
        // files.
        DestroySingleObject(settings);
    }
    // With no settings registered, the colour space is reported as -1.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    for (const core::string& file : {path, path + ".bare", path + ".swapped"})
    {
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndFileID(file, kPlayerSettings + 1);
        PlayerSettings* settings = dynamic_cast<PlayerSettings*>(InstanceIDToObject(id));
        ASSERT_NE(settings, nullptr);
        // Loading does not fill the manager context by itself in this test. GetPlayerSettingsPtr
        // and GetActiveColorSpace depend on this call.
        SetManagerPtrInContext(kPlayerSettings, settings);
        EXPECT_EQ(GetPlayerSettingsPtr(), settings);
        EXPECT_EQ(settings->companyName, core::string("Company"));
        EXPECT_EQ(settings->xboxSpeechDB, 0xdeadbeefu);
        EXPECT_EQ(settings->cursorHotspot, Vector2f(3.5f, -2.0f));
        EXPECT_EQ(settings->targetPixelDensity, 326);
        EXPECT_EQ(GetActiveColorSpace(), 1);
        // The test never calls AwakeFromLoad, so this mode shows that loading from the file did.
        EXPECT_EQ(GetStackTraceLogType(LogType_Assert), StackTraceLogType_Full);
        EXPECT_EQ(settings->GetSplashScreenSettings().m_SplashScreenLogos.size(), 3u);
        // FillWithOddValues turned the baked flag on, but it was not written, so it is off after
        // loading.
        EXPECT_FALSE(settings->GetMTRenderingRuntime());
        // Ends this round's object and its registration before the next file is loaded.
        DestroySingleObject(settings);
    }
}
} // namespace
