#pragma once

// Registers every component type a shipped template may use with the template registry: the engine's
// and the object pools' OfflineData family. Game component types that templates carry are registered
// here too, so the compiler knows every type the game does.
void RegisterTemplateTypes();
