/*
 * Compares the stored form of preload data with bytes produced by a separate Python writer. The
 * first test reads those bytes into an object, checks its name, instance IDs and dependency names,
 * and writes the object back to compare the bytes. The second test checks the type tree, which
 * names the same fields in their stored order.
 */
#include "Runtime/PreloadManager/PreloadData.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> PythonPreloadData(const std::string& name, const std::string& assets, const std::string& dependencies)
{
    // The script writes its result to this file, which is then read back whole. A failed run is
    // reported by the exit code check, but the function still returns; if no file was made the
    // result is empty, and the looped caller stops on that.
    const std::string out = MakeTestFolder("preload-data") + "/object.bin";
    // Each argument is wrapped in single quotes for the shell, so the names passed in must not
    // contain a single quote themselves.
    const std::string command = "python3 '" VORLA_SOURCE_DIR "/Tests/Tools/write_preload_data.py' '" + out + "' '" + name +
                                "' '" + assets + "' '" + dependencies + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists the direct children of a node as "type name" strings in tree order, so one vector
// comparison checks types, names, order and count together.
std::vector<std::string> Children(const TypeTreeIterator& node)
{
    std::vector<std::string> out;
    for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        out.push_back(std::string(c.Type()) + " " + c.Name());
    return out;
}
} // namespace

// Bytes written from the stored field list alone read into the object, and
// the object writes them back byte for byte (references are plain IDs here,
// so their path IDs are written as 0).
TEST(PreloadDataStoredForm, IndependentWriterBytesReadAndWriteBack)
{
    EnsurePlayerObjectClasses();
    struct Case
    {
        const char* name;
        const char* assets;
        const char* dependencies;
        std::vector<int32_t> ids;
        std::vector<std::string> names;
    };
    // Assets are given as comma-separated "file ID:path ID" pairs: "3:0,-7:0,12:0" must read back
    // as the IDs 3, -7 and 12. The last case mixes dependency names of 1, 2, 4 and 1 characters,
    // so a wrong idea of where one string ends would spoil the next.
    const Case cases[] = {
        {"", "", "", {}, {}},
        {"level", "3:0,-7:0,12:0", "", {3, -7, 12}, {}},
        {"ab", "", "bundle,other/b", {}, {"bundle", "other/b"}},
        {"scene", "5:0", "x,yz,abcd,e", {5}, {"x", "yz", "abcd", "e"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.assets + " / " + c.dependencies);
        const std::vector<uint8_t> bytes = PythonPreloadData(c.name, c.assets, c.dependencies);
        ASSERT_FALSE(bytes.empty());
        PreloadData* preload = NewPlayerTestObject<PreloadData>();
        // The read must use up exactly the whole buffer; a smaller count would mean that a stored
        // field was left over.
        EXPECT_EQ(ReadValue(*preload, bytes), bytes.size());
        EXPECT_STREQ(preload->GetName(), c.name);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        preload->GetInstanceIDArray(ids);
        EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), c.ids);
        std::vector<std::string> names;
        for (const ConstantString& dependency : preload->m_Dependencies)
            names.push_back(dependency.c_str());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(WriteValue(*preload), bytes);
        DestroySingleObject(preload);
    }

    // A reference is twelve bytes: a path ID that is not 0 is read past, not
    // taken for the next field.
    PreloadData* preload = NewPlayerTestObject<PreloadData>();
    // 4294967297 is 2^32 + 1, so both 32-bit halves of that path ID are nonzero, and -1 sets all
    // bits. With a 4-byte file ID and an 8-byte path ID, reading too few bytes would shift the
    // dependency list that follows. There is no write-back here, because the path IDs would come
    // back as 0.
    const std::vector<uint8_t> bytes = PythonPreloadData("p", "1:4294967297,2:-1", "d");
    EXPECT_EQ(ReadValue(*preload, bytes), bytes.size());
    ASSERT_EQ(preload->m_Dependencies.size(), 1u);
    EXPECT_STREQ(preload->m_Dependencies[0].c_str(), "d");
    DestroySingleObject(preload);
}

TEST(PreloadDataStoredForm, TypeTreeNamesTheStoredFields)
{
    EnsurePlayerObjectClasses();
    PreloadData* preload = NewPlayerTestObject<PreloadData>();
    TypeTree tree;
    GenerateTree(*preload, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    EXPECT_EQ(Children(tree.Root()),
              (std::vector<std::string>{"string m_Name", "vector m_Assets", "vector m_Dependencies"}));
    // A vector is stored as an Array node with a size followed by one data node that describes the
    // element.
    EXPECT_EQ(Children(FindNode(tree, "m_Assets/Array")), (std::vector<std::string>{"int size", "PPtr<Object> data"}));
    EXPECT_EQ(Children(FindNode(tree, "m_Assets/Array/data")),
              (std::vector<std::string>{"int m_FileID", "SInt64 m_PathID"}));
    EXPECT_EQ(Children(FindNode(tree, "m_Dependencies/Array")), (std::vector<std::string>{"int size", "string data"}));
    DestroySingleObject(preload);
}
