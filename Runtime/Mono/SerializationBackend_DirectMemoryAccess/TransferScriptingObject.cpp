/*
 * Transfers the fields of one script object by running a command queue built for its class and the
 * transfer's signature. A queue found in the script's cache is used as it is; otherwise one is
 * built on the stack, run once and dropped. The tolerant reader takes an additional path, because
 * a table of former field names has to accompany its queue, whether cached or fresh.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <type_traits>

namespace
{
// The tolerant reader also finds fields stored under their former names; the
// table is the reader's only while the script's fields are read.
template<class TransferFunction>
void RunQueue(const SerializationCommandQueue& queue, TransferFunction& transfer, const GeneralMonoObject& root,
              const AllowNameConversions* nameConversions)
{
    // Decided at compile time, so the other transfer classes need no SetAllowNameConversions.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        transfer.SetAllowNameConversions(nameConversions);
        ExecuteSerializationCommands(queue, transfer, root);
        // On the uncached path the table is a local of the caller, so the reader must not keep the
        // pointer after the run.
        transfer.SetAllowNameConversions(nullptr);
    }
    else
        ExecuteSerializationCommands(queue, transfer, root);
}
} // namespace

template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    // Without an object or class nothing is read or written, and the stream does not move.
    if (object == nullptr || klass == nullptr)
        return;
    // The flags are part of the signature, so the same class can have different queues for
    // different flags.
    const TransferRequestSignature signature = TransferRequestSignature::For<TransferFunction>(transfer.GetFlags());
    const GeneralMonoObject root = GeneralMonoObject::Whole(object, klass);
    bool depthLimitReported = false;
    const AllowNameConversions* cachedNames = nullptr;
    if (const SerializationCommandQueue* queue = FindCommandsInCache(cache, signature, depthLimitReported, &cachedNames))
    {
        RunQueue(*queue, transfer, root, cachedNames);
        return;
    }
    SerializationCommandQueueBuilder builder;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        AllowNameConversions names(true);
        // Building fills both the queue and the name table, so it has to finish before the run
        // uses them.
        BuildSerializationCommandQueueForCall(klass, signature, builder, &names);
        RunQueue(builder.commands, transfer, root, &names);
    }
    else
    {
        BuildSerializationCommandQueueForCall(klass, signature, builder);
        ExecuteSerializationCommands(builder.commands, transfer, root);
    }
}

// The template's body is in this source file, so a transfer class used from elsewhere needs an
// explicit instantiation here.
template void TransferScriptingObject(StreamedBinaryWrite<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryRead<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(RemapPPtrTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(GenerateTypeTreeTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(SafeBinaryRead&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);

void AddCommonTransferFunctionsToScriptingTraitsCache()
{
    // Traits are registered per transfer class, and the two byte orders of the reader count as
    // separate classes.
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryRead<false>>();
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryRead<true>>();
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryWrite<false>>();
    CreateAndAddScriptingTraitsToCacheFor<GenerateTypeTreeTransfer>();
    CreateAndAddScriptingTraitsToCacheFor<RemapPPtrTransfer>();
    CreateAndAddScriptingTraitsToCacheFor<SafeBinaryRead>();
}
