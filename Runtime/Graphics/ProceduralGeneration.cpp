// Linking batches of material records into one graph and computing a
// record's outputs through the kit. Procedural worker thread.
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/SubstanceData.h"
#include "Runtime/Graphics/SubstanceSystem.h"

#include <algorithm>

namespace
{
constexpr unsigned kLinkerVersion = 0x10001;
constexpr unsigned kLinkerEngine = 0x1B;

// Owns one linker context and the handle made from it. The destructor releases both, so the early
// returns in the functions below need no clean-up code for them.
struct Linker
{
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* handle = nullptr;

    // A false return can leave the context made and the handle null; the destructor tests each
    // one, so a half-built linker still cleans up. The callback is set before the handle exists,
    // so it is in force for the first push.
    bool Init(bool withCallback)
    {
        if (substanceLinkerContextInit(&context, kLinkerVersion, kLinkerEngine) != 0)
            return false;
        if (withCallback
            && substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                                 &ProceduralHandleUIDConflict) != 0)
            return false;
        return substanceLinkerHandleInit(&handle, context) == 0;
    }
    ~Linker()
    {
        if (handle != nullptr)
            substanceLinkerHandleRelease(handle);
        if (context != nullptr)
            substanceLinkerContextRelease(context);
    }
};

void MarkBroken(ProceduralMaterialData& record)
{
    record.flags |= ProceduralMaterialData::kBroken;
}

void ErrorFor(const ProceduralMaterialData& record, const core::string& text)
{
    ErrorStringObject(text.c_str(), record.materialInstanceID);
}

// Reads the stored identifiers of a record whose inputs were never linked.
bool ReadInputIdentifiers(ProceduralMaterialData& record)
{
    // Links the archive alone in a private linker and reads each identifier at the input's saved
    // index. No collision callback is set, so this trial link cannot change the record that
    // m_PackedSubstance points to.
    const SubstanceArchiveData* archive = record.archiveData;
    Linker linker;
    if (archive == nullptr || !linker.Init(false)
        || substanceLinkerHandlePushAssemblyMemory(linker.handle, archive->packageBytes.data(),
                                                   archive->packageBytes.size()) != 0)
        return false;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    SubstanceHandle_* engine = nullptr;
    if (substanceLinkerHandleLink(linker.handle, &bytes, &size) != 0
        || substanceHandleInit(&engine, GetSubstanceSystem().GetKitContext(), bytes, size, nullptr) != 0)
        return false;
    for (SubstanceInput& input : record.inputs)
    {
        SubstanceInputDesc desc;
        if (substanceHandleGetInputDesc(engine, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.identifier;
    }
    substanceHandleRelease(engine);
    return true;
}

// True for the size and seed inputs of a record whose flag asks for them to be fixed at link time.
// Such an input may be absent from the linked graph, so PackSubstances accepts a failed lookup for
// it and ApplyInputs does not push its value.
bool IsConstant(const ProceduralMaterialData& record, const SubstanceInput& input)
{
    return (record.flags & ProceduralMaterialData::kConstOutputSizeAndSeed) != 0 && IsSubstanceOutputSizeOrSeed(input.name);
}
} // namespace

void ProceduralMaterial::SetMaterialsBroken(std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* record : list)
        MarkBroken(*record);
}

// Wraps the linked bytes in a shared object and hands it to data. On failure it marks the batch
// broken and also releases data, so the caller must return without using or releasing data again.
bool ProceduralMaterial::AddSubstanceGraphData(SubstanceData* data, const unsigned char* bytes, int size,
                                               std::vector<ProceduralMaterialData*>& packed)
{
    // A negative size is passed on as 0, because a direct cast to size_t would turn -1 into a huge
    // length.
    SharedBinaryData* graph = SharedBinaryData::Create(bytes, size_t(size > 0 ? size : 0));
    if (graph == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        SetMaterialsBroken(packed);
        data->Release();
        return false;
    }
    data->SetSubstanceData(graph);
    graph->Release();
    return true;
}

