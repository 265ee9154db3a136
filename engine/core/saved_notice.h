#pragma once

#include <functional>

namespace engine {

// Told each time saved data has reached its file. On the desktop nobody listens; in the browser the save
// folder is a copy in memory that lasts only once written out to IndexedDB, which the web platform does
// when it hears this.
void SetSavedListener(std::function<void()> listener);
void NoteSaved();

}  // namespace engine
