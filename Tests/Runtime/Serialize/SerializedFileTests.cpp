/*
 * Checks SerializedFile against files from two sources: a Python script run as a child process and
 * the SerializedFileWriter of the tools. Both lay out the assets of kAssets, so ExpectAssets can
 * check either result. Files are opened through Open, which goes by way of the disk, or Parse,
 * which stays in memory; the failure tests first patch bytes at offsets worked out from the
 * format. The fixture owns the created assets and resets the reference hooks after each test.
 */
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Returns a directory named after the process ID, so test processes running side by side do not
// overwrite each other's files. An unset or empty variable falls back to /tmp, and the directory
// is created on each call.
std::string TempDir()
{
    const char* base = std::getenv("VORLA_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/serialized-" + std::to_string(getpid());
    CreateDirectoryRecursive(core::string(dir.c_str()));
    return dir;
}

// A file that cannot be opened gives an empty vector, so the failure shows up in the caller's
// checks.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// One run of the independent writer for every set of options.
std::vector<std::vector<uint8_t>> PythonFiles(const std::vector<std::string>& optionSets)
{
    // Builds one command line of the form script 'out0' options -- 'out1' options. The options are
    // not quoted as a whole, so the shell splits them, and a value with special characters has to
    // bring its own quotes.
    std::string command = "python3 '" VORLA_SOURCE_DIR "/Tests/Runtime/Serialize/write_serialized_file.py'";
    std::vector<std::string> outs;
    for (const std::string& options : optionSets)
    {
        // The size is read before the push, so the names count from python0. Below, after the
        // push, a size above 1 means an earlier set exists and the separator is needed.
        outs.push_back(TempDir() + "/python" + std::to_string(outs.size()) + ".assets");
        command += (outs.size() > 1 ? " -- '" : " '") + outs.back() + "' " + options;
    }
    // A fatal assertion cannot be used in a function that returns a value, so after a failed run
    // the result still has one entry per option set.
    EXPECT_EQ(0, std::system(command.c_str()));
    std::vector<std::vector<uint8_t>> files;
    // Later calls reuse the same output names, so the contents are loaded before returning.
    for (const std::string& out : outs)
        files.push_back(ReadAll(out));
    return files;
}

std::vector<uint8_t> PythonFile(const std::string& options)
{
    return PythonFiles({options})[0];
}

// Path IDs map to instance IDs 1000 + 2 * path ID and back.
void InstallReferenceHooks()
{
    // Only nonzero identifiers in file index 0 resolve: path ID 5 gives 1000 + 2 * 5 = 1010. Null
    // references and references into external files give 0.
    PersistentManagerHooks hooks{};
    hooks.localIdentifierToInstanceID = [](const LocalSerializedObjectIdentifier& id, int32_t& instanceID) {
        instanceID = id.localSerializedFileIndex == 0 && id.localIdentifierInFile != 0
                         ? static_cast<int32_t>(1000 + 2 * id.localIdentifierInFile)
                         : 0;
    };
    SetPersistentManagerHooks(hooks);
}

// The expected fields of one asset; other is the path ID of the asset it refers to, with 0 for
// none.
struct ExpectedAsset
{
    int64_t pathID;
    const char* name;
    int32_t value;
    float scale;
    float samples[2];
    int64_t other;
    bool flag;
};
// The path IDs skip from 2 to 5, so a reader that mistook an ID for an index would be caught. The
// fractions are exact in binary, which allows plain equality checks on the floats.
const ExpectedAsset kAssets[] = {
    {1, "asset0", 100, 0.0f, {0.0f, 0.25f}, 2, false},
    {2, "asset1", 101, 0.5f, {1.0f, 1.25f}, 5, true},
    {5, "asset2", 102, 1.0f, {2.0f, 2.25f}, 0, false},
};

class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeAsyncReadManager(); }
    void TearDown() override
    {
        // Clears the hooks so the ID mapping does not reach later tests, then destroys the assets
        // that NewAsset collected.
        SetPersistentManagerHooks(PersistentManagerHooks{});
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        CleanupAsyncReadManager();
    }

    // The fixture keeps the pointer and destroys the asset in TearDown, so a test must not destroy
    // it itself.
    template<class T = SerializeTestAsset>
    T* NewAsset()
    {
        T* asset = NewTestObject<T>();
        m_Objects.push_back(asset);
        return asset;
    }

    // The same three assets the independent writer lays out.
    std::vector<uint8_t> WriteWithTools(bool trees, bool big, const char* engine = nullptr)
    {
        std::vector<SerializeTestAsset*> made;
        for (const ExpectedAsset& e : kAssets)
        {
            SerializeTestAsset* a = NewAsset();
            a->SetName(e.name);
            a->m_Value = e.value;
            a->m_Scale = e.scale;
            a->m_Samples.push_back(e.samples[0]);
            a->m_Samples.push_back(e.samples[1]);
            a->m_Flag = e.flag;
            made.push_back(a);
        }
        // Set once all three exist. This repeats the other column of kAssets: 1 refers to 2, 2
        // refers to 5, and 5 refers to nothing.
        made[0]->m_Other = made[1];
        made[1]->m_Other = made[2];
        SerializedFileWriter writer(trees, big);
        if (engine != nullptr)
            writer.SetEngineVersion(engine);
        for (size_t i = 0; i < made.size(); ++i)
            writer.AddObject(*made[i], kAssets[i].pathID);
        FileIdentifier external;
        external.pathName = "other/file.assets";
        external.type = 3;
        // Gives the GUID words 1, 2, 3 and 4; ExpectAssets checks that word 2 is 3.
        for (uint32_t i = 0; i < 4; ++i)
            external.guid[i] = i + 1;
        writer.AddExternal(external);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EXPECT_TRUE(writer.WriteToMemory(out));
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    // Opens bytes through a file on disk, as the player does.
    SerializedFile* Open(const std::vector<uint8_t>& bytes, int& result, uint32_t options = 0)
    {
        // Each call overwrites this one file, so a test releases the previous SerializedFile
        // before it opens the next.
        std::string path = TempDir() + "/open.assets";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The read manager may still have the path open from an earlier call, and the contents
        // have just been replaced.
        AsyncReadForceCloseFile(core::string(path.c_str()));
        SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
        ResourceImageGroup images;
        result = file->InitializeRead(core::string(path.c_str()), images, 7168, true, options);
        // The file is returned even when result reports a failure, and the caller has to release
        // it in both cases.
        return file;
    }

    // Parses bytes held in memory.
    static int Parse(const std::vector<uint8_t>& bytes, uint32_t options = 0)
    {
        SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
        // The reader is given a pointer into bytes, so the file is released before this function
        // returns, while the caller's vector still exists.
        int result = file->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(bytes.data(), bytes.size(), 256), options);
        file->Release();
        return result;
    }

    // Files before format 16 hold the assets under their short class ID.
    void ExpectAssets(SerializedFile& file, bool expectSafe, int formatVersion = 17)
    {
        InstallReferenceHooks();
        const bool shortID = formatVersion < 16;
        for (const ExpectedAsset& e : kAssets)
        {
            ASSERT_TRUE(file.IsAvailable(e.pathID));
            EXPECT_EQ(shortID ? TypeOf<ShortIDTestAsset>() : TypeOf<SerializeTestAsset>(), file.GetType(e.pathID));
            SerializeTestAsset* a = shortID ? NewAsset<ShortIDTestAsset>() : NewAsset();
            const TypeTree* oldTree = nullptr;
            // Starts as true, so where false is expected ReadObject must really have written it.
            bool safe = true;
            LogCapture log;
            file.ReadObject(e.pathID, kCreateObjectDefault, false, &oldTree, &safe, *a);
            EXPECT_EQ("", log.Text());
            EXPECT_EQ(expectSafe, safe);
            EXPECT_STREQ(e.name, a->GetName());
            EXPECT_EQ(e.value, a->m_Value);
            EXPECT_EQ(e.scale, a->m_Scale);
            ASSERT_EQ(2u, a->m_Samples.size());
            EXPECT_EQ(e.samples[1], a->m_Samples[1]);
            EXPECT_EQ(e.other != 0 ? 1000 + 2 * e.other : 0, a->m_Other.GetInstanceID());
            EXPECT_EQ(e.flag, a->m_Flag);
        }
        // At least one rather than exactly one, since files can list further externals; the
        // expected one comes first.
        ASSERT_LE(1u, file.GetExternals().size());
        EXPECT_STREQ("other/file.assets", file.GetExternals()[0].pathName.c_str());
        // GUIDs are stored from format 5.
        EXPECT_EQ(formatVersion >= 5 ? 3u : 0u, file.GetExternals()[0].guid[2]);
        EXPECT_EQ(5, file.GetHighestID());
        dynamic_array<int64_t> ids(kMemTempAlloc);
        file.GetAllFileIDs(ids);
        EXPECT_EQ(3u, ids.size());
    }

    std::vector<Object*> m_Objects;
};