// Called by the linker when an identifier has to change from previous to next. The arguments name
// no record, so the target is read from m_PackedSubstance. Matching goes by the stored identifier
// and the new value goes into the current one, so the stored one is still there to start from at
// the next link.
void ProceduralHandleUIDConflict(SubstanceLinkerHandle_*, int kind, uint32_t previous, uint32_t next)
{
    ProceduralMaterialData* record = ProceduralMaterial::m_PackedSubstance;
    if (record == nullptr)
        return;
    if (kind == 0)
    {
        // There is no early exit, because one output can be a texture's own source and also the
        // alpha source of several others. With previous 5 and next 9, each texture that stores
        // alpha 5 gets current alpha 9.
        for (ProceduralTextureData& texture : record->textures)
        {
            if (texture.StoredUID() == previous)
                texture.SetCurrentUID(next);
            if (texture.StoredAlphaUID() == previous)
                texture.SetCurrentAlphaUID(next);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : record->inputs)
            if (input.internalIdentifier == previous)
            {
                input.linkedIdentifier = next;
                break;
            }
    }
}

// Replaces each texture's output by a new one with the channel layout its usage and format need.
// Returns 0 or the first kit error. Textures handled before an error already carry new
// identifiers, so the caller drops the whole record.
int ProceduralShuffleOutputs(SubstanceLinkerHandle_* handle, std::vector<ProceduralTextureData>& textures,
                             std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureData& record : textures)
    {
        // Keeps the identifier the pushed assembly uses, since the current one is overwritten
        // below with that of the created output.
        record.sourceIdentifier = record.CurrentUID();
        const uint32_t source = record.sourceIdentifier;
        SubstanceLinkerOutputDesc desc{};
        // A component names a source output, a channel in it and the levels that 0 and 1 map to.
        // The starting point is a straight copy of channels 0 to 2 from the texture's own source.
        SubstanceLinkerOutputComponent r{source, 0, 0, 1}, g{source, 1, 0, 1}, b{source, 2, 0, 1}, a{source, 0, 0, 1};
        // Levels 1 and 1 give a constant 1, and levels 1 and 0 invert. Red and blue are therefore
        // filled with 1, green holds channel 1 inverted (0.25 becomes 0.75) and alpha carries
        // channel 0.
        if (record.usageMode == 3)
        {
            desc.levelsApply = 1;
            r = {source, 1, 1, 1};
            g = {source, 1, 1, 0};
            b = {source, 1, 1, 1};
            a = {source, 0, 0, 1};
        }
        else if (record.usageMode == 4)
        {
            desc.levelsApply = 1;
            r = {source, 0, 0, 1};
            g = {source, 1, 1, 0};
            b = {source, 2, 0, 1};
            a = {source, 3, 0, 1};
        }
        else
        {
            // Alpha comes from another output only when a source is set and its current identifier
            // is not 0; otherwise the texture's own output supplies it. A grayscale source is read
            // from channel 0, a colour one from channel 3.
            const uint32_t alpha = record.alphaSource != 0 && record.CurrentAlphaUID() != 0 ? record.CurrentAlphaUID() : source;
            a = {alpha, record.alphaSourceIsGrayscale ? 0u : 3u, 0, 1};
            if (record.alphaSourceIsInverted)
            {
                // Swapped levels invert alpha. The other channels keep levels 0 and 1, so turning
                // levels on leaves them unchanged.
                desc.levelsApply = 1;
                a.levelMin = 1;
                a.levelMax = 0;
            }
        }
        if (record.textureFormat == kTexFormatARGB32)
        {
            desc.components[0] = a;
            desc.components[1] = r;
            desc.components[2] = g;
            desc.components[3] = b;
        }
        else
        {
            desc.components[0] = r;
            desc.components[1] = g;
            desc.components[2] = b;
            desc.components[3] = a;
        }
        // A format without a case here goes to the kit as 0, so a newly supported compressed
        // format needs its own entry.
        int kitFormat = 0;
        switch (record.textureFormat)
        {
        case kTexFormatDXT1: kitFormat = 1; break;
        case kTexFormatDXT5: kitFormat = 17; break;
        case kTexFormatRGFloat: kitFormat = 80; break;
        case kTexFormatRGBAFloat: kitFormat = 64; break;
        case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4: kitFormat = 7; break;
        case kTexFormatETC_RGB4: kitFormat = 11; break;
        default: break;
        }
        uint32_t created = 0;
        if (int error = substanceLinkerHandleCreateOutput(handle, &created, kitFormat, record.mipmaps, 2, &desc))
            return error;
        record.SetCurrentUID(created);
        // A texture that takes alpha from another output also depends on that output's inputs. If
        // an input lists 7 and texture 9 uses 7 as alpha, the input ends up listing 7 and 9. The
        // sets hold stored identifiers, because ApplyOutputs compares them with StoredUID.
        if (record.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(record.StoredAlphaUID()) != 0)
                    input.alteredTexturesUID.insert(record.StoredUID());
    }
    return 0;
}

