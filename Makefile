# After the first `bash scripts/test.sh` or `bash scripts/run.sh` (which install make with
# the rest of what the build needs), these do the same:
#   make run    builds vmo and the sample disc in the release build and starts vmo on it
#   make test   builds both builds and runs every test
#   make bench  builds the release build's core benchmarks and runs them
#   make fuzz   builds the fuzz targets (clang) and runs each FUZZ_SECONDS (60), two at a time
#   make fuzz-sweep  runs each fuzz target once on every one-field edge-value change of its seeds
ARGS ?=

.PHONY: setup run test bench fuzz fuzz-sweep clean

setup:
	@bash scripts/setup.sh

run:
	@bash scripts/run.sh $(ARGS)

test:
	@bash scripts/test.sh

bench:
	@bash scripts/bench.sh $(ARGS)

fuzz:
	@bash scripts/fuzz.sh $(ARGS)

fuzz-sweep:
	@bash scripts/fuzz-sweep.sh $(ARGS)

clean:
	rm -rf build
