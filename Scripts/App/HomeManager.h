#pragma once
// HomeManager: the live readings screen. Every frame it redraws one card per
// meter of the plug-in's lists (title, indicator icons, lost marker, the
// readings chosen by seven switches), restarts scanning when a meter falls
// silent, and stays frozen while a meter is connected. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>
#include <string>
#include <string_view>

struct DravikClassDefinition;

namespace App
{
struct HomeManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikArray* deviceCards;      // GameObject[]
    DravikArray* cardTitles;       // texts
    DravikArray* cardReadings;     // texts
    DravikArray* indicator2Icons;  // GameObject[]
    DravikArray* indicator1Icons;  // GameObject[]
    DravikArray* lostMarkers;      // GameObject[]
    bool showVelocity;
    bool showVolume;
    bool showTemperature;
    bool showHumidity;
    bool showWetBulb;
    bool showDewPoint;
    bool showCO2;
    static constexpr const char* kScriptClassName = "HomeManager";
};

void HomeManagerUpdate(HomeManagerScript* self);
// The card's readings text of a split line (at least the reading line's
// fields), or false to leave it unchanged.
bool HomeReadings(const HomeManagerScript& switches, std::span<const std::string_view> fields, std::string& text);

std::span<const DravikClassDefinition> GetHomeManagerScriptClasses();
} // namespace App
