#pragma once

#include <string_view>

namespace engine {

// Whether a GL renderer's name is that of a software rasteriser (llvmpipe, softpipe, swrast,
// SwiftShader, ...) rather than a GPU.
bool IsSoftwareRendererName(std::string_view name);

// The samples per pixel to ask a new context for. `requested` is WindowOptions::msaaSamples: a count
// as given (0 or less for none), or WindowOptions::kAutoMsaa for 4 on a GPU and none on a software
// rasteriser, where every extra sample is paid on the CPU. In a browser the choice must be made before the
// canvas's first context, which the canvas then keeps for good.
int ChooseMsaaSamples(int requested, bool softwareRendered);

// What the renderer may count on once the context exists: the samples the default framebuffer reports
// (GL_SAMPLES), whatever was asked for. A context can come back with fewer (a browser's own choice, a
// config without them) or with none at all.
int GrantedMsaaSamples(int reportedSamples);

}  // namespace engine
