# The two set-up commands of a new machine.
#   make run   installs what is missing, builds the game and its data and starts it in the build's run folder
#   make test  installs what is missing, builds with sanitizers and runs every test
#   make bench builds the release benchmarks and runs every one (prints `figure` lines)
#   make soak  plays the whole game unattended in the sanitizer build (SOAK_NULL_MINUTES on
#              the null back-end, then SOAK_REAL_MINUTES on the real one offscreen)

JOBS ?= $(shell nproc)
ARGS ?=
SOAK_NULL_MINUTES ?= 30
SOAK_REAL_MINUTES ?= 10

.PHONY: run test deps build fuzz bench soak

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

# The campaign played unattended; fails on an error log line, a growth of memory
# across levels, a sanitizer report or a leak. ASan's quarantine of freed memory is
# kept small: at its default size its filling and draining swing the resident memory
# by tens of megabytes from level to level.
soak: deps
	cmake --preset asan
	cmake --build build/asan -j $(JOBS) --target soak
	cd build/asan/tests/soak && ASAN_OPTIONS=quarantine_size_mb=8 ./soak --backend null --minutes $(SOAK_NULL_MINUTES)
	cd build/asan/tests/soak && SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
	  ASAN_OPTIONS=intercept_tls_get_addr=0:quarantine_size_mb=8 ./soak --backend real --minutes $(SOAK_REAL_MINUTES)
