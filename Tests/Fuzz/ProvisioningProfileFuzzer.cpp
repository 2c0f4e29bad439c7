// The provisioning profile ("embedded.mobileprovision"): the bytes are the
// whole file, a signed envelope around a property list; the list is cut out
// and read, and the install mode decided from it as the player does at start.
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::optional<foundation::PropertyListValue> profile = iPhoneMobileProvisionUtil::ProfileOf(content);
    if (profile && profile->kind != foundation::PropertyListValue::kDictionary)
        std::abort();
    const int mode = ApplicationInfo::InstallModeForProfile(profile ? &*profile : nullptr);
    if (mode != kInstallModeStore && mode != kInstallModeEnterprise && mode != kInstallModeDevelopment && mode != kInstallModeAdhoc)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // A signed envelope of binary bytes around the list, as a real profile has.
    const std::string head("\x30\x82\x0b\x1e\x06\x09*\x86H\x86\xf7\x0d\x01\x07\x02\xa0", 16);
    const std::string tail("\xa0\x82\x01\x00\x30\x82\x00", 7);
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::string bodies[] = {
        "<key>ProvisionedDevices</key><array><string>abc</string></array>"
        "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
        "<key>ProvisionedDevices</key><array><string>abc</string><string>def</string></array>"
        "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>",
        "<key>ProvisionsAllDevices</key><true/><key>Name</key><string>Team</string>"
        "<key>ExpirationDate</key><date>2030-01-01T00:00:00Z</date><key>Version</key><integer>1</integer>"
        "<key>DeveloperCertificates</key><array><data>MIIFmzCCBIOgAwIBAgII</data></array>",
        "<key>Entitlements</key><dict/>",
    };
    std::vector<std::string> seeds;
    for (const std::string& body : bodies)
        seeds.push_back(head + prolog + body + "</dict>\n</plist>" + tail);
    seeds.push_back(prolog + "</dict>\n</plist>");
    return SaveFuzzSeeds(folder, seeds);
}
