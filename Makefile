# make run      installs what the program needs, builds it and starts it
# make test     installs what the tests need, builds with AddressSanitizer and UBSan, runs every test
# make          builds the program, the replay tool and the benchmark into build/
# make package  builds them and the Debian package build/helix16_<version>_<arch>.deb from them
# make arm64    installs the cross compiler and the arm64 libraries, cross-builds the program, the
#               replay tool and the benchmark into build-arm64/ (run them with qemu-aarch64)
# make package ARCH=arm64
#               the same, and the Debian package build-arm64/helix16_<version>_arm64.deb
# make web      installs Debian's emscripten and node, builds the replay tool and the benchmark
#               for WebAssembly into build-web/ (run them with node --no-experimental-fetch)

JOBS ?= $(shell nproc)
TEST_BUILD ?= build-test
ARM64_BUILD = build-arm64
WEB_BUILD = build-web

# ARCH=arm64 cross-builds (make build, make package) into build-arm64/ with Debian's cross
# compiler; unset (or this machine's own), the build is for this machine.
# An ARCH from the environment (some shells export one for other tools) is not taken.
NATIVE_ARCH := $(shell dpkg --print-architecture 2> /dev/null)
ifneq ($(origin ARCH),command line)
ARCH := $(NATIVE_ARCH)
endif
ifeq ($(ARCH),$(NATIVE_ARCH))
PACKAGE_DEPS := package
else ifeq ($(ARCH),arm64)
BUILD ?= $(ARM64_BUILD)
CROSS := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
PACKAGE_DEPS := arm64
else
$(error ARCH=$(ARCH): only arm64 is cross-built; leave ARCH unset to build for this machine)
endif
BUILD ?= build

.PHONY: all build run test bench package arm64 web clean

all: build

build:
	cmake -S . -B $(BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Release -DHELIX16_BUILD_TESTS=OFF -DHELIX16_PACKAGE=OFF
	cmake --build $(BUILD) -j $(JOBS)

run:
	./tools/install-deps.sh run
	$(MAKE) build
	./$(BUILD)/helix16

test:
	./tools/install-deps.sh test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHELIX16_SANITIZE=ON -DHELIX16_WERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

package:
	./tools/install-deps.sh $(PACKAGE_DEPS)
	cmake -S . -B $(BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Release -DHELIX16_BUILD_TESTS=OFF \
	  -DHELIX16_PACKAGE=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

arm64:
	./tools/install-deps.sh arm64
	$(MAKE) build ARCH=arm64

# Debian's emcc finds its node modules through NODE_PATH.
web:
	./tools/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) \
	  --target helix16-replay helix16-bench helix16-page

bench: build
	./$(BUILD)/helix16-bench --count 100 --seconds 10

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ARM64_BUILD) $(WEB_BUILD)