// Offset of the first type record: engine string, platform, trees byte, type count.
size_t TypeRecordOffset(const std::vector<uint8_t>& bytes)
{
    size_t at = 20;
    while (bytes[at] != 0)
        ++at;
    return at + 1 + 4 + 1 + 4;
}

// Header words are big-endian even in files whose body is little-endian, so the tests patch them
// with this and body fields with memcpy. Each assignment keeps the low 8 bits of the shifted
// value.
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    bytes[at] = v >> 24;
    bytes[at + 1] = v >> 16;
    bytes[at + 2] = v >> 8;
    bytes[at + 3] = v;
}
} // namespace

TEST_F(SerializedFileTest, IndependentWriterFilesReadInBothByteOrdersWithAndWithoutTrees)
{
    for (const char* options : {"", "--big", "--no-trees", "--no-trees --big"})
    {
        SCOPED_TRACE(options);
        std::vector<uint8_t> bytes = PythonFile(options);
        // A value no check expects, so a call that left result untouched would fail the test.
        int result = -5;
        SerializedFile* file = Open(bytes, result);
        ASSERT_EQ(0, result);
        EXPECT_EQ(std::string(options).find("--big") != std::string::npos, file->IsBigEndian());
        ExpectAssets(*file, false);
        if (file->HasTypeTrees())
        {
            // 0 goes with a stored tree that matches the current layout; the renamed field in
            // ChangedLayoutGoesThroughTolerantReader gives 1.
            EXPECT_EQ(0, file->GetTypes()[0].m_EqualState);
        }
        file->Release();
    }
}

