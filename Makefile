# The two set-up commands for a fresh Debian 12 machine:
#   make demo   installs what is missing, builds, and runs the demo scene
#   make test   installs what is missing, builds, and runs every test
BUILD ?= build
JOBS ?= 2

.PHONY: deps configure build test demo bench clean scenes scene-small scene-medium scene-large

deps:
	@./scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	./scripts/run-tests.sh $(BUILD)

demo: build
	./scripts/run-demo.sh $(BUILD)

# The demo scenes, under $(BUILD)/scenes/; each is rebuilt only when the
# tool or its options changed (scripts/make-scene.sh).
scene-small scene-medium scene-large: scene-%: build
	./scripts/make-scene.sh $* $(BUILD)

scenes: scene-small scene-medium scene-large

bench: build
	./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
