# Lexiquester: everything a player or a developer needs, from a fresh Debian machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test install uninstall clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(BUILD_DIR) && ./lexiquester

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD_DIR)

uninstall:
	@scripts/uninstall $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Wall-clock figures with their budgets (not part of `make test`); fails when one is missed.
.PHONY: bench
bench: build
	$(BUILD_DIR)/bench/lexiquester_bench
