#pragma once
// The displays the player renders to, as the shell's display manager reports
// them. Until the shell installs its own, there is one display, index 0,
// always active. Main thread only.

class PlayerDisplayManager
{
public:
    virtual ~PlayerDisplayManager() {}
    // Once, in the first start-up stage after the screen manager exists.
    virtual bool Initialize() { return true; }
    virtual int DisplayCount() { return 1; }
    virtual bool DisplayActiveAt(int index) { return index == 0; }
    // Makes the screen manager describe this display.
    virtual void SetupDisplay(int) {}
};

// Null restores the default. The caller keeps ownership.
void SetPlayerDisplayManager(PlayerDisplayManager* manager);
PlayerDisplayManager& GetPlayerDisplayManager();