// Links the usable records of list into one graph, starts one engine on it and shares the
// resulting SubstanceData among them. An error that belongs to one record breaks and drops that
// record; an error in a common step breaks all records still in the batch.
void ProceduralMaterial::PackSubstances(std::vector<ProceduralMaterialData*>& list)
{
    if (list.empty())
        return;
    Linker linker;
    if (!linker.Init(true))
    {
        ErrorString("Failed to initialize substance linker");
        SetMaterialsBroken(list);
        return;
    }
    std::vector<ProceduralMaterialData*> packed;
    for (ProceduralMaterialData* record : list)
    {
        if (record->IsBroken() || record->loadingBehavior == ProceduralMaterialData::kBakeAndDiscard)
            continue;
        SubstanceArchiveData* archive = record->archiveData;
        if (archive == nullptr)
        {
            MarkBroken(*record);
            continue;
        }
        // Must be set before the push below, because the collision callback finds the record
        // through it.
        m_PackedSubstance = record;
        // Goes back to the stored identifiers first: the current ones may hold values from an
        // earlier link, and the callback rewrites just those that collide.
        for (ProceduralTextureData& texture : record->textures)
            texture.SetCurrentUID(texture.StoredUID());
        // A 0 in the first input is taken to mean that no identifier of this record was read yet.
        // linkedIdentifier is copied after this step, since it needs them filled in.
        if (!record->inputs.empty() && record->inputs[0].internalIdentifier == 0 && !ReadInputIdentifiers(*record))
        {
            ErrorFor(*record, "Failed to initialize substance linker");
            MarkBroken(*record);
            continue;
        }
        for (SubstanceInput& input : record->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralTextureData& texture : record->textures)
            texture.SetCurrentAlphaUID(texture.StoredAlphaUID());
        // One push brings in the whole package, so a second record with another prototype name
        // needs none. A repeated name does need one: two records of the same prototype must have
        // separate copies of the graph, and the collision callback then gives the second copy its
        // own identifiers.
        if (!archive->pushed || archive->pushedNames.count(record->prototypeName) != 0)
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker.handle, archive->packageBytes.data(),
                                                        archive->packageBytes.size()) != 0)
            {
                ErrorFor(*record, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                MarkBroken(*record);
                continue;
            }
        }
        // Marked only after a successful push, so that after a failure the next record of this
        // archive tries again.
        archive->pushed = true;
        archive->pushedNames.insert(record->prototypeName);
        // Has to follow the push, because collisions change the current identifiers that the new
        // outputs are built from.
        if (int error = ProceduralShuffleOutputs(linker.handle, record->textures, record->inputs))
        {
            ErrorFor(*record, Format("Failed to pack substance (ShuffleOutputs, %d)", error));
            MarkBroken(*record);
            continue;
        }
        if ((record->flags & ProceduralMaterialData::kConstOutputSizeAndSeed) != 0)
            for (SubstanceInput& input : record->inputs)
            {
                if (!IsSubstanceOutputSizeOrSeed(input.name))
                    continue;
                // The values are fixed in the graph as integers, so a fraction is cut off: 9.7
                // becomes 9.
                const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                           int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                if (substanceLinkerConstifyInput(linker.handle, input.linkedIdentifier, values) != 0)
                    break;
            }
        packed.push_back(record);
    }
    m_PackedSubstance = nullptr;
    // The push marks live in the archives but describe this call's linker. Left set, they would
    // make the next call, with a new linker, skip a push it needs. The loop walks list and not
    // packed, because a record dropped after its push has marked its archive too.
    auto resetPushes = [&list] {
        for (ProceduralMaterialData* record : list)
            if (record->archiveData != nullptr)
            {
                record->archiveData->pushed = false;
                record->archiveData->pushedNames.clear();
            }
    };

    if (!packed.empty())
    {
        if (substanceLinkerHandleSelectOutputs(linker.handle, 2, 0) != 0)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            SetMaterialsBroken(packed);
            resetPushes();
            return;
        }
        // Walks backwards so that erasing entry i does not move the entries still to be visited.
        // The break is needed because packed[i] is then another record or past the end.
        for (size_t i = packed.size(); i-- > 0;)
            for (const ProceduralTextureData& texture : packed[i]->textures)
                if (int error = substanceLinkerHandleSelectOutputs(linker.handle, 1, texture.CurrentUID()))
                {
                    ErrorFor(*packed[i], Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", error));
                    MarkBroken(*packed[i]);
                    packed.erase(packed.begin() + std::ptrdiff_t(i));
                    break;
                }
    }
    if (packed.empty())
    {
        resetPushes();
        return;
    }

    SubstanceData* data = SubstanceData::Create();
    if (data == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        SetMaterialsBroken(packed);
        resetPushes();
        return;
    }
    size_t linkedSize = 0;
    ProceduralMaterialData& first = *packed[0];
    // Reuse is limited to a batch of one: the saved bytes are filed under a single prototype name,
    // while a larger batch links several records together.
    const bool share = packed.size() == 1 && (first.flags & ProceduralMaterialData::kShareLinkedGraph) != 0;
    SharedBinaryData* stored = share ? first.archiveData->FindLinkedBinaryData(first.prototypeName) : nullptr;
    if (stored != nullptr)
        data->SetSubstanceData(stored);
    else
    {
        const uint8_t* bytes = nullptr;
        if (substanceLinkerHandleLink(linker.handle, &bytes, &linkedSize) != 0)
        {
            ErrorFor(first, "Failed to pack substances (substanceLinkerHandleLink)");
            SetMaterialsBroken(packed);
            data->Release();
            resetPushes();
            return;
        }
        // Failing to save is not fatal. It gives a warning, and the bytes then go into data
        // directly, as for a graph that is not shared.
        bool saved = false;
        if (share)
        {
            saved = first.archiveData->SaveLinkedBinaryData(first.prototypeName, bytes, int(linkedSize));
            if (saved)
                data->SetSubstanceData(first.archiveData->FindLinkedBinaryData(first.prototypeName));
            else
                WarningString(Format("Failed to save SBSBIN data for material %s", first.prototypeName.c_str()).c_str());
        }
        if (!saved && !AddSubstanceGraphData(data, bytes, int(linkedSize), packed))
        {
            resetPushes();
            return;
        }
    }
    resetPushes();

    if (substanceHandleInit(&data->handle, GetSubstanceSystem().GetKitContext(), data->linkedGraph->bytes,
                            stored != nullptr ? 0 : linkedSize, nullptr) != 0)
    {
        data->handle = nullptr;
        ErrorFor(first, "Failed to pack substances (substanceHandleInit)");
        SetMaterialsBroken(packed);
        data->Release();
        return;
    }
    for (ProceduralMaterialData* record : packed)
    {
        bool missing = false;
        for (SubstanceInput& input : record->inputs)
        {
            // Indices belong to one linked graph, so each is looked up again by identifier. The
            // search ends at the first index the kit rejects, and uint32_t(-1) remains as the mark
            // for not found.
            input.internalIndex = uint32_t(-1);
            SubstanceInputDesc desc;
            for (unsigned index = 0; substanceHandleGetInputDesc(data->handle, index, &desc) == 0; ++index)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            if (input.internalIndex == uint32_t(-1) && !IsConstant(*record, input))
                missing = true;
        }
        if (missing)
        {
            ErrorFor(*record, "Failed to pack substances (SubstanceInputDesc)");
            MarkBroken(*record);
            continue;
        }
        // Each record that accepts the graph holds its own reference: three records make three
        // Retain calls, and the Release after the loop gives up the one this function held. A
        // record with a missing input takes none and keeps its earlier graph.
        data->Retain();
        data->firstGenerationsPending.fetch_add(1);
        record->flags |= ProceduralMaterialData::kFirstGenerationPending;
        if (record->substanceData != nullptr)
            record->substanceData->Release();
        record->substanceData = data;
    }
    data->Release();
}

