#include "Runtime/Misc/RegisterAllClasses.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

void RegisterAllClasses()
{
    RegisterBuiltinTypes();
    RegisterClass_EditorExtension();
    Vorla::RegisterClass_Component();
    RegisterClass_GameObject();
    RegisterClass_NamedObject();
    RegisterClass_Transform();
    UI::RegisterClass_RectTransform();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_TagManager();
    RegisterClass_PlayerSettings();
    RegisterClass_InputManager();
    RegisterClass_QualitySettings();
    RegisterClass_BuildSettings();
    RegisterClass_TimeManager();
    RegisterClass_DelayedCallManager();
    RegisterClass_RuntimeInitializeOnLoadManager();
    RegisterClass_Behaviour();
    RegisterClass_ResourceManager();
    RegisterClass_PreloadData();
}
