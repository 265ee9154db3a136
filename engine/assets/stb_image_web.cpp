// The web build compiles stb_image's implementation itself: on the desktop it comes from Debian's
// libstb shared library, which the browser cannot load.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