TEST_F(SerializedFileTest, EveryOlderFormatOfTheIndependentWriterReadsItsObjectsBack)
{
    // All 34 files, 15 versions in two byte orders plus 4 without trees, come from one run of the
    // script.
    std::vector<std::string> optionSets;
    for (int version = 2; version <= 16; ++version)
        for (const char* order : {"", " --big"})
            optionSets.push_back("--version " + std::to_string(version) + order);
    for (int version : {13, 14, 15, 16})
        optionSets.push_back("--version " + std::to_string(version) + " --no-trees --engine '" VORLA_VERSION_TEXT "'");
    const std::vector<std::vector<uint8_t>> files = PythonFiles(optionSets);
    // Walks the files in the order the option sets were added, so the loops below must keep the
    // same nesting as those above.
    size_t next = 0;
    for (int version = 2; version <= 16; ++version)
    {
        for (const char* order : {"", " --big"})
        {
            SCOPED_TRACE(std::to_string(version) + order);
            int result = -5;
            SerializedFile* file = Open(files[next++], result);
            ASSERT_EQ(0, result);
            EXPECT_TRUE(file->HasTypeTrees());
            EXPECT_EQ(*order != 0, file->IsBigEndian());
            // Files before format 8 are expected to report -2 here.
            EXPECT_EQ(version >= 8 ? SerializedFile::kTargetPlatform : -2, file->GetTargetPlatform());
            // Format 3 stores no meta flags, so its layout never equals the current one.
            ExpectAssets(*file, version == 3, version);
            file->Release();
        }
    }
    // From format 13 type trees may be left out; the engine version must then match.
    for (int version : {13, 14, 15, 16})
    {
        SCOPED_TRACE(version);
        int result = -5;
        SerializedFile* file = Open(files[next++], result);
        ASSERT_EQ(0, result);
        EXPECT_FALSE(file->HasTypeTrees());
        ExpectAssets(*file, false, version);
        file->Release();
    }
}

