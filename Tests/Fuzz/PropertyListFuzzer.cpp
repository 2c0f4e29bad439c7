// The property-list reader behind "Info.plist": the bytes parsed as a list,
// every value of the result walked, and the keys the shell asks for looked up.
#include "Platform/Foundation/PropertyList.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// Turns one input into a property list and touches the result in two ways. An input the parser
// refuses ends the run at once, as a normal outcome. Otherwise Walk recurses through the whole
// tree, and then a fixed set of keys is looked up on the root. No result is compared with an
// expected one, so a run shows a problem only through a crash or a sanitizer report.
size_t Walk(const foundation::PropertyListValue& value)
{
    size_t count = 1 + value.text.size();
    for (const foundation::PropertyListValue& item : value.items)
        count += Walk(item);
    for (const auto& entry : value.entries)
        count += entry.first.size() + Walk(entry.second);
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is passed along, so NUL bytes inside the input reach the parser instead of ending
    // the text.
    const std::optional<foundation::PropertyListValue> list =
        foundation::ParsePropertyList(std::string(reinterpret_cast<const char*>(data), size));
    if (!list)
        return 0;
    // The total is dropped; the call is made for the visit itself. An array without text that
    // holds one two-character string counts 1 + (1 + 2) = 4.
    Walk(*list);
    for (const char* key : {"UIStatusBarHidden", "UIStatusBarStyle", "UISupportedInterfaceOrientations",
                            "UILaunchStoryboardName", "Vorla_LoadingActivityIndicatorStyle", "CFBundleShortVersionString"})
    {
        // Find is called whatever kind the root has, and a missing key gives null. IsTrue is then
        // asked of whatever kind of value stands under the key, not just of booleans.
        if (const foundation::PropertyListValue* value = list->Find(key))
            value->IsTrue();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The player's built-in manifest, and every kind of value with the prolog a saved list has.
    return SaveFuzzSeed(folder, "seed-manifest",
                        FuzzBytes("<plist version=\"1.0\"><dict>"
                                  "<key>CFBundleIdentifier</key><string>com.vorla.player</string>"
                                  "<key>CFBundleShortVersionString</key><string>1.0</string>"
                                  "<key>UIStatusBarHidden</key><true/>"
                                  "<key>UISupportedInterfaceOrientations</key><array>"
                                  "<string>UIInterfaceOrientationPortrait</string>"
                                  "<string>UIInterfaceOrientationLandscapeLeft</string>"
                                  "</array>"
                                  "<key>Vorla_LoadingActivityIndicatorStyle</key><integer>-1</integer>"
                                  "</dict></plist>")) &&
           SaveFuzzSeed(folder, "seed-kinds",
                        FuzzBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n<dict>\n"
                                  "  <key>name &amp; &lt;more&gt;</key><string>a &#65; &#x42;</string>\n"
                                  "  <key>real</key><real>-2.5e3</real>\n"
                                  "  <key>no</key><false/>\n"
                                  "  <key>when</key><date>2020-01-02T03:04:05Z</date>\n"
                                  "  <key>blob</key><data>AAECAw==</data>\n"
                                  "  <key>empty</key><array/>\n"
                                  "  <key>nested</key><array><dict><key>k</key><integer>7</integer></dict><string/></array>\n"
                                  "</dict>\n</plist>\n"));
}
