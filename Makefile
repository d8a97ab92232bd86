# Two commands do everything on a fresh Debian machine:
#   make run    installs what is missing, builds (which writes the sample disc) and starts vmo on it
#   make test   installs what is missing, builds both builds and runs every test
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup run test test-sanitize test-release clean

setup:
	@bash scripts/setup.sh

run: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./build/release/Launch/vmo $(ARGS)

test: setup
	@bash scripts/test.sh

clean:
	rm -rf build
