#pragma once
// The entry points through which native objects that carry a script object
// (script components) transfer its serialized fields: the class's cached
// queue for the transfer's signature, or one built for this call, run against
// the object. The caller has opened whatever node the fields belong under.
// Any thread that performs the transfer.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

struct MonoScriptCache;
template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class GenerateTypeTreeTransfer;
class RemapPPtrTransfer;

// The object must be a live script object of the class; the cache may be null.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache);

extern template void TransferScriptingObject(StreamedBinaryWrite<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptingObject(StreamedBinaryRead<false>&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptingObject(RemapPPtrTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptingObject(GenerateTypeTreeTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
extern template void TransferScriptingObject(SafeBinaryRead&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);