TEST_F(SerializedFileTest, OlderFormatsLogTheirThreeFailures)
{
    // Must be the path Open uses, because two of the messages quote it.
    const std::string path = TempDir() + "/open.assets";
    struct Case
    {
        const char* options;
        std::string message;
    };
    const Case cases[] = {
        {"--version 5 --no-types", "Unable to load type information from this file."},
        {"--version 15 --no-types", "Unable to load type information from this file."},
        {"--version 15 --mixed-stripped", "Invalid serialized file. File: \"" + path + "\""},
        {"--version 16 --mixed-stripped", "Invalid serialized file. File: \"" + path + "\""},
        {"--version 5 --behaviour unscripted", "Script extraction failure"},
        {"--version 10 --behaviour unscripted --big", "Script extraction failure"},
    };
    // This extra set comes first, so the file for cases[i] is files[i + 1].
    std::vector<std::string> optionSets = {"--version 16 --no-types"};
    for (const Case& c : cases)
        optionSets.push_back(c.options);
    const std::vector<std::vector<uint8_t>> files = PythonFiles(optionSets);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options);
        const std::vector<uint8_t>& bytes = files[i + 1];
        LogCapture log;
        int result = -5;
        SerializedFile* file = Open(bytes, result);
        EXPECT_EQ(-1, result);
        EXPECT_EQ(1u, log.Count(c.message)) << log.Text();
        // Together with the count above, this requires the message to be the only line logged.
        EXPECT_EQ(1u, log.Lines().size()) << log.Text();
        file->Release();
    }
    // Without type records format 16 fails silently; mixed stripped objects of format 17 cannot be written.
    LogCapture log;
    EXPECT_EQ(-1, Parse(files[0]));
    EXPECT_EQ("", log.Text());
}

TEST_F(SerializedFileTest, BuiltinScriptBehavioursReadAsClass218InEveryFormat)
{
    const int versions[] = {5, 9, 10, 11, 13, 14, 15, 16, 17};
    std::vector<std::string> optionSets;
    for (int version : versions)
        optionSets.push_back("--version " + std::to_string(version) + " --behaviour builtin");
    const std::vector<std::vector<uint8_t>> files = PythonFiles(optionSets);
    for (size_t i = 0; i < std::size(versions); ++i)
    {
        const int version = versions[i];
        SCOPED_TRACE(version);
        int result = -5;
        SerializedFile* file = Open(files[i], result);
        ASSERT_EQ(0, result);
        // Path ID 9 is the behaviour the script adds to the usual assets; its script reference
        // also accounts for the second external.
        ASSERT_NE(nullptr, file->GetTypeIfExists(9));
        EXPECT_EQ(218, file->GetTypeIfExists(9)->GetPersistentTypeID());
        ASSERT_EQ(2u, file->GetExternals().size());
        EXPECT_EQ(version < 16 ? TypeOf<ShortIDTestAsset>() : TypeOf<SerializeTestAsset>(), file->GetTypeIfExists(1));
        file->Release();
    }
    // A script of any other file stays a script behaviour.
    int result = -5;
    std::vector<uint8_t> bytes = files[4]; // format 13
    // Steps one byte at a time, so the word is found at any alignment. The file was written
    // without --big, so a plain memcpy compares it in a little-endian host's order.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    {
        int32_t word;
        std::memcpy(&word, &bytes[at], 4);
        if (word == 12000)
        {
            word = 12001;
            std::memcpy(&bytes[at], &word, 4);
        }
    }
    SerializedFile* file = Open(bytes, result);
    ASSERT_EQ(0, result);
    EXPECT_EQ(114, file->GetTypeIfExists(9)->GetPersistentTypeID());
    file->Release();
}

