# Entry points for people and CI. Each target does its whole set-up: install what is missing
# (scripts/bootstrap), configure the CMake preset, build, then run.
#
#   make test    build the dev preset and run every test with CTest
#   make run     build the dev preset and run the main program ($(RUN))
#   make asan    build and test with AddressSanitizer + UndefinedBehaviorSanitizer
#   make tsan    build and test with ThreadSanitizer
#   make fuzz    build the libFuzzer targets (clang-14) and run each for $(FUZZ_SECONDS) s
#   make bench   build the release preset and run every benchmark
#   make clean   remove the preset build folders

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
.DEFAULT_GOAL := test

# All cores, but at most 8 jobs: the larger translation units need about 1 GiB each.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); if [ $$n -gt 8 ]; then n=8; fi; echo $$n)

# The main program `make run` starts. Switch it here when the main program changes.
RUN ?= scripts/demo build/dev

FUZZ_SECONDS ?= 20
# Per-input limits for the fuzz runs: a hang or a memory blow-up is a finding, too.
FUZZ_FLAGS ?= -timeout=10 -rss_limit_mb=2048 -print_final_stats=1

PRESET_DIRS := build/dev build/release build/asan build/tsan build/fuzz

.PHONY: test run asan tsan tsan-concurrent fuzz bench clean bootstrap \
        configure-dev build-dev

bootstrap:
	@scripts/bootstrap

configure-dev: bootstrap
	@cmake --preset dev >/dev/null

build-dev: configure-dev
	@cmake --build --preset dev -j $(JOBS)

test: build-dev
	@ctest --preset dev -j $(JOBS)

run: build-dev
	@$(RUN)

asan: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

tsan: bootstrap
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# ThreadSanitizer over the modules that run threads of their own: queues, the edge clamp's tap
# thread, capture callbacks, the transport and the helper; of the core's test program, the suites
# of its dispatch layer (serial queues, run loops, timers), which every threaded part builds on,
# of the diagnostics recorder and journal, which are called from any thread, of the file
# replacement watcher (its queue and the inotify reader thread), of settings writers on several
# threads, and of the window view's watcher and model (the attach queue and the main run loop).
# The suites that fork writer or crash processes stay out: a child forked from a ThreadSanitizer
# process whose other threads are running may hang in the sanitizer's runtime.
TSAN_TESTS := PlatformTests QuaymateKitTests QuaymateTests
TSAN_CORE_FILTER := SerialQueue*:RunLoop*:ManualScheduler*:DiagnosticsRecorder*:DiagnosticsJournal*:FileReplacementWatcher*:StorageConcurrentWriterThreads*:WindowViewWatcher*:WindowViewModel*
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
tsan-concurrent: bootstrap
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TESTS) VidoDuroTests quaymate quaymate-client
	@for t in $(TSAN_TESTS); do echo "tsan: $$t"; $(TSAN_ENV) build/tsan/Tests/$$t --gtest_brief=1; done
	@echo "tsan: VidoDuroTests ($(TSAN_CORE_FILTER))"
	@$(TSAN_ENV) build/tsan/Tests/VidoDuroTests --gtest_filter='$(TSAN_CORE_FILTER)' --gtest_brief=1

# Builds everything below fuzz/ and runs each target it finds there. New inputs a run discovers
# go to build/fuzz/corpus/<target>/ (the seeds in fuzz/corpus/ stay untouched); crashes go to
# build/fuzz/artifacts/.
fuzz: bootstrap
	@if ! grep -qs '^ *vd_add_fuzz(' fuzz/CMakeLists.txt; then \
	  echo "fuzz: no fuzz targets in fuzz/CMakeLists.txt yet; nothing to run"; exit 0; \
	fi; \
	cmake --preset fuzz >/dev/null; \
	cmake --build --preset fuzz -j $(JOBS) --target fuzz/all; \
	mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 1 -type f -executable -printf '%f\n' | sort); \
	if [ $${#targets[@]} -eq 0 ]; then echo "fuzz: no fuzz targets were built; nothing to run"; exit 0; fi; \
	mkdir -p build/fuzz/artifacts; failed=(); \
	for t in "$${targets[@]}"; do \
	  mkdir -p build/fuzz/corpus/$$t; seeds=(); extra=(); \
	  if [ -d fuzz/corpus/$$t ]; then seeds=(fuzz/corpus/$$t); fi; \
	  if [ -f fuzz/flags/$$t ]; then read -r -a extra < fuzz/flags/$$t || true; fi; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s$${extra[*]:+ $${extra[*]}}"; \
	  if build/fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) "$${extra[@]}" \
	       -artifact_prefix=build/fuzz/artifacts/$$t- \
	       build/fuzz/corpus/$$t "$${seeds[@]}" >build/fuzz/$$t.log 2>&1; then \
	    grep -E '^stat::number_of_executed_units|^Done ' build/fuzz/$$t.log | sed "s/^/fuzz: $$t: /" || true; \
	  else \
	    tail -n 60 build/fuzz/$$t.log; failed+=($$t); \
	  fi; \
	done; \
	if [ $${#failed[@]} -gt 0 ]; then \
	  echo "fuzz: FAILED: $${failed[*]} (logs: build/fuzz/<target>.log, inputs: build/fuzz/artifacts/)"; exit 1; \
	fi; \
	echo "fuzz: all $${#targets[@]} targets ran $(FUZZ_SECONDS) s without a finding"

bench: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target bench/all
	@for b in $$(find build/release/bench -maxdepth 1 -type f -executable | sort); do \
	  echo "== $$b"; $$b; \
	done

clean:
	rm -rf $(PRESET_DIRS)
