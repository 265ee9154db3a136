// cubefill-content: builds the game's data folder from content/ (see docs/content.md).
#include <CLI/CLI.hpp>
#include <iostream>

#include "content_compiler.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
    CompileOptions options;
    std::string content, out;
    CLI::App app{"cubefill content compiler: content/ -> data folder"};
    app.add_option("--content", content, "the content folder (holds bundles.json)")->required();
    app.add_option("--out", out, "the data folder to write")->required();
    app.add_option("--ogg-sounds", options.oggSoundQuality,
                   "re-encode every sound as Ogg Vorbis of this quality, 0 to 1 (the web build's data)")
        ->check(CLI::Range(0.0, 1.0));
    std::string sheets;
    app.add_option("--contact-sheets", sheets, "also write one contact sheet per showcase group here");
    CLI11_PARSE(app, argc, argv);
    options.sheetsDir = sheets;
    options.contentDir = content;
    options.outDir = out;
    // The compiler reports problems itself, one line each; the engine's lines about the same would repeat
    // them.
    engine::Log::SetConsoleEnabled(false);
    return RunContentCompiler(options, std::cout, std::cerr);
}
