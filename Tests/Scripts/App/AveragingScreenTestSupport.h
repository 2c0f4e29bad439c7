#pragma once
// The rows, unit labels, value texts and notices of an averaging screen,
// made as scene objects, canvas rich texts and a legacy counter.

#include "Tests/Scripts/App/AppTestSupport.h"

namespace AppTests
{
struct ScreenParts
{
    VorlaEngineScripts::GameObjectScript* rows[App::kQuantityCount];
    App::LabelScript* units[App::kQuantityCount];
    App::LabelScript* values[App::kQuantityCount];
    UIScripts::TextScript* counter;
    VorlaEngineScripts::GameObjectScript* lostNotice;
    VorlaEngineScripts::GameObjectScript* savedNotice;

    // Copies the parts into the screen's fields of the same names.
    template<class Screen>
    void Into(Screen* screen)
    {
        for (int q = 0; q < App::kQuantityCount; ++q)
        {
            screen->rows[q] = rows[q];
            screen->units[q] = units[q];
            screen->values[q] = values[q];
        }
        screen->lostNotice = lostNotice;
        screen->savedNotice = savedNotice;
    }
};

inline ScreenParts MakeScreenParts(AppScreenTest& test)
{
    ScreenParts parts{};
    for (int q = 0; q < App::kQuantityCount; ++q)
    {
        parts.rows[q] = test.NewObject(("row" + std::to_string(q)).c_str());
        parts.units[q] = test.NewLabel(("unit" + std::to_string(q)).c_str());
        parts.values[q] = test.NewLabel(("value" + std::to_string(q)).c_str());
    }
    parts.counter = test.NewText("counter");
    parts.lostNotice = test.NewObject("lost");
    parts.savedNotice = test.NewObject("saved");
    App::Show(parts.lostNotice, false);
    App::Show(parts.savedNotice, false);
    return parts;
}
} // namespace AppTests
