# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
BENCH_WINDOW_ARGS ?=
PACKAGE_BUILD ?= build-package
DEMO_BUILD ?= build-demo

# The sanitizers stop at the first finding; the suppressions cover only leaks inside system
# libraries that the tests cannot free.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

.PHONY: all bootstrap configure build test check-sanitize fuzz bench bench-window run demo run-examples package \
	check-package format clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: bootstrap
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole test suite, window tests included, under AddressSanitizer and UBSan.
check-sanitize: bootstrap
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DHARVANE_SANITIZE=ON $(CMAKE_FLAGS)
	$(SANITIZER_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS over its seed corpus; new inputs stay in $(FUZZ_BUILD).
fuzz:
	@scripts/bootstrap clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DHARVANE_FUZZ=ON -DHARVANE_GUI=OFF \
		-DHARVANE_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Speed and memory of logprocess-batch against awk and wc -l on generated corpora; asserts nothing.
bench:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARVANE_GUI=OFF \
		-DHARVANE_TESTS=OFF
	cmake --build $(BENCH_BUILD) --target logprocess-batch -j $(JOBS)
	bench/run --batch $(BENCH_BUILD)/src/logprocess-batch --scratch $(BENCH_BUILD)/corpora $(BENCH_ARGS)

# The window's run over 50,000 logs with the table filling, against the batch command.
bench-window:
	cmake -S . -B $(BENCH_BUILD)-window -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARVANE_TESTS=OFF
	cmake --build $(BENCH_BUILD)-window --target harvane-window-bench logprocess-batch -j $(JOBS)
	bench/window $(BENCH_BUILD)-window $(BENCH_WINDOW_ARGS)

# Only the two programs are built, and only once a display is there to show the window.
run:
	@scripts/run-window --check-display
	@scripts/bootstrap
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target logprocess logprocess-batch
	@scripts/run-window $(BUILD)

# The batch command on examples/ (outputs in out/): only what it needs is installed and built.
demo:
	@scripts/bootstrap --only cmake ninja-build g++ make
	cmake -S . -B $(DEMO_BUILD) -G Ninja -DHARVANE_GUI=OFF -DHARVANE_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target logprocess-batch
	@scripts/demo $(DEMO_BUILD)

# The window on examples/, from a portable copy under $(BUILD) that holds the example settings.
run-examples:
	@scripts/run-window --check-display
	@scripts/bootstrap
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target logprocess logprocess-batch
	@scripts/run-examples $(BUILD)

# The Debian package, built with Debian's hardening flags; the .deb is left in $(PACKAGE_BUILD).
package:
	@scripts/bootstrap --only cmake ninja-build g++ make qt6-base-dev qt6-qpa-plugins dpkg-dev file
	CXXFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) \
		$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
		cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARVANE_TESTS=OFF \
		$(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

# Installs into a scratch folder and from the package, runs both commands as an ordinary user,
# then removes the package. Needs root (or sudo) for apt-get.
check-package: package
	@scripts/check-package $(PACKAGE_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(PACKAGE_BUILD)
