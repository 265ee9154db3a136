/*
 * Keeps a single listener: setting another replaces it, and a save notice calls it synchronously
 * if one is set.
 */
#include "engine/core/saved_notice.h"

#include <utility>

namespace engine {
namespace {

std::function<void()>& Listener() {
    static std::function<void()> listener;
    return listener;
}

}  // namespace

void SetSavedListener(std::function<void()> listener) {
    Listener() = std::move(listener);
}

void NoteSaved() {
    if (Listener()) Listener()();
}

}  // namespace engine
