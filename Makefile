# Building and testing on Debian or Ubuntu (./make.sh installs make itself
# and the compiler first, then calls this):
#   make run    install what is missing, build the demo and run it
#   make test   install what is missing, build and run the whole test suite:
#               the normal build, a build under AddressSanitizer and
#               UndefinedBehaviorSanitizer, a build without SIMD paths, and
#               the threaded renderer's tests under ThreadSanitizer, the
#               64-bit ARM cross build's tests under qemu, and the
#               WebAssembly build's tests under node and in Chromium
#   make frame-tool  build the frame tool, build/demo/tessik-bench
#   make test-arm64  only the ARM build's tests and its frames against
#               those of a native build of the same sources
#   make web    the WebAssembly build (build/web): the demo's page, and the
#               frame tool and the tests for node
#   make serve  serves the page on 127.0.0.1, cross-origin isolated
#   make test-web  the WebAssembly build's tests under node, its frames
#               against a native build's, and the page in headless Chromium
#   make install  build the demo and the frame tool and install them, with
#               the menu entry, icons, metainfo and man pages, under PREFIX
#               (/usr/local by default; DESTDIR is honoured)
#   make deb    build the Debian package build/demo/tessik_VERSION_ARCH.deb
#
# Each configuration builds into a folder of its own, build/<preset>
# (CMakePresets.json): demo, test, sanitize, nosimd, tsan, arm64, web and
# web-single. None rebuilds what another built, and no test runs a program
# its own build no longer refreshes.

JOBS ?= $(shell nproc)
BUILD = cmake --build --preset
CTEST = ctest -j$(JOBS) --preset

PREFIX ?= /usr/local

.PHONY: run test build test-normal test-sanitized test-nosimd test-threads frame-tool test-arm64 \
        web serve test-web install deb deps-run deps-test deps-arm64 deps-web deps-deb clean

run: deps-run build
	./build/demo/tessik

# The demo alone (build/demo): the test suite and the benchmarks are not
# configured, so it needs none of their packages. The frame tool that the
# cross builds' frames are held against, the installation and the package
# are built there too.
build:
	cmake --preset demo
	$(BUILD) demo -j$(JOBS) --target tessik

test: deps-test test-normal test-sanitized test-nosimd test-threads test-arm64 test-web

test-normal:
	cmake --preset test
	$(BUILD) test -j$(JOBS)
	$(CTEST) test

test-sanitized:
	cmake --preset sanitize
	$(BUILD) sanitize -j$(JOBS)
	$(CTEST) sanitize

test-nosimd:
	cmake --preset nosimd
	$(BUILD) nosimd -j$(JOBS)
	$(CTEST) nosimd

# ThreadSanitizer on the thread team and on frames drawn by teams of
# threads (the full demo-frame comparison runs in the other builds).
test-threads:
	cmake --preset tsan
	$(BUILD) tsan -j$(JOBS)
	$(CTEST) tsan

# The frame tool, in the demo's build folder; the cross builds' frames are
# held against it.
frame-tool:
	cmake --preset demo
	$(BUILD) demo -j$(JOBS) --target tessik-bench

# The cross build leaves the display out (an arm64 SDL2 would bring a whole
# arm64 desktop stack with it): everything is built and tested but the
# window and the demo program. Its frame tool must print what
# the native one prints, step by step (tests/CMakeLists.txt).
test-arm64: deps-arm64 frame-tool
	cmake --preset arm64
	$(BUILD) arm64 -j$(JOBS)
	$(CTEST) arm64

# The WebAssembly build, with Debian's emscripten (offline: no ports, so no
# SDL2 and no libpng; the page has a canvas backend of its own). build/web
# is built with threads: the frame tool and the tests for node, and the page
# for cross-origin isolated servers; build/web-single builds the page alone
# without threads, for the others, and puts it beside the first. Programs
# run under node, whose fetch must stay off for emscripten's loader; node's
# own copy of acorn is found where Debian's node packages live.
NODE = $(shell command -v node)
WEB_CONFIGURE = emcmake cmake "-DCMAKE_CROSSCOMPILING_EMULATOR=$(NODE);--no-experimental-fetch" --preset
WEB_BUILD = NODE_PATH=/usr/share/nodejs $(BUILD)

web: deps-web
	$(WEB_CONFIGURE) web
	$(WEB_BUILD) web -j$(JOBS)
	$(WEB_CONFIGURE) web-single
	$(WEB_BUILD) web-single -j$(JOBS)

serve:
	python3 scripts/serve_web.py build/web

# The frame tool's counters and hashes are held against the native ones, as
# for the ARM build, and the page in headless Chromium against the native
# frame tool's picture.
test-web: deps-web frame-tool web
	$(CTEST) web

# What the installation takes is built in the demo's build directory, as
# make run builds it: the two programs and the files of dist/.
install: deps-run
	cmake --preset demo
	$(BUILD) demo -j$(JOBS) --target tessik_dist
	DESTDIR="$(DESTDIR)" cmake --install build/demo --prefix "$(PREFIX)"

deb: deps-deb
	cmake --preset demo
	$(BUILD) demo -j$(JOBS) --target tessik_dist
	cd build/demo && cpack -G DEB

deps-run:
	scripts/install-deps.sh run

deps-test:
	scripts/install-deps.sh test

deps-arm64:
	scripts/install-deps.sh arm64

deps-web:
	scripts/install-deps.sh web

deps-deb:
	scripts/install-deps.sh deb

clean:
	rm -rf build
