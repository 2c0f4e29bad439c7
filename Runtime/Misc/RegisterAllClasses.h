#pragma once
// Registers the engine classes of the player and the libraries below it with
// the type registry; start-up and the data builder call it once. Main thread.
void RegisterAllClasses();