// Sends the error to the main thread as a message, with the instance ID to tie it to the material.
void ProceduralMaterialData::ReportError(const char* text, uint32_t code) const
{
    SubstanceSystem::SubstanceMessage message;
    message.type = SubstanceSystem::SubstanceMessage::kError;
    message.first.ids.instanceID = materialInstanceID;
    message.first.ids.value = code;
    message.second.text = text;
    GetSubstanceSystem().SubmitMainThreadMessage(message, true);
}

// Runs twice per generation. The first pass pushes values and collects the stored identifiers of
// the textures they affect; the second pushes hints and clears the flags. Clearing them in the
// first pass would hide the changes from the second.
void ProceduralMaterialData::ApplyInputs(bool& changed, bool firstPass, SubstanceUIDSet& altered)
{
    SubstanceHandle_* handle = substanceData->handle;
    int imageIndex = 0;
    for (SubstanceInput& input : inputs)
    {
        const bool image = input.internalType == SubstanceInput::kInternalImage;
        // Counted before the skips below, so that the number keeps matching the input's place in
        // textureInputs. For inputs float, image, float, image it is -1, 0, -1, 1.
        const int thisImage = image ? imageIndex++ : -1;
        const bool constant = IsConstant(*this, input);
        const bool apply = (input.flags & SubstanceInput::kApplyAtNextGeneration) != 0;
        if (constant && !apply)
            continue;
        if (apply)
            changed = true;
        if (firstPass)
        {
            if (!(apply || (input.flags & SubstanceInput::kValueChanged) != 0 || image))
                continue;
            // A constant has no value to push, but the textures that depend on it are still added
            // to altered below.
            if (!constant)
            {
                int error = 0;
                const int type = input.internalType;
                if (type >= 0 && type <= 3)
                    error = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, input.value.scalar, nullptr);
                else if (type == 4 || (type >= 8 && type <= 10))
                {
                    const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                               int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                    error = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, values, nullptr);
                }
                else if (image)
                {
                    if (size_t(thisImage) >= textureInputs.size())
                    {
                        ReportError("Failed to apply substance input image", 0);
                        continue;
                    }
                    error = substanceHandlePushSetInput(handle, 0, input.internalIndex, type,
                                                        &textureInputs[size_t(thisImage)].desc, nullptr);
                }
                else if (type == SubstanceInput::kInternalString)
                {
                    input.RebuildUTF32String();
                    error = substanceHandlePushSetInput(handle, 0, input.internalIndex, type,
                                                        input.utf32String->text.data(), nullptr);
                }
                else
                {
                    ReportError("Unsupported substance input type", 0);
                    continue;
                }
                if (error != 0)
                    ReportError("Failed to apply substance input", 0);
            }
            altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        else
        {
            // kPushAsHint stays set and causes a hint again next time, while kValueChanged is used
            // up here. An input with kNoHint keeps kValueChanged, so a later first pass pushes its
            // value again.
            if ((input.flags & (SubstanceInput::kValueChanged | SubstanceInput::kPushAsHint)) != 0
                && (input.flags & SubstanceInput::kNoHint) == 0)
            {
                if (int error = substanceHandlePushSetInput(handle, kSubstanceInputHint, input.internalIndex,
                                                            input.internalType, nullptr, nullptr))
                    ReportError("Failed to apply substance input as hint", uint32_t(error));
                changed = true;
                input.flags &= ~uint32_t(SubstanceInput::kValueChanged);
            }
            if (apply)
            {
                changed = true;
                input.flags &= ~uint32_t(SubstanceInput::kApplyAtNextGeneration);
            }
        }
    }
}

