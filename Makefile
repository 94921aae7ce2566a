# The two commands of the README: `make run` and `make test`. Both install what they need.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "ZX6: no display available (set DISPLAY, or start it with xvfb-run make run)"; exit 2; fi
	$(BUILD)/apps/ZX6

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The peers are installed first and the build configured after them (every time: a configuration
# made before they were there has cached their absence), so that every peer runs on a clean clone.
# Each program writes its figures to $(BUILD)/bench/results; the table of every promise of
# bench/targets.tsv and its state closes the run.
bench: deps
	@bash scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target bench
	@# One program per bench/bench_*.cpp: the build folder also holds their automoc folders and
	@# the helper programs some of them start, which are no benchmarks.
	@mkdir -p $(BUILD)/bench/results && rm -f $(BUILD)/bench/results/*.json
	@status=0; for src in bench/bench_*.cpp; do \
	  n="$$(basename "$$src" .cpp)"; b="$(BUILD)/bench/$$n"; \
	  if [ -x "$$b" ]; then "$$b" --benchmark_out="$(BUILD)/bench/results/$$n.json" --benchmark_out_format=json \
	    || { echo "$$b failed"; status=1; }; \
	  else echo "$$b was not built"; status=1; fi; \
	done; python3 bench/table.py bench/targets.tsv $(BUILD)/bench/results; exit $$status

# The fuzz programs, built with clang and its sanitizers in a build folder of their own, each run for
# FUZZ_SECONDS from the seeds the program writes and the fixed corpus (fuzz/run.sh).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_KINDS ?=

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX6_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_KINDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