TEST_F(SerializedFileTest, ToolsWriterMatchesIndependentWriterByteForByteWithoutTrees)
{
    // Comparing whole vectors also covers padding and header fields, which a read-back would not
    // notice. Files with trees are only checked by reading them back in the next test.
    EXPECT_EQ(PythonFile("--no-trees"), WriteWithTools(false, false));
    EXPECT_EQ(PythonFile("--no-trees --big"), WriteWithTools(false, true));
}

TEST_F(SerializedFileTest, ToolsWriterFilesWithTreesReadBack)
{
    for (bool big : {false, true})
    {
        int result = -5;
        SerializedFile* file = Open(WriteWithTools(true, big), result);
        ASSERT_EQ(0, result);
        EXPECT_TRUE(file->HasTypeTrees());
        ExpectAssets(*file, false);
        EXPECT_EQ(SerializedFile::kTargetPlatform, file->GetTargetPlatform());
        file->Release();
    }
}

TEST_F(SerializedFileTest, ChangedLayoutGoesThroughTolerantReader)
{
    std::vector<uint8_t> bytes = PythonFile("");
    // Rename the stored "m_Scale" to "m_Scal3": every object of the type is read tolerantly.
    std::string text(bytes.begin(), bytes.end());
    // The string was built from a byte range, so zeros in the file do not end the search.
    size_t at = text.find("m_Scale");
    ASSERT_NE(std::string::npos, at);
    // Replaces the final e, the character at index 6. The name keeps its length, so no offset in
    // the file moves.
    bytes[at + 6] = '3';
    int result = -5;
    SerializedFile* file = Open(bytes, result);
    ASSERT_EQ(0, result);
    InstallReferenceHooks();
    SerializeTestAsset* a = NewAsset();
    // No stored field matches m_Scale any more, so this value has to survive the read.
    a->m_Scale = 9;
    bool safe = false;
    file->ReadObject(2, kCreateObjectDefault, false, nullptr, &safe, *a);
    EXPECT_TRUE(safe);
    EXPECT_EQ(1, file->GetTypes()[0].m_EqualState);
    EXPECT_EQ(101, a->m_Value);
    EXPECT_EQ(9.0f, a->m_Scale);
    // Object 2 refers to path ID 5, and the hook maps that to 1010.
    EXPECT_EQ(1010, a->m_Other.GetInstanceID());
    file->Release();
}

TEST_F(SerializedFileTest, ByteCountMismatchNamesTheBuiltinClass)
{
    std::vector<uint8_t> bytes = PythonFile("--no-trees");
    // The first object's stored size is 4 bytes more than its data.
    std::string text(bytes.begin(), bytes.end());
    int result = -5;
    SerializedFile* file = Open(bytes, result);
    ASSERT_EQ(0, result);
    // The true size is taken from a first, undamaged open; that file is released before the same
    // path is written again.
    uint32_t size = file->GetObjects().find(1)->second.byteSize;
    file->Release();
    size_t metadataEnd = 20;
    // Looks for the record of object 1 by its content: an 8-byte path ID with the byte size 12
    // bytes after its start. On success metadataEnd holds the start of that record, and 20 means
    // nothing was found.
    for (size_t i = 20; i + 24 < bytes.size(); ++i)
    {
        int64_t pathID;
        uint32_t stored;
        std::memcpy(&pathID, &bytes[i], 8);
        std::memcpy(&stored, &bytes[i + 12], 4);
        if (pathID == 1 && stored == size && i % 4 == 0)
        {
            metadataEnd = i;
            break;
        }
    }
    ASSERT_GT(metadataEnd, 20u);
    uint32_t bigger = size + 4;
    std::memcpy(&bytes[metadataEnd + 12], &bigger, 4);
    // The file still opens with the larger size; the mismatch is found only when the object is
    // read.
    file = Open(bytes, result);
    ASSERT_EQ(0, result);
    SerializeTestAsset* a = NewAsset();
    LogCapture log;
    file->ReadObject(1, kCreateObjectDefault, false, nullptr, nullptr, *a);
    EXPECT_TRUE(log.Contains(std::string("Mismatched serialization in the builtin class 'SerializeTestAsset'. (Read ") +
                             std::to_string(size) + " bytes but expected " + std::to_string(size + 4) + " bytes)"));
    file->Release();
}

