# Two commands do everything on a fresh Debian machine:
#   make run    installs what is missing, builds (which writes the sample disc) and starts vmo on it
#   make test   installs what is missing, builds both builds and runs every test
#   make bench  installs what is missing, builds the release build and runs the core benchmarks
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup run test bench test-sanitize test-release clean

setup:
	@bash scripts/setup.sh

run: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./build/release/Launch/vmo $(ARGS)

test: setup
	@bash scripts/test.sh

bench: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target CoreBench
	./build/release/Bench/CoreBench $(ARGS)

clean:
	rm -rf build
