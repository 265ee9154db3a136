# The libraries of the web build, under the target names the desktop build's find_package calls give.
# The C libraries are the ones scripts/web-libs builds from Debian's source packages into
# CUBEFILL_WEB_LIBS (build/web-libs/prefix); the header-only ones are Debian's -dev headers, reached
# through links in a folder of their own: -isystem /usr/include would let glibc's headers shadow
# emscripten's.
set(CUBEFILL_WEB_LIBS "${CMAKE_SOURCE_DIR}/build/web-libs/prefix" CACHE PATH
    "Where scripts/web-libs installed the C libraries built for the web")
if(NOT EXISTS "${CUBEFILL_WEB_LIBS}/lib/libSDL2.a")
  message(FATAL_ERROR "No web C libraries in ${CUBEFILL_WEB_LIBS}: run scripts/web-libs (make web does)")
endif()

set(web_headers "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir glm nlohmann stb CLI cereal)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/install-deps installs Debian's headers")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
endforeach()

# Emscripten's OpenAL has no AL/alext.h. OpenAL Soft's (Debian's libopenal-dev) declares the extensions
# the engine asks for at run time; it is read on top of emscripten's al.h and alc.h, whose include guards
# differ from OpenAL Soft's, and needs the calling-convention macros those leave out.
if(NOT EXISTS "/usr/include/AL/alext.h")
  message(FATAL_ERROR "/usr/include/AL/alext.h is missing: scripts/install-deps installs libopenal-dev")
endif()
file(MAKE_DIRECTORY "${web_headers}/AL")
file(WRITE "${web_headers}/AL/alext.h" "#pragma once
// Written by cmake/web_libraries.cmake: OpenAL Soft's extension header over emscripten's AL headers.
#include <AL/al.h>
#include <AL/alc.h>
#ifndef AL_AL_H
#define AL_AL_H
#endif
#ifndef AL_ALC_H
#define AL_ALC_H
#endif
#ifndef AL_API
#define AL_API extern
#endif
#ifndef AL_APIENTRY
#define AL_APIENTRY
#endif
#ifndef ALC_API
#define ALC_API extern
#endif
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
#include \"/usr/include/AL/alext.h\"
")

function(cubefill_web_header_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${web_headers}")
endfunction()
cubefill_web_header_target(glm::glm)
cubefill_web_header_target(nlohmann_json::nlohmann_json)
cubefill_web_header_target(cereal::cereal)
cubefill_web_header_target(CLI11::CLI11)
cubefill_web_header_target(PkgConfig::STB)

function(cubefill_web_static_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${CUBEFILL_WEB_LIBS}/lib/${file}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${CUBEFILL_WEB_LIBS}/include")
endfunction()
cubefill_web_static_library(ZLIB::ZLIB libz.a)
cubefill_web_static_library(SQLite::SQLite3 libsqlite3.a)
cubefill_web_static_library(PkgConfig::LIBZIP libzip.a)
set_target_properties(PkgConfig::LIBZIP PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
cubefill_web_static_library(SDL2::SDL2 libSDL2.a)
set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                            "${CUBEFILL_WEB_LIBS}/include;${CUBEFILL_WEB_LIBS}/include/SDL2")

# OpenAL is emscripten's own Web Audio implementation; GLES3 and EGL are its WebGL 2 bindings.
add_library(OpenAL::OpenAL INTERFACE IMPORTED GLOBAL)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_OPTIONS "-lopenal")

# The engine catches exceptions at the frame loop (malformed content ends in a log line, not a crash):
# emscripten's default build would abort on the first throw.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
