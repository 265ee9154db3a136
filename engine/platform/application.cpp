/*
 * Answers questions about the application's name, version, folders and network. The folders come
 * from Paths, while reachability is a process-wide setting that falls back to the environment.
 */
#include "engine/platform/application.h"

#include <cstdlib>
#include <optional>

#include "engine/platform/paths.h"

#ifndef CUBEFILL_VERSION
#define CUBEFILL_VERSION "0.0.0"
#endif

namespace engine {
namespace {

std::optional<InternetReachability>& ReachabilityOverride() {
    // Empty until SetInternetReachability is called; after that the environment is no longer
    // consulted.
    static std::optional<InternetReachability> value;
    return value;
}

}  // namespace

const std::string& Application::ProductName() {
    static const std::string name = "cubefill";
    return name;
}

const std::string& Application::Version() {
    static const std::string version = CUBEFILL_VERSION;
    return version;
}

std::string Application::DataPath() {
    return Paths::DataFolder();
}

std::string Application::PersistentDataPath() {
    return Paths::SaveFolder();
}

InternetReachability Application::GetInternetReachability() {
    if (ReachabilityOverride()) return *ReachabilityOverride();
    const char* offline = std::getenv("CUBEFILL_OFFLINE");
    // Only the exact value 1 means offline; "true" or "0" still counts as reachable.
    if (offline && std::string(offline) == "1") return InternetReachability::NotReachable;
    return InternetReachability::ReachableViaLocalArea;
}

void Application::SetInternetReachability(InternetReachability value) {
    ReachabilityOverride() = value;
}

}  // namespace engine
