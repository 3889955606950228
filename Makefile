# Lexiquester: everything a player or a developer needs, from a fresh Debian machine.
BUILD_DIR ?= build
STRICT_DIR ?= build-strict
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-test deps-package build run test install uninstall clean format format-check strict test-asan \
	test-debian13

all: build

# The Debian packages, in three sets (scripts/install-deps says what each holds): building and
# running; what the tests add; what the Debian package adds. Only missing ones are installed, and
# nothing is ever removed.
deps:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps build test

deps-package:
	@scripts/install-deps build package

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the program alone, not the tests, and starts it from the build folder.
run: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lexiquester
	cd $(BUILD_DIR) && ./lexiquester

# Each build folder gives its test run a session runtime folder of its own: the accessibility bus
# the end-to-end test starts lives there, so test runs of other build folders at the same time
# (another checkout, make test beside make test-asan) do not meet on one bus.
runtime_dir = mkdir -p $(abspath $(1))/runtime && chmod 700 $(abspath $(1))/runtime

test: deps-test build
	$(call runtime_dir,$(BUILD_DIR))
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(abspath $(BUILD_DIR))/runtime \
		ctest --output-on-failure -j $(JOBS)

# Builds only what it installs: the program, its sound plugin and the data (icons, manual pages,
# menu entry, metainfo); not the tests.
INSTALLED_TARGETS = lexiquester lexiquester_sound lexiquester_data
install: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install $(BUILD_DIR)

uninstall:
	@scripts/uninstall $(BUILD_DIR)

# Every tracked C++ file against .clang-format: format-check lists the files that differ,
# format rewrites them in place.
format-check: deps-test
	@scripts/format-check

format: deps-test
	@scripts/format-check --fix

# Every target built with the stricter warning set, warnings being errors.
strict: deps
	cmake -S . -B $(STRICT_DIR) -DCMAKE_BUILD_TYPE=Release -DLEXIQUESTER_STRICT=ON
	cmake --build $(STRICT_DIR) -j $(JOBS)

# The whole test suite, end-to-end tests included, built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the first report of any of them fails the test it came from.
# RelWithDebInfo rather than Debug: the suite holds timing tests, which an unoptimised
# instrumented build misses. Leak reports need no suppressions: neither Qt (offscreen and xcb),
# fontconfig, D-Bus nor PulseAudio reports a leak at exit here; Qt's Wayland platform does, and
# the two long Wayland rounds run without leak detection (tests/CMakeLists.txt).
ASAN_ENV = QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(abspath $(ASAN_DIR))/runtime \
	ASAN_OPTIONS=detect_leaks=1:handle_abort=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-asan: deps-test
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXIQUESTER_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	$(call runtime_dir,$(ASAN_DIR))
	cd $(ASAN_DIR) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

# The build and the whole suite (make test) in a Debian 13 root made by debootstrap, as root: the
# root is made once and kept in ~/.cache/lexiquester/roots (LEXIQUESTER_ROOTS), the sources are
# copied in afresh each time (scripts/test-in-root). Then the Debian package is built there and
# checked (package_deb: lintian, the files, the game started from it) and its autopkgtest run.
test-debian13:
	@scripts/install-deps root
	JOBS=$(JOBS) scripts/test-in-root trixie sh -c 'make test && make package && \
		cd $(BUILD_DIR) && ctest --output-on-failure -R package_deb && cd .. && scripts/autopkgtest $(PACKAGE_DIR)'

clean:
	rm -rf $(BUILD_DIR) $(STRICT_DIR) $(ASAN_DIR)

# The Debian package, from debian/ with debhelper (dpkg-buildpackage -us -uc in a copy of the
# sources): build/package/lexiquester_VERSION_ARCH.deb and lexiquester-dbgsym_VERSION_ARCH.deb.
PACKAGE_DIR ?= $(BUILD_DIR)/package
.PHONY: package
package: deps-package
	JOBS=$(JOBS) scripts/build-package $(PACKAGE_DIR)

# Fuzzing with clang's libFuzzer: each target of tests/fuzz runs FUZZ_SECONDS from the checked-in
# corpus; what breaks one is kept under build-fuzz/fuzz-findings/. make test replays the corpus.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps-test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXIQUESTER_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_settings fuzz_dictionary fuzz_worddelete fuzz_submitline fuzz_sound
	scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# Wall-clock figures with their budgets (not part of `make test`); fails when one is missed.
.PHONY: bench
bench: deps-test build
	$(BUILD_DIR)/bench/bench_cue_latency -platform offscreen
	if command -v pipewire-pulse >/dev/null && command -v pulseaudio >/dev/null; then \
		LEXIQUESTER_BENCH_SOUND_SERVER=pipewire $(BUILD_DIR)/bench/bench_cue_latency -platform offscreen; fi
	$(BUILD_DIR)/bench/lexiquester_bench
