# The two commands a developer needs: `make run` and `make test`.
# Both install what is missing, configure and build first.

JOBS ?= $(shell nproc)
DEMO_PORT ?= 18080
SOAK_ROUNDS ?= 20
CMAKE_FLAGS = -G Ninja -Wno-dev
# Ninja prints only what the compiler says (warnings, errors), not a line per file.
QUIET_BUILD = -- --quiet

.PHONY: run test soak deps configure build build-programs build-asan build-demo fuzz tsan bench clean

# What building and running need; the targets that run tests add what only the tests use
# (X servers, a browser, a debugger, clang, lintian ...); the benchmarks draw on an X server too.
# Make hands the setting on to `deps`.
test soak fuzz tsan bench: DEPS_OPTIONS = --tests
deps:
	@bash scripts/install-deps.sh $(DEPS_OPTIONS)

configure: deps
	@cmake -S . -B build $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@echo "Building (build/)"
	@cmake --build build -j $(JOBS) $(QUIET_BUILD)

# The two programs a user gets, without the tests and benchmarks.
build-programs: configure
	@echo "Building the programs (build/)"
	@cmake --build build -j $(JOBS) --target tessarine tessarine-collect $(QUIET_BUILD)

build-asan: deps
	@cmake -S . -B build-asan $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON >/dev/null
	@echo "Building with AddressSanitizer and UBSan (build-asan/)"
	@cmake --build build-asan -j $(JOBS) $(QUIET_BUILD)

# Only the program and the sample marketplace; the program's index address is this port's.
build-demo: deps
	@cmake -S . -B build-demo $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSARINE_INDEX_URL=http://127.0.0.1:$(DEMO_PORT)/ >/dev/null
	@echo "Building the program and the sample marketplace (build-demo/)"
	@cmake --build build-demo -j $(JOBS) --target tessarine sample-marketplace $(QUIET_BUILD)

# The whole suite in the normal build, then again under AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer; the last line says passed or failed, and which tests.
test: build build-asan
	@bash scripts/run-tests.sh build build-asan

# The whole suite SOAK_ROUNDS times in both builds, half of the rounds under full load.
soak: build build-asan
	@bash scripts/soak-tests.sh $(SOAK_ROUNDS)

run: build-demo
	@bash scripts/run-demo.sh build-demo $(DEMO_PORT)

# Short libFuzzer runs of every parser; FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/run-fuzzers.sh $(FUZZ_SECONDS)

# The tests that share one table between threads, under ThreadSanitizer.
tsan: deps
	@bash scripts/run-tsan.sh

bench: build
	@bash scripts/run-benchmarks.sh build

# out/ (the demo's screenshot, the soak's logs) stays.
clean:
	rm -rf build build-asan build-demo build-fuzz build-tsan

# Installs the programs, stripped, under PREFIX (staged under DESTDIR when set): the program and
# its sound in lib/tessarine/, the commands tessarine and tessarine-collect in bin/, the manual
# pages, the licence, the launcher entry, metadata and icons.
PREFIX ?= /usr/local
.PHONY: install package
install: build-programs
	@DESTDIR=$(DESTDIR) cmake --install build --prefix $(PREFIX) --strip

# A Debian package of the same files under /usr, written into build/.
package: build-programs
	@cpack -G DEB --config build/CPackConfig.cmake -B build
