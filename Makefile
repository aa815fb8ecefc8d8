# Building and testing on Debian or Ubuntu (./make.sh installs make itself
# and the compiler first, then calls this):
#   make run    install what is missing, build the demo and run it
#   make test   install what is missing, build and run the whole test suite:
#               the normal build, a build under AddressSanitizer and
#               UndefinedBehaviorSanitizer, a build without SIMD paths, and
#               the threaded renderer's tests under ThreadSanitizer, the
#               64-bit ARM cross build's tests under qemu, and the
#               WebAssembly build's tests under node and in Chromium
#   make test-arm64  only the ARM build's tests and its frames against
#               those of a native build of the same sources
#   make web    the WebAssembly build (build-web): the demo's page, and the
#               frame tool and the tests for node
#   make serve  serves the page on 127.0.0.1, cross-origin isolated
#   make test-web  the WebAssembly build's tests under node, its frames
#               against a native build's, and the page in headless Chromium
#   make install  build the demo and the frame tool and install them, with
#               the menu entry, icons, metainfo and man pages, under PREFIX
#               (/usr/local by default; DESTDIR is honoured)
#   make deb    build the Debian package build/tessik_VERSION_ARCH.deb

JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=Release
CTEST = ctest --output-on-failure -j$(JOBS)

PREFIX ?= /usr/local

.PHONY: run test build test-normal test-sanitized test-nosimd test-threads test-arm64 web serve test-web \
        install deb deps-run deps-test deps-arm64 deps-web deps-deb clean

run: deps-run build
	./build/tessik

# The demo alone: the test suite and the benchmarks are not configured, so
# it needs none of their packages. The test build in the same directory
# switches them back on.
build:
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build -j$(JOBS) --target tessik

test: deps-test test-normal test-sanitized test-nosimd test-threads test-arm64 test-web

test-normal:
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=ON -DTESSIK_BUILD_BENCHMARKS=ON
	cmake --build build -j$(JOBS)
	cd build && $(CTEST)

test-sanitized:
	$(CONFIGURE) -B build-sanitize -DTESSIK_SANITIZE=ON -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && $(CTEST)

test-nosimd:
	$(CONFIGURE) -B build-nosimd -DTESSIK_SIMD=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build-nosimd -j$(JOBS)
	cd build-nosimd && $(CTEST)

# ThreadSanitizer on the thread team and on frames drawn by teams of
# threads (the full demo-frame comparison runs in the other builds).
test-threads:
	$(CONFIGURE) -B build-tsan -DTESSIK_SANITIZE_THREAD=ON -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build-tsan -j$(JOBS) --target tessik_tests
	cd build-tsan && $(CTEST) -R '^(ThreadTeam\.|ThreadTeamDeathTest\.|ThreadedFrames\.OddSizes)'

# The cross build leaves the display out (an arm64 SDL2 would bring a whole
# arm64 desktop stack with it): everything is built and tested but the
# window and the demo program. Its frame tool must print what
# the native one prints, step by step (tests/CMakeLists.txt).
test-arm64: deps-arm64
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build -j$(JOBS) --target tessik-bench
	$(CONFIGURE) -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	    -DTESSIK_DISPLAY=OFF -DTESSIK_BUILD_BENCHMARKS=OFF \
	    -DTESSIK_NATIVE_FRAME_TOOL=$(CURDIR)/build/tessik-bench
	cmake --build build-arm64 -j$(JOBS)
	cd build-arm64 && $(CTEST)

# The WebAssembly build, with Debian's emscripten (offline: no ports, so no
# SDL2 and no libpng; the page has a canvas backend of its own). build-web
# is built with threads: the frame tool and the tests for node, and the page
# for cross-origin isolated servers; build-web/single builds the page alone
# without threads, for the others, and puts it beside the first. Programs
# run under node, whose fetch must stay off for emscripten's loader; node's
# own copy of acorn is found where Debian's node packages live.
NODE = $(shell command -v node)
WEB_CONFIGURE = emcmake cmake -S . -DCMAKE_BUILD_TYPE=Release -DTESSIK_DISPLAY=OFF \
    -DTESSIK_BUILD_BENCHMARKS=OFF "-DCMAKE_CROSSCOMPILING_EMULATOR=$(NODE);--no-experimental-fetch"
WEB_BUILD = NODE_PATH=/usr/share/nodejs cmake --build

define WEB_PAGE_WITHOUT_THREADS
	$(WEB_CONFIGURE) -B build-web/single -DTESSIK_BUILD_TESTS=OFF -DTESSIK_WEB_THREADS=OFF \
	    -DTESSIK_WEB_PAGE_DIR=$(CURDIR)/build-web
	$(WEB_BUILD) build-web/single -j$(JOBS) --target tessik
endef

web: deps-web
	$(WEB_CONFIGURE) -B build-web
	$(WEB_BUILD) build-web -j$(JOBS)
	$(WEB_PAGE_WITHOUT_THREADS)

serve:
	python3 scripts/serve_web.py build-web

# The frame tool's counters and hashes are held against the native ones, as
# for the ARM build, and the page in headless Chromium against the native
# frame tool's picture.
test-web: deps-web
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build -j$(JOBS) --target tessik-bench
	$(WEB_CONFIGURE) -B build-web -DTESSIK_NATIVE_FRAME_TOOL=$(CURDIR)/build/tessik-bench
	$(WEB_BUILD) build-web -j$(JOBS)
	$(WEB_PAGE_WITHOUT_THREADS)
	cd build-web && $(CTEST)

# What the installation takes is built in the demo's build directory, as
# make run builds it: the two programs and the files of dist/.
install: deps-run
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build -j$(JOBS) --target tessik_dist
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

deb: deps-deb
	$(CONFIGURE) -B build -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCHMARKS=OFF
	cmake --build build -j$(JOBS) --target tessik_dist
	cd build && cpack -G DEB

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
	rm -rf build build-sanitize build-nosimd build-tsan build-arm64 build-web
