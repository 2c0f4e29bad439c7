#pragma once
// The script "ShareSheet": a share request over the platform share sheet,
// reached through internal calls. `new ShareSheet()` makes the request;
// SetText, AddFile (a full path; one naming no file is refused with an error
// log) and Share (the files and text go to the share target; an empty request
// shares nothing). Main thread; the request is freed with the object.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>
#include <span>
#include <vector>

struct DravikClassDefinition;

namespace App
{
struct ShareSheetScript
{
    DravikObject header;
    int32_t request;
};

// Enters the native side of the class's internal calls; any time before
// the first call, more than once is harmless.
void RegisterShareSheetInternalCalls();

std::span<const DravikClassDefinition> GetShareSheetScriptClasses();

// A managed ShareSheet, so that its request is released with it, and a call
// of one of its methods; exceptions are raised on to the caller.
DravikObject* NewShareRequest();
void CallShareSheet(DravikObject* request, const char* method, std::vector<void*> arguments);
} // namespace App
