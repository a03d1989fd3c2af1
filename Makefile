# The two set-up commands of a new machine.
#   make run   installs what is missing, builds the game and its data and starts it in the build's run folder
#   make test  installs what is missing, builds with sanitizers and runs every test
#   make bench builds the release benchmarks and runs every one (prints `figure` lines)

JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build fuzz bench

deps:
	./tools/install-deps

build: deps
	cmake --preset default
	cmake --build build/default -j $(JOBS)

run: build
	cd build/default/run && ../game/app/quillent $(ARGS)

test: deps
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

# Each fuzz target runs briefly over its committed seed corpus.
fuzz: deps
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS)
	cd build/fuzz && ctest --output-on-failure -j $(JOBS)

# Every program of a bench/ folder, on the offscreen video driver.
bench: deps
	cmake --preset bench
	cmake --build build/bench -j $(JOBS)
	@for b in $$(find build/bench -path '*/bench/*' -type f -executable -name '*_bench'); do \
	  echo "== $$b"; SDL_VIDEODRIVER=offscreen $$b || exit 1; done
