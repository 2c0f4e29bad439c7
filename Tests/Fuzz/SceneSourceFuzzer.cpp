// The app's scene sources: the bytes split into statements, each with a
// keyword and as many quote flags as words, or one error line naming the file.
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/AppScene/SceneSource.h"

#include <cstdlib>

// Parses the whole input as one scene source and checks the parser's promise on both outcomes. A
// broken promise aborts, which the fuzzer reports as a crash; a rejected source with a proper
// error is a normal result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<appscene::Statement> statements;
    std::string error;
    // The string is built with an explicit size, so NUL bytes in the input reach the parser
    // instead of ending the text.
    if (!appscene::ParseSceneSource("fuzz.scene", std::string(reinterpret_cast<const char*>(data), size), statements, error))
    {
        // The prefix is exactly 16 characters long. A shorter message also compares unequal, so an
        // empty error aborts too.
        if (error.compare(0, 16, "fuzz.scene line ") != 0)
            std::abort();
        return 0;
    }
    // The quote flags run parallel to the words, one flag for each word, and line numbers start at
    // 1.
    for (const appscene::Statement& statement : statements)
        if (statement.keyword.empty() || statement.words.size() != statement.quoted.size() || statement.line < 1)
            std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The seeds cover comments, escaped quotes, a CRLF line end and blank lines, then a quote left
    // open and a NUL byte inside a word.
    return SaveFuzzSeed(folder, "seed-screen",
                        FuzzBytes("# a screen\ncanvas Home 10\nobject Home/Card0 0 230 340 140\n"
                                  "text Home/Card0/Title 24 4 1 1 1 1 \"A \\\"b\\\"\\\\\\n\" # name\n"
                                  "button Home/B 0 0 10 10 0 0 0 1 \"Go\"\r\ncall Home/B @App:AppManager Choose int 0\n\n")) &&
           SaveFuzzSeed(folder, "seed-richtext",
                        FuzzBytes("richtext Home/Card0/Title 24 3 1 1 1 1 \"No.54321 A?<b>B\"\n"
                                  "richtext Home/Card0/Readings 10.5 4 1 1 1 0.5 \"<b>5.25</b> m/s\\n\" markup\n")) &&
           SaveFuzzSeed(folder, "seed-richtext-font",
                        FuzzBytes("richtext Home/Card0/Title 24 4 1 1 1 1 \"\" font \"DejaVuSans SDF\"\n"
                                  "richtext Home/Card0/Readings 10 4 1 1 1 1 \"x\" markup font \"DejaVuSans-Bold SDF\" # bold\n")) &&
           SaveFuzzSeed(folder, "seed-events",
                        FuzzBytes("object F/List/Rows/View/Content 0 0 0 -40\nanchors F/List/Rows/View/Content 0 1 1 1 0.5 1\n"
                                  "on F/Search InputField m_OnEndEdit @F:FileManager SearchFile\n"
                                  "on F/All Toggle onValueChanged @F/Mark SetActive event\n"
                                  "on F/Go Button m_OnClick @F set_name \"a b\"\t# note\n")) &&
           SaveFuzzSeed(folder, "seed-open-quote", FuzzBytes("text X 1 2 \"open\n")) &&
           SaveFuzzSeed(folder, "seed-escape-nul", FuzzBytes("set A B c \"\\q\"\nplain \0x\n"));
}
