# The two set-up commands for a fresh Debian 12 machine:
#   make demo   installs what is missing, builds, and runs the demo scene
#   make test   installs what is missing, builds, and runs every test
BUILD ?= build
JOBS ?= 2
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_STREAMS ?= 1
STRESS_ROUNDS ?= 10

# The sanitizer and fuzz builds: their own folders, -O1, no benchmarks, no
# MPI (its library's own allocations and threads are not ours to check).
CHECK_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAPTICSIM_BENCHMARKS=OFF -DHAPTICSIM_MPI=OFF \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g"

.PHONY: deps configure build test test-stress demo bench clean scenes scene-small scene-medium scene-large scene-ddf \
	check-asan check-tsan fuzz-build fuzz-replay fuzz

deps:
	@./scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	./scripts/run-tests.sh $(BUILD)

# The whole suite STRESS_ROUNDS times under full load, shader cache off;
# lists each test that failed and how often (not run by CI: it takes long).
test-stress: build
	./scripts/stress-tests.sh $(BUILD) $(STRESS_ROUNDS)

demo: build
	./scripts/run-demo.sh $(BUILD)

# The demo scenes, under $(BUILD)/scenes/; each is rebuilt only when the
# tool or its options changed (scripts/make-scene.sh).
scene-small scene-medium scene-large scene-ddf: scene-%: build
	./scripts/make-scene.sh $* $(BUILD)

scenes: scene-small scene-medium scene-large

bench: build
	./scripts/run-benchmarks.sh $(BUILD)

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer.
check-asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) $(CHECK_FLAGS) -DHAPTICSIM_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 ./scripts/run-tests.sh $(ASAN_BUILD)

# The whole suite under ThreadSanitizer. The build runs the scene
# preparation too, so it gets the same options. The sparse Cholesky library
# clears its work arrays in OpenMP threads whose barriers the sanitizer
# cannot see (neither library is instrumented): accesses made inside
# libraries that are not ours are not checked.
TSAN_RUN = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$(CURDIR)/tests/tsan-suppressions.txt
check-tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) $(CHECK_FLAGS) -DHAPTICSIM_SANITIZE=thread
	$(TSAN_RUN) cmake --build $(TSAN_BUILD) -j $(JOBS)
	$(TSAN_RUN) ./scripts/run-tests.sh $(TSAN_BUILD)

# The libFuzzer targets of fuzz/ (clang, AddressSanitizer and UBSan).
fuzz-build: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CHECK_FLAGS) \
		-DHAPTICSIM_FUZZ=ON -DBUILD_TESTING=OFF -DHAPTICSIM_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Every target once over its seed corpus and its kept regression files.
fuzz-replay: fuzz-build
	./fuzz/run.sh replay $(FUZZ_BUILD)

# Every target for FUZZ_SECONDS, FUZZ_STREAMS at a time (not run by CI).
fuzz: fuzz-build
	FUZZ_STREAMS=$(FUZZ_STREAMS) ./fuzz/run.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
