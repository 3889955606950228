# Lexiquester: everything a player or a developer needs, from a fresh Debian machine.
BUILD_DIR ?= build
STRICT_DIR ?= build-strict
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test install uninstall clean format format-check strict test-asan

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the program alone, not the tests, and starts it from the build folder.
run: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lexiquester
	cd $(BUILD_DIR) && ./lexiquester

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD_DIR)

uninstall:
	@scripts/uninstall $(BUILD_DIR)

# Every tracked C++ file against .clang-format: format-check lists the files that differ,
# format rewrites them in place.
format-check: deps
	@scripts/format-check

format: deps
	@scripts/format-check --fix

# Every target built with the stricter warning set, warnings being errors.
strict: deps
	cmake -S . -B $(STRICT_DIR) -DCMAKE_BUILD_TYPE=Release -DLEXIQUESTER_STRICT=ON
	cmake --build $(STRICT_DIR) -j $(JOBS)

# The whole test suite, end-to-end tests included, built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the first report of any of them fails the test it came from.
# RelWithDebInfo rather than Debug: the suite holds timing tests, which an unoptimised
# instrumented build misses. Leak reports need no suppressions: neither Qt (offscreen and xcb),
# fontconfig, D-Bus nor PulseAudio reports a leak at exit here.
ASAN_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXIQUESTER_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(STRICT_DIR) $(ASAN_DIR)
