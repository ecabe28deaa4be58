# The two commands of the README, and the sanitizer runs of CI.
#   make demo   install what is missing, build, render the built-in demo scene
#   make test   install what is missing, build, run every test through CTest

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure --timeout 600

export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1

.PHONY: deps build demo install package test test-farm test-asan test-tsan fuzz fuzz-ci bench docs-images docs-text clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The demo needs only the effect module and the command, not the tests.
demo: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS) --target knotwisp knotwisp-effect
	$(BUILD_DIR)/bin/knotwisp render

# The command, its worker, its studio and the module, under PREFIX (bin/knotwisp,
# lib/knotwisp/), and the same as a Debian package for `apt install ./knotwisp_*.deb`.
PREFIX ?= /usr/local
PRODUCT_TARGETS = knotwisp knotwisp-effect knotwisp-worker knotwisp-studio
install: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS) --target $(PRODUCT_TARGETS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

package: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS) --target $(PRODUCT_TARGETS)
	cd $(BUILD_DIR) && cpack -B $(CURDIR)/$(BUILD_DIR)/package
	cp $(BUILD_DIR)/package/knotwisp_*.deb .

test: build
	ctest --test-dir $(BUILD_DIR) -j$(JOBS) $(CTEST_FLAGS)

# Sequences through a real Slurm cluster of one machine, started and stopped by the test.
test-farm: build
	@scripts/install-deps farm
	tests/farm/run $(BUILD_DIR)

# The sanitizer builds are built once and thrown away: each target as one
# file per few sources (CMAKE_UNITY_BUILD), so the headers they share are
# parsed a few times instead of in every file.
UNITY = -DCMAKE_UNITY_BUILD=ON

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKNOTWISP_SANITIZE=address,undefined -DKNOTWISP_BENCH=OFF $(UNITY)
	cmake --build build-asan -j$(JOBS)
	ctest --test-dir build-asan -j$(JOBS) $(CTEST_FLAGS)

# The tests that run work on several threads, with ThreadSanitizer.
test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKNOTWISP_SANITIZE=thread -DKNOTWISP_BENCH=OFF $(UNITY)
	cmake --build build-tsan -j$(JOBS) --target unit_threads_tests module_threads_tests emulator_threads_tests cli_threads_tests
	ctest --test-dir build-tsan -j$(JOBS) $(CTEST_FLAGS) -L threads

# The parsers of outside input (SVG path data, SVG files, scene files, farm manifests, the studio's
# requests, PNG and JPEG footage) under libFuzzer.
FUZZ_SECONDS ?= 20
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -timeout=30 -artifact_prefix=build-fuzz/finds/
# Footage up to the size limit decodes to 1 GB, beside libjpeg's coefficients
# for a progressive file: more than libFuzzer's default 2 GB allows.
FOOTAGE_FUZZ = -max_len=4096 -rss_limit_mb=4096
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKNOTWISP_SANITIZE=address,undefined,fuzzer-no-link -DKNOTWISP_FUZZ=ON -DKNOTWISP_BENCH=OFF -DBUILD_TESTING=OFF \
	  $(UNITY)
	cmake --build build-fuzz -j$(JOBS) --target svg_path_fuzz svg_file_fuzz scene_fuzz farm_manifest_fuzz \
	  studio_request_fuzz png_footage_fuzz jpeg_footage_fuzz
	mkdir -p build-fuzz/corpus/svg build-fuzz/corpus/svg-file build-fuzz/corpus/scene build-fuzz/corpus/farm-manifest \
	  build-fuzz/corpus/studio build-fuzz/corpus/png-footage build-fuzz/corpus/jpeg-footage build-fuzz/finds
	@# The targets run side by side; any one's find fails the run.
	build-fuzz/bin/svg_path_fuzz $(FUZZ_RUN) build-fuzz/corpus/svg tests/fuzz/corpus/svg & a=$$!; \
	build-fuzz/bin/svg_file_fuzz $(FUZZ_RUN) -max_len=8192 build-fuzz/corpus/svg-file tests/fuzz/corpus/svg-file & b=$$!; \
	build-fuzz/bin/scene_fuzz $(FUZZ_RUN) -max_len=4096 build-fuzz/corpus/scene tests/fuzz/corpus/scene & c=$$!; \
	build-fuzz/bin/farm_manifest_fuzz $(FUZZ_RUN) -max_len=4096 build-fuzz/corpus/farm-manifest tests/fuzz/corpus/farm-manifest & d=$$!; \
	build-fuzz/bin/studio_request_fuzz $(FUZZ_RUN) -max_len=4096 build-fuzz/corpus/studio tests/fuzz/corpus/studio & e=$$!; \
	build-fuzz/bin/png_footage_fuzz $(FUZZ_RUN) $(FOOTAGE_FUZZ) build-fuzz/corpus/png-footage tests/fuzz/corpus/png-footage & f=$$!; \
	build-fuzz/bin/jpeg_footage_fuzz $(FUZZ_RUN) $(FOOTAGE_FUZZ) build-fuzz/corpus/jpeg-footage tests/fuzz/corpus/jpeg-footage & g=$$!; \
	status=0; for p in $$a $$b $$c $$d $$e $$f $$g; do wait $$p || status=1; done; exit $$status

# CI: every target for a minute, growing a scratch copy of the kept corpus; a
# find (a crash, a leak, an input slower than the timeout) fails the run and is
# left in build-fuzz/finds/. Merge real finds into tests/fuzz/corpus/ by hand.
fuzz-ci:
	rm -rf build-fuzz/corpus build-fuzz/finds
	mkdir -p build-fuzz && cp -r tests/fuzz/corpus build-fuzz/corpus
	$(MAKE) fuzz FUZZ_SECONDS=60

# The pictures in docs/images/, rendered from the examples they show.
docs-images: build
	scripts/docs-images

# The command output the docs show, run afresh (a test holds the pages to it).
docs-text: build
	scripts/docs-text

# Release build of its own; one table of ratios, measured side by side in one run.
BENCH_DIR ?= build-bench
BENCH_JOBS ?= 4
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKNOTWISP_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(BENCH_JOBS) --target knotwisp_bench
	$(BENCH_DIR)/bin/knotwisp_bench $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) build-asan build-tsan build-fuzz
