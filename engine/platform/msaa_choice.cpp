/*
 * Settles multisampling by plain calculation, with no GL or SDL call: who rasterises, how many
 * samples to ask for, how many were granted.
 */
#include "engine/platform/msaa_choice.h"

#include "engine/platform/window.h"

namespace engine {

bool IsSoftwareRendererName(std::string_view name) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (name.find(soft) != std::string_view::npos) return true;
    return false;
}

int ChooseMsaaSamples(int requested, bool softwareRendered) {
    // Tested before the sign check, because kAutoMsaa is -1 and would otherwise come out as 0.
    if (requested == WindowOptions::kAutoMsaa) return softwareRendered ? 0 : 4;
    return requested > 0 ? requested : 0;
}

int GrantedMsaaSamples(int reportedSamples) {
    return reportedSamples > 0 ? reportedSamples : 0;
}

}  // namespace engine
