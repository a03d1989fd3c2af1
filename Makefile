# The two set-up commands of a new machine.
#   make run   installs what is missing, builds the game and its data and starts it in the build's run folder
#   make test  installs what is missing, builds with sanitizers and runs every test

JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build fuzz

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
