# cubefill — `make play` to build and start the game, `make test` to build and run the tests.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# ccache, when the machine has it, lets several checkouts of the tree share compiled objects.
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
ARGS ?=

.PHONY: play test build debug deps bench levels check-content format check-format clean fuzz soak web serve-web test-web

deps:
	@scripts/install-deps

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DCUBEFILL_TESTS=OFF

build/debug/CMakeCache.txt: | deps
	cmake -S . -B build/debug $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DCUBEFILL_SANITIZE=ON -DCUBEFILL_BENCH=OFF

build: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS)

play: build
	build/release/cubefill $(ARGS)

debug: deps build/debug/CMakeCache.txt
	cmake --build build/debug -j $(JOBS)

# Tests keep their temporary files in build/debug/test-tmp (see tests/CMakeLists.txt), cleared first; what
# a run leaves there is listed after it (the screenshots render tests keep for a look, cubefill-*.png, and the sound
# library's pulse-* runtime folder aside).
test: debug
	rm -rf build/debug/test-tmp && mkdir -p build/debug/test-tmp
	cd build/debug && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-system.supp \
		ctest --output-on-failure -j $(JOBS)
	@left=$$(ls -A build/debug/test-tmp | grep -v -e '^cubefill-.*\.png$$' -e '^pulse-' | wc -l); [ "$$left" = 0 ] || \
		{ echo "tests left $$left entries in build/debug/test-tmp:"; ls -A build/debug/test-tmp | head -20; }

# Long reliability runs on the sanitizer build: 1,000 kills mid-save, then the bot plays 1,000 levels
# (SOAK_KILLS, SOAK_LEVELS change the counts). Prints the figures.
soak: debug
	scripts/soak

# Re-cuts the level maps from content/pictures and content/levels.csv; commit what changes.
levels: build
	cmake --build build/release --target cubefill-levelgen
	build/release/tools/level_generator/cubefill-levelgen --content content

# Re-synthesises content/sounds from the recipes in tools/sound_synth; commit what changes.
.PHONY: sounds
sounds: deps build/release/CMakeCache.txt
	cmake --build build/release --target cubefill-soundsynth
	build/release/tools/sound_synth/cubefill-soundsynth --out content/sounds

check-content: build
	build/release/cubefill --check-content

bench: build
	@for b in build/release/bench/*_bench; do echo "== $$b"; $$b; done

# Builds the libFuzzer targets with clang in build/fuzz and runs each for FUZZ_SECONDS (default 30).
fuzz:
	scripts/fuzz

# The web version (WebAssembly + WebGL 2, Debian's emscripten) in build/web; see web/ and the README.
web: build
	JOBS=$(JOBS) scripts/build-web

# Serves build/web on http://127.0.0.1:$(WEB_PORT)/ (default 8080).
WEB_PORT ?= 8080
serve-web: web
	node web/tests/serve.js build/web $(WEB_PORT)

# The browser tests: headless Chromium driven by puppeteer-core plays the built page.
test-web: web
	scripts/test-web

# Formats the tracked C++ files; CI fails on what `make check-format` (scripts/format --check) lists.
format: deps
	scripts/format

check-format: deps
	scripts/format --check

clean:
	rm -rf build
