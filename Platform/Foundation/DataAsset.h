#pragma once
// Data assets of the app's asset catalog. On Linux the catalog is a folder of
// files (one file per asset, named by the asset's name); an asset is loaded
// whole, as the platform's data assets are.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace foundation
{
class DataAsset
{
public:
    // The asset of that name, or null. Names with an empty, "." or ".."
    // component, and names that lead outside the catalog, have no asset.
    static std::unique_ptr<DataAsset> WithName(const std::string& name);

    // The catalog folder; the shell sets it at start-up. Empty: no assets.
    static void SetCatalogFolder(const std::string& folder);
    static std::string CatalogFolder();

    const std::string& Name() const { return m_Name; }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::string m_Name;
    std::vector<uint8_t> m_Data;
};
} // namespace foundation
