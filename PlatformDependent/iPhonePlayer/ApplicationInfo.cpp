#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"

#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <sys/stat.h>

namespace
{
    char* g_SandboxProbeRoot = nullptr;
    std::once_flag g_InstallModeOnce;
    int g_InstallMode = 0;
}

core::string ApplicationInfo::GetApplicationIdentifier()
{
    if (m_ApplicationIdentifier.empty())
    {
        const char* identifier = VorlaBundleInfoString("CFBundleIdentifier");
        if (identifier != nullptr)
            m_ApplicationIdentifier = identifier;
    }
    return m_ApplicationIdentifier;
}

core::string ApplicationInfo::GetVersion()
{
    if (m_Version.empty())
    {
        const char* version = VorlaBundleInfoString("CFBundleShortVersionString");
        if (version == nullptr)
            version = VorlaBundleInfoString("CFBundleVersion");
        if (version != nullptr)
            m_Version = version;
    }
    return m_Version;
}

core::string ApplicationInfo::GetInstallerName()
{
    if (m_InstallerName.empty())
        m_InstallerName = GetInstallMode() == kInstallModeStore ? "Apple Store" : "";
    return m_InstallerName;
}

int ApplicationInfo::InstallModeForProfile(const foundation::PropertyListValue* profile)
{
    if (profile == nullptr)
        return kInstallModeStore;
    const foundation::PropertyListValue* allDevices = profile->Find("ProvisionsAllDevices");
    if (allDevices != nullptr && allDevices->IsTrue())
        return kInstallModeEnterprise;
    const foundation::PropertyListValue* devices = profile->Find("ProvisionedDevices");
    if (devices != nullptr && devices->kind == foundation::PropertyListValue::kArray && !devices->items.empty())
    {
        const foundation::PropertyListValue* entitlements = profile->Find("Entitlements");
        const foundation::PropertyListValue* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        return taskAllow != nullptr && taskAllow->IsTrue() ? kInstallModeDevelopment : kInstallModeAdhoc;
    }
    return kInstallModeStore;
}

int ApplicationInfo::GetInstallMode()
{
    std::call_once(g_InstallModeOnce, [] {
        std::optional<foundation::PropertyListValue> profile = iPhoneMobileProvisionUtil::getMobileProvision();
        g_InstallMode = InstallModeForProfile(profile ? &*profile : nullptr);
    });
    m_InstallMode = g_InstallMode;
    return m_InstallMode;
}

int ApplicationInfo::ProbeSandbox(const char* root)
{
    std::string base = root != nullptr ? root : "";
    struct stat info;
    if (stat((base + "/private/var/lib/apt/").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return kSandboxModified;
    if (FILE* file = std::fopen((base + "/bin/bash").c_str(), "r"))
    {
        std::fclose(file);
        return kSandboxModified;
    }
    return kSandboxUnmodified;
}

void ApplicationInfo::SetSandboxProbeRoot(const char* root)
{
    std::free(g_SandboxProbeRoot);
    g_SandboxProbeRoot = root != nullptr ? strdup(root) : nullptr;
}

int ApplicationInfo::GetSandboxType()
{
    // Every Linux has /bin/bash: probing the real root would call every
    // host modified.
    if (m_SandboxType == 0)
        m_SandboxType = g_SandboxProbeRoot != nullptr ? ProbeSandbox(g_SandboxProbeRoot) : int(kSandboxUnmodified);
    return m_SandboxType;
}

ApplicationInfo& GetApplicationInfo()
{
    // Never destroyed: its strings must not be freed after the memory manager.
    alignas(ApplicationInfo) static unsigned char s_Storage[sizeof(ApplicationInfo)];
    static ApplicationInfo* s_Info = new (s_Storage) ApplicationInfo();
    return *s_Info;
}

std::optional<std::string> iPhoneMobileProvisionUtil::getMobileProvisionFilePath()
{
    const char* folder = VorlaApplicationDir();
    if (folder == nullptr)
        return std::nullopt;
    std::string path = std::string(folder) + "/embedded.mobileprovision";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
}

std::optional<std::string> iPhoneMobileProvisionUtil::getMobileProvisionAllContent()
{
    std::optional<std::string> path = getMobileProvisionFilePath();
    if (!path)
        return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Latin 1 keeps every byte as it is.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> iPhoneMobileProvisionUtil::PlistContentOf(const std::string& content)
{
    // The signed envelope precedes the XML, so the list never starts the file.
    size_t start = content.find("<plist");
    if (start == std::string::npos || start == 0)
        return std::nullopt;
    size_t end = content.find("</plist>", start);
    if (end == std::string::npos)
        return std::nullopt;
    return content.substr(start, end - start) + "</plist>";
}

std::optional<std::string> iPhoneMobileProvisionUtil::getMobileProvisionPlistContent()
{
    std::optional<std::string> content = getMobileProvisionAllContent();
    if (!content)
        return std::nullopt;
    return PlistContentOf(*content);
}

std::optional<foundation::PropertyListValue> iPhoneMobileProvisionUtil::getMobileProvision()
{
    std::optional<std::string> content = getMobileProvisionAllContent();
    if (!content)
        return std::nullopt;
    return ProfileOf(*content);
}

std::optional<foundation::PropertyListValue> iPhoneMobileProvisionUtil::ProfileOf(const std::string& content)
{
    std::optional<std::string> text = PlistContentOf(content);
    if (!text)
        return std::nullopt;
    std::optional<foundation::PropertyListValue> list = foundation::ParsePropertyList(*text);
    if (!list || list->kind != foundation::PropertyListValue::kDictionary)
        return std::nullopt;
    return list;
}