// Requests the outputs in altered that are not in cached. Both sets hold stored identifiers, while
// the kit and the output records go by current ones, so the two kinds must not be mixed. With
// altered {3, 4} and cached {4}, only the texture stored as 3 is requested.
void ProceduralMaterialData::ApplyOutputs(bool& changed, bool firstPass, SubstanceUIDSet& altered,
                                          const SubstanceUIDSet& cached)
{
    if (firstPass)
        for (const ProceduralTextureData& record : textures)
            if (record.textureInstanceID != 0 && !record.valid)
            {
                altered.insert(record.StoredUID());
                changed = true;
            }
    SubstanceSystem& system = GetSubstanceSystem();
    system.GetOutputRecords().clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureData& record : textures)
        if (record.textureInstanceID != 0 && altered.count(record.StoredUID()) != 0
            && cached.count(record.StoredUID()) == 0)
        {
            system.GetOutputRecords()[record.CurrentUID()] = record;
            list.push_back(record.CurrentUID());
        }
    if (list.empty())
    {
        // Emptying altered in the first pass leaves the second pass with nothing too, so changed
        // ends up false and hints alone do not start a computation.
        altered.clear();
        changed = false;
        return;
    }
    if (int error = substanceHandlePushOutputs(substanceData->handle, firstPass ? 2 : 0x802, list.data(),
                                               unsigned(list.size()), nullptr))
        ReportError("Failed to apply substance texture outputs", uint32_t(error));
}

