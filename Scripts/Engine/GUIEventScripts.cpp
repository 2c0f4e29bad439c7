#include "Scripts/Engine/GUIEventScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

namespace VorlaEngineScripts
{
void GUIEventConstruct(EventScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Init(System.Int32)", &self->header, int32_t(0));
}

void GUIEventConstructForDisplay(EventScript* self, int32_t displayIndex)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Init(System.Int32)", &self->header, displayIndex);
}

namespace
{
void Cleanup(EventScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Cleanup()", &self->header);
}

} // namespace

void GUIEventFinalize(EventScript* self)
{
    if (self->m_Ptr != nullptr)
        Cleanup(self);
}

EventScript* NewGUIEvent()
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", "Event");
    auto* event = reinterpret_cast<EventScript*>(dravik_object_new(klass));
    GUIEventConstruct(event);
    return event;
}

bool GUIEventPop(EventScript* outEvent)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Event::PopEvent(VorlaEngine.Event)", outEvent != nullptr ? &outEvent->header : nullptr);
}

int32_t GUIEventRawType(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_rawType()", &self->header);
}

int32_t GUIEventType(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_type()", &self->header);
}

int32_t GUIEventKeyCode(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_keyCode()", &self->header);
}

int32_t GUIEventModifiers(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_modifiers()", &self->header);
}

char16_t GUIEventCharacter(EventScript* self)
{
    return VORLA_INTERNAL_CALL(char16_t, "VorlaEngine.Event::get_character()", &self->header);
}

DravikString* GUIEventCommandName(EventScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Event::get_commandName()", &self->header);
}

DravikString* GUIUtilityGetSystemCopyBuffer()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.GUIUtility::get_systemCopyBuffer()");
}

void GUIUtilitySetSystemCopyBuffer(DravikString* text)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIUtility::set_systemCopyBuffer(System.String)", text);
}

} // namespace VorlaEngineScripts
