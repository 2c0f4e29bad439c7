#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    if (object == nullptr || klass == nullptr)
        return;
    const TransferRequestSignature signature = TransferRequestSignature::For<TransferFunction>(transfer.GetFlags());
    const GeneralMonoObject root = GeneralMonoObject::Whole(object, klass);
    bool depthLimitReported = false;
    if (const SerializationCommandQueue* queue = FindCommandsInCache(cache, signature, depthLimitReported))
    {
        ExecuteSerializationCommands(*queue, transfer, root);
        return;
    }
    SerializationCommandQueueBuilder builder;
    BuildSerializationCommandQueueForCall(klass, signature, builder);
    ExecuteSerializationCommands(builder.commands, transfer, root);
}

template void TransferScriptingObject(StreamedBinaryWrite<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryRead<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(RemapPPtrTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(GenerateTypeTreeTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
template void TransferScriptingObject(SafeBinaryRead&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);

void AddCommonTransferFunctionsToScriptingTraitsCache()
{
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryRead<false>>();
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryRead<true>>();
    CreateAndAddScriptingTraitsToCacheFor<StreamedBinaryWrite<false>>();
    CreateAndAddScriptingTraitsToCacheFor<GenerateTypeTreeTransfer>();
    CreateAndAddScriptingTraitsToCacheFor<RemapPPtrTransfer>();
    CreateAndAddScriptingTraitsToCacheFor<SafeBinaryRead>();
}
