# The usual commands; everything builds with CMake and Ninja under $(BUILD), at most
# $(JOBS) compilers or tests at a time. The program alone (build, demo, install)
# needs only a compiler, CMake and Ninja; the packages that the tests use are
# installed by `make test` (and the other test targets) alone.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps deps-test deps-deb build build-all test demo install uninstall deb clean

all: build

deps:
	@scripts/install-deps.sh build

deps-test:
	@scripts/install-deps.sh test

deps-deb:
	@scripts/install-deps.sh deb

# A build directory made by the program's targets leaves the tests out, so that it
# needs none of their packages; `make test` turns them on in the same directory.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

build: deps $(BUILD)/build.ninja
	ninja -C $(BUILD) -j $(JOBS) pnscan

# The test, sanitizer and fuzz builds are ours: in them a compiler warning is an
# error (PNSCAN_WERROR). The program's targets leave it off, so that a newer
# compiler's new warning never stops a user's or a packager's build.
build-all: deps-test
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DPNSCAN_WERROR=ON
	ninja -C $(BUILD) -j $(JOBS)

test: build-all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-assertions

# The unit tests again in an optimised build that keeps its asserts (PNSCAN_ASSERTIONS),
# in $(ASSERT_BUILD): the invariants they state are checked in every case the tests
# make. The end-to-end tests need not run twice.
ASSERT_BUILD ?= $(BUILD)-assert
.PHONY: test-assertions
test-assertions: deps-test
	cmake -S . -B $(ASSERT_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DPNSCAN_WERROR=ON -DPNSCAN_ASSERTIONS=ON
	ninja -C $(ASSERT_BUILD) -j $(JOBS) pnscan_tests
	cd $(ASSERT_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# The suite again into a new year (in late December), across a midnight, and east
# and west of UTC, the clock moved by libfaketime.
.PHONY: test-clocks
test-clocks: build-all
	scripts/test-clocks $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)/pnscan

# Installs under $(DESTDIR)$(PREFIX), stripped; uninstall (given the same DESTDIR)
# removes the files the install put there and the directories it made, when empty.
install: build
	DESTDIR="$(DESTDIR)" scripts/install-tree install $(BUILD) "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" scripts/install-tree uninstall $(BUILD)

# The Debian package, $(BUILD)/package/pnscan_VERSION_ARCH.deb, through CPack: for
# /usr, stripped, its dependencies computed by dpkg-shlibdeps (dpkg-dev).
deb: deps-deb $(BUILD)/build.ninja
	ninja -C $(BUILD) -j $(JOBS) pnscan
	cd $(BUILD) && cpack -G DEB

# The whole suite again in an AddressSanitizer and UndefinedBehaviorSanitizer build
# (clang) with its asserts on, whose own sanitized pnscan the end-to-end tests run;
# build-sanitize builds it alone.
ASAN_BUILD ?= build-asan
.PHONY: build-sanitize test-sanitize
build-sanitize: deps-test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DPNSCAN_SANITIZE=ON -DBUILD_TESTING=ON \
	  -DPNSCAN_WERROR=ON -DPNSCAN_ASSERTIONS=ON
	ninja -C $(ASAN_BUILD) -j $(JOBS)

test-sanitize: build-sanitize
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the libFuzzer targets of fuzz/ (every fuzz/NAME_fuzzer.cc, each with its seed
# corpus fuzz/corpus/NAME) in build-fuzz, asserts on, and runs each for FUZZ_SECONDS,
# starting from its seed corpus, up to JOBS of them at once (each on one core); what a
# run finds stays under build-fuzz/corpus, what it says in build-fuzz/NAME.log, shown
# when it ends. build-fuzzers builds them alone.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(patsubst fuzz/%_fuzzer.cc,%,$(sort $(wildcard fuzz/*_fuzzer.cc)))
.PHONY: build-fuzzers fuzz $(FUZZ_TARGETS:%=fuzz-%)
build-fuzzers: deps-test
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DPNSCAN_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DPNSCAN_WERROR=ON -DPNSCAN_ASSERTIONS=ON
	ninja -C build-fuzz -j $(JOBS) $(FUZZ_TARGETS:%=%_fuzzer)

fuzz: build-fuzzers
	@$(MAKE) --no-print-directory -j $(JOBS) $(FUZZ_TARGETS:%=fuzz-%)

$(FUZZ_TARGETS:%=fuzz-%): fuzz-%:
	@mkdir -p $(CURDIR)/build-fuzz/corpus/$*
	@status=0; build-fuzz/fuzz/$*_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=$(CURDIR)/build-fuzz/$*- \
	  $(CURDIR)/build-fuzz/corpus/$* $(CURDIR)/fuzz/corpus/$* > build-fuzz/$*.log 2>&1 || status=$$?; \
	echo "=== fuzz target $* (status $$status)"; cat build-fuzz/$*.log; exit $$status

# Times pnscan against wc -l and the floor of a scan (preads and a CR count) pinned
# to 1, 2 and all cores, on two generated logs of about 1 GiB (under
# $(BUILD)/bench-data, deleted afterwards), then runs the micro-benchmarks of the
# line reader and the line rules. BENCH_ARGS go to bench/run_bench.py.
.PHONY: bench
bench: build-all
	ninja -C $(BUILD) -j $(JOBS) pnscan_make_log pnscan_bench_launch pnscan_bench_floor pnscan_micro_benchmarks
	bench/run_bench.py $(BUILD) $(BENCH_ARGS)
	$(BUILD)/bench/pnscan_micro_benchmarks

# Checks and rescans a year of rotated days of 10 MB each (3.65 GB of logs, under
# $(BUILD)/bench-data, deleted afterwards); prints the times and peak memory.
.PHONY: bench-check
bench-check: build-all
	ninja -C $(BUILD) -j $(JOBS) pnscan_check_bench
	$(BUILD)/bench/pnscan_check_bench $(BUILD)/pnscan $(BUILD)/bench-data/check $(CHECK_BENCH_ARGS)

# Reads 3,650 statistics files and makes every history form of them; prints the times.
.PHONY: bench-history
bench-history: build-all
	ninja -C $(BUILD) -j $(JOBS) pnscan_history_bench
	$(BUILD)/bench/pnscan_history_bench $(BUILD)/pnscan

# Follows a log growing by 1 MB a second for 30 s, then an idle log of 1 GiB for 30 s
# (both under $(BUILD)/bench-data/follow, deleted afterwards); prints the CPU time,
# the RSS, the delay from a write to its update and how they stand against the goals.
.PHONY: bench-follow
bench-follow: build-all
	ninja -C $(BUILD) -j $(JOBS) pnscan_follow_bench
	$(BUILD)/bench/pnscan_follow_bench $(BUILD)/pnscan $(BUILD)/bench-data/follow

clean:
	rm -rf $(BUILD)
