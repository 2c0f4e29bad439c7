#include "Runtime/GI/Enlighten/RadiosityDataManager.h"


bool ProbeSetPositions::Load(Geo::IGeoStream&) { return false; }
void SystemCoreData::ReleaseData() {}
void SystemCoreData::ReleaseTextureData() {}
bool SystemCoreData::AllocateTextureData() { return false; }
uint8_t* SystemCoreData::GetAlbedoTextureData() { return nullptr; }
uint8_t* SystemCoreData::GetEmissiveTextureData() { return nullptr; }
Enlighten::AlbedoBuffer* SystemCoreData::GetAlbedoBuffer() { return nullptr; }
Enlighten::EmissiveBuffer* SystemCoreData::GetEmissiveBuffer() { return nullptr; }
Enlighten::DynamicMaterialWorkspace* SystemCoreData::GetDynamicMaterialWorkspace() { return nullptr; }
bool SystemCoreData::GetAlbedoSize(int&, int&) const { return false; }
void ProbeSetData::ReleaseData() {}

RadiosityDataManager::~RadiosityDataManager() {}
bool RadiosityDataManager::AddInputWorkspace(const core::string&, const Hash128&) { return false; }
bool RadiosityDataManager::AddVisibilityData(const core::string&, const Hash128&) { return false; }
bool RadiosityDataManager::AddAlbedoData(const core::string&, const Hash128&) { return false; }
bool RadiosityDataManager::AddRadiosityData(const core::string&, const Hash128&) { return false; }
bool RadiosityDataManager::AddProbeSetData(const core::string&, const Hash128&) { return false; }
void RadiosityDataManager::RemoveSystemCoreData(const Hash128&) {}
void RadiosityDataManager::RemoveProbeSetData(const Hash128&) {}
void RadiosityDataManager::AppendPending() {}
void RadiosityDataManager::PurgeSystems(const SortedHashArray<Hash128>&) {}
void RadiosityDataManager::PurgeProbeSets(const SortedHashArray<Hash128>&) {}
SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128&) { return nullptr; }
ProbeSetData* RadiosityDataManager::GetProbeSetData(const Hash128&) { return nullptr; }
int RadiosityDataManager::LoadSystemsData(const core::string&, const SortedHashArray<Hash128>&, int budgetMs) { return budgetMs; }
int RadiosityDataManager::LoadProbeSetsData(const core::string&, const SortedHashArray<Hash128>&, int budgetMs) { return budgetMs; }
bool RadiosityDataManager::LoadDataTimeSliced(int, int, const LightmapSettings&) { return true; }