TEST_F(SerializedFileTest, HeaderResultsAndMessages)
{
    const std::vector<uint8_t> good = WriteWithTools(true, false);
    struct Case
    {
        const char* what;
        uint32_t versionWord;
        int result;
    };
    // Format 18 gives its own result, 1, while format 1 is an ordinary failure; neither logs
    // anything.
    for (const Case& c : {Case{"too new", 18, 1}, Case{"version 1", 1, -1}})
    {
        std::vector<uint8_t> bytes = good;
        PutBE32(bytes, 8, c.versionWord);
        LogCapture log;
        EXPECT_EQ(c.result, Parse(bytes)) << c.what;
        EXPECT_EQ("", log.Text()) << c.what;
    }
    {
        std::vector<uint8_t> bytes = good;
        bytes[16] = 2;
        LogCapture log;
        EXPECT_EQ(-1, Parse(bytes));
        EXPECT_EQ("", log.Text());
    }
    {
        std::vector<uint8_t> bytes = good;
        // The first word is the metadata size, here far larger than the file.
        PutBE32(bytes, 0, 0xFFFFFFFF);
        EXPECT_EQ(-1, Parse(bytes));
    }
    {
        std::vector<uint8_t> bytes = good;
        // The platform lies 4 + 1 + 4 = 9 bytes before the first type record: itself, the trees
        // byte and the type count.
        size_t at = TypeRecordOffset(bytes) - 9;
        int32_t platform = 8;
        std::memcpy(&bytes[at], &platform, 4);
        LogCapture log;
        EXPECT_EQ(-1, Parse(bytes));
        EXPECT_TRUE(log.Contains("The file can not be loaded because it was created for another build target that is not compatible "
                                 "with this platform.\nPlease make sure to build AssetBundles using the build target platform that "
                                 "it is used by.\nFile's Build target is: 8\n"));
    }
    // The unpatched bytes still parse, so the failures above come from the edits alone.
    EXPECT_EQ(0, Parse(good));
}

TEST_F(SerializedFileTest, EngineVersionRuleWithoutTypeTrees)
{
    struct Case
    {
        const char* engine;
        bool trees;
        bool ok;
    };
    // The last two rows differ only in the trees flag: the same foreign version is refused without
    // trees and accepted with them. In the second and third rows only the digit after the line
    // break decides.
    const Case cases[] = {
        {"5.0.0a1", false, true}, {"anything\n2", false, true}, {"anything\n3", false, false},
        {"4.0.0", false, false},  {"4.0.0", true, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = WriteWithTools(c.trees, false, c.engine);
        LogCapture log;
        EXPECT_EQ(c.ok ? 0 : -1, Parse(bytes)) << c.engine;
        if (!c.ok)
            EXPECT_TRUE(log.Contains(std::string("Invalid serialized file version. File: \"none\". Expected version: 5.0.0a1. "
                                                 "Actual version: ") +
                                     c.engine + "."))
                << log.Text();
        else
            EXPECT_EQ("", log.Text());
    }
}

TEST_F(SerializedFileTest, TruncatedAndCorruptedFilesFailWithoutCrashing)
{
    const std::vector<uint8_t> good = WriteWithTools(true, false);
    // Covers each proper prefix, from no bytes at all to one byte short of the full file.
    for (size_t length = 0; length < good.size(); ++length)
    {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + length);
        LogCapture log;
        EXPECT_EQ(-1, Parse(bytes)) << length;
    }
    // Every single byte of the metadata replaced: a result and at most a message, never a crash.
    const uint32_t metadataSize = (uint32_t(good[0]) << 24) | (uint32_t(good[1]) << 16) | (uint32_t(good[2]) << 8) | good[3];
    for (size_t at = 20; at < 20 + metadataSize; ++at)
    {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x7F), uint8_t(0x00)})
        {
            std::vector<uint8_t> bytes = good;
            bytes[at] = value;
            LogCapture log;
            int result = Parse(bytes);
            // Results 1 and 2 belong to a format that is too new and a file that is too large,
            // which no metadata byte may cause.
            EXPECT_TRUE(result == 0 || result == -1) << at;
        }
    }
}

