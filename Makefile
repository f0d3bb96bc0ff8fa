# The two commands of the README, `make check` and `make demo`, and the install targets.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
# The program alone (vnt and mkboard), a release build without the tests and their
# dependencies, for the demo, installing and packaging.
PROGRAM_BUILD ?= $(BUILD)-program

.PHONY: all build check program demo install deb deps bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@scripts/check-package $(BUILD)

# Configured once; from then on ninja itself notices a changed CMakeLists.txt.
$(PROGRAM_BUILD)/build.ninja:
	cmake -S . -B $(PROGRAM_BUILD) -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release

program: | $(PROGRAM_BUILD)/build.ninja
	cmake --build $(PROGRAM_BUILD) -j $(JOBS) --target vnt mkboard

demo: program
	scripts/demo $(PROGRAM_BUILD)

# The program is installed stripped.
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(PROGRAM_BUILD) --prefix "$(PREFIX)" --strip

deb: program
	cpack --config $(PROGRAM_BUILD)/CPackConfig.cmake -B $(PROGRAM_BUILD)/package
	@ls $(PROGRAM_BUILD)/package/*.deb

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(PROGRAM_BUILD)
