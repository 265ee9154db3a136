#pragma once

#include <string>

namespace engine {

enum class InternetReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

// What the platform tells the game about the application itself.
class Application {
  public:
    static const std::string& ProductName();
    // The build's version (the project version in CMake).
    static const std::string& Version();
    // The read-only data shipped with the game, and the folder the game writes to.
    static std::string DataPath();
    static std::string PersistentDataPath();

    // A desktop has no carrier network to ask: reachability is a setting, reachable unless turned off
    // (CUBEFILL_OFFLINE=1 in the environment, or SetInternetReachability from the command line).
    static InternetReachability GetInternetReachability();
    static void SetInternetReachability(InternetReachability value);
};

}  // namespace engine
