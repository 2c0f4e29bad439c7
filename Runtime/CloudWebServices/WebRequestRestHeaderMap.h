#pragma once
// The REST client's header maps: name and value strings under the web-request
// label, with the request side's setters and lookup.

#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"

typedef HeaderHelper WebRequestRestHeaderMap;
