# Thin wrapper over scripts/setup, CMake presets and CTest.
.PHONY: all setup build run pipeline test test-default test-asan test-tsan clean

all: build

setup:
	scripts/setup

build: setup
	cmake --preset default
	cmake --build --preset default

# The application on the simulated camera, through the relay; output in build/default/run/.
run: build
	scripts/run build/default

# The engine's runner over the sample clip.
pipeline: build
	build/default/bench/pipeline

test-default: setup
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test-tsan: setup
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

test: test-default test-asan test-tsan

clean:
	rm -rf build