// Computes one record. Returns true when it stopped early or went through a computation, and false
// when nothing needed computing and the handle was just flushed.
bool ProceduralMaterialData::ProcessTextures(Outputs&)
{
    if (IsBroken() || substanceData == nullptr || substanceData->handle == nullptr)
        return true;
    SubstanceSystem& system = GetSubstanceSystem();
    SubstanceUIDSet cached;
    if (PreProcess(cached))
    {
        for (SubstanceInput& input : inputs)
            input.flags &= ~uint32_t(SubstanceInput::kApplyAtNextGeneration);
        flags &= ~uint32_t(kRegenerateAll);
        return true;
    }
    system.UpdateMemoryBudget(substanceData);
    const bool regenerateAll = (flags & kRegenerateAll) != 0;
    flags &= ~uint32_t(kRegenerateAll);
    bool changed = false;
    SubstanceUIDSet altered;
    ApplyInputs(changed, true, altered);
    if (regenerateAll || (flags & kReadable) != 0)
        for (const ProceduralTextureData& record : textures)
            altered.insert(record.StoredUID());
    ApplyOutputs(changed, true, altered, cached);
    ApplyInputs(changed, false, altered);
    ApplyOutputs(changed, false, altered, cached);
    SubstanceHandle_* handle = substanceData->handle;
    if (regenerateAll || (flags & kReadable) != 0 || changed)
    {
        // A failed start is reported, but the handle is still flushed and PostProcess still runs.
        if (int error = substanceHandleStart(handle, 0))
            ReportError("Failed to start substance computation", uint32_t(error));
        substanceHandleFlush(handle);
        PostProcess(system.GetCurrentOutputs(), cached);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}
