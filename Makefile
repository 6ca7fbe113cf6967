# make run      installs what the program needs, builds it and starts it
# make test     installs what the tests need, builds with AddressSanitizer and UBSan, runs every test
# make          builds the program, the replay tool and the benchmark into build/
# make package  builds them and the Debian package build/helix16_<version>_<arch>.deb from them

JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test

.PHONY: all build run test bench package clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHELIX16_BUILD_TESTS=OFF -DHELIX16_PACKAGE=OFF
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
	./tools/install-deps.sh package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHELIX16_BUILD_TESTS=OFF -DHELIX16_PACKAGE=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

bench: build
	./$(BUILD)/helix16-bench --count 100 --seconds 10

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
