#pragma once
// Facts about the installed application: identifier, version, how it was
// installed (from the provisioning profile in the bundle) and whether the
// device shows signs of a modified system.

#include "Platform/Foundation/PropertyList.h"
#include "Runtime/Core/String.h"

#include <optional>
#include <string>

enum ApplicationInstallMode
{
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
};

enum ApplicationSandboxType
{
    kSandboxModified = 1,
    kSandboxUnmodified = 2,
};

class ApplicationInfo
{
public:
    core::string GetApplicationIdentifier();
    core::string GetVersion();
    // "Apple Store" for store installs, else empty.
    core::string GetInstallerName();
    // Worked out once per process.
    int GetInstallMode();
    // Worked out on first use and kept. On Linux the device counts as
    // unmodified unless a probe root is set (see SetSandboxProbeRoot).
    int GetSandboxType();

    // The modified-system rule checked below `root` ("" is the real root).
    static int ProbeSandbox(const char* root);
    // Makes GetSandboxType probe below `root` instead of answering
    // unmodified; null restores that. Takes effect before the first answer.
    static void SetSandboxProbeRoot(const char* root);
    // The install mode a profile gives (none: store).
    static int InstallModeForProfile(const foundation::PropertyListValue* profile);

private:
    core::string m_ApplicationIdentifier;
    core::string m_Version;
    core::string m_InstallerName;
    int m_InstallMode = 0;
    int m_SandboxType = 0;
};

// The process's application information.
ApplicationInfo& GetApplicationInfo();

class iPhoneMobileProvisionUtil
{
public:
    // "<application folder>/embedded.mobileprovision" when it exists, else empty.
    static std::optional<std::string> getMobileProvisionFilePath();
    static std::optional<std::string> getMobileProvisionAllContent();
    static std::optional<std::string> getMobileProvisionPlistContent();
    static std::optional<foundation::PropertyListValue> getMobileProvision();
    // The property-list text cut out of a whole profile's text.
    static std::optional<std::string> PlistContentOf(const std::string& content);
    // The profile's dictionary read out of a whole profile's text; empty when it has none.
    static std::optional<foundation::PropertyListValue> ProfileOf(const std::string& content);
};