TEST_F(SerializedFileTest, LyingObjectCountIsRefusedAsCorrupt)
{
    std::vector<uint8_t> bytes = WriteWithTools(false, false);
    std::string text(bytes.begin(), bytes.end());
    // The object count follows the single type record (class ID, stripped, script index, hash).
    size_t at = TypeRecordOffset(bytes) + 4 + 1 + 2 + 16;
    int32_t count;
    std::memcpy(&count, &bytes[at], 4);
    // Proves the offset is right before the count is overwritten.
    ASSERT_EQ(3, count);
    count = 0x10000000;
    std::memcpy(&bytes[at], &count, 4);
    LogCapture log;
    EXPECT_EQ(-1, Parse(bytes));
    EXPECT_EQ(1u, log.Count("The file 'none' is corrupted! Remove it and launch vorla again!\n[Position out of bounds!]"));
}

TEST_F(SerializedFileTest, ObjectRangeMustEndByTheDataEnd)
{
    std::vector<uint8_t> bytes = WriteWithTools(false, false);
    // The last object ends at the file's end; one byte more in the header's size moves the end.
    PutBE32(bytes, 4, static_cast<uint32_t>(bytes.size() - 1));
    EXPECT_EQ(-1, Parse(bytes));
    // A spare byte after the last object is accepted as long as the header counts it.
    bytes.push_back(0);
    PutBE32(bytes, 4, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(0, Parse(bytes));
}

TEST_F(SerializedFileTest, DeprecatedClassIsRemapped)
{
    std::vector<uint8_t> bytes = WriteWithTools(false, false);
    int32_t classID = 241;
    // The class ID is the first field of the type record.
    std::memcpy(&bytes[TypeRecordOffset(bytes)], &classID, 4);
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    ASSERT_EQ(0, file->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(bytes.data(), bytes.size()), 0));
    ASSERT_NE(nullptr, file->GetTypeIfExists(1));
    EXPECT_EQ(240, file->GetTypeIfExists(1)->GetPersistentTypeID());
    dynamic_array<int64_t> ids(kMemTempAlloc);
    file->GetAllFileIDs(ids);
    // The object can still be looked up by its path ID, but it is not listed among the file's IDs.
    EXPECT_TRUE(ids.empty());
    file->Release();
}

TEST_F(SerializedFileTest, FileOf4GiBIsRefused)
{
    std::string path = TempDir() + "/huge.assets";
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so on most file systems the file takes hardly any disk
    // space. 2^32 is one byte above the largest accepted size, 4294967295.
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(1ull << 32)));
    ::close(fd);
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    ResourceImageGroup images;
    LogCapture log;
    // A file over the size limit has its own result, 2.
    EXPECT_EQ(2, file->InitializeRead(core::string(path.c_str()), images, 7168, false, 0));
    EXPECT_TRUE(log.Contains("Serialized file size of "));
    EXPECT_TRUE(log.Contains("(4294967296 bytes) exceeds maximum. File name: " + path + ".  Serialized files over "));
    EXPECT_TRUE(log.Contains("(4294967295 bytes) cannot be loaded by the player."));
    file->Release();
    DeleteFileOrDirectory(core::string(path.c_str()));
}
