# Thin wrapper over CMake: `make` builds build/tavrolin and build/tavrolin-pack, `make check`
# runs every test, `make demo` builds the bundled example sheets. Each first installs what is
# missing.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

FUZZ_SECONDS ?= 60

.PHONY: all deps configure check demo fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS) --target tavrolin tavrolin-pack

deps:
	@scripts/install-deps.sh build

configure: deps
	@if [ -n "$(CMAKE_FLAGS)" ] || [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(CMAKE_FLAGS); fi

check: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@scripts/demo.sh $(BUILD)

fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
