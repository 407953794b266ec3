# The two everyday commands: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RELEASE := build/release
SANITIZE := build/sanitize

.PHONY: all build run test format format-check sanitize test-sanitize clean bench bench-threads bench-eval bench-perft \
  deliverables test-deliverables install-deps tsan test-tsan wine-prefix selfplay selfplay-ci

all: build

build:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	./$(RELEASE)/quonrise

test: build
	ctest --test-dir $(RELEASE) --output-on-failure -j $(JOBS)

# The layout of every C++ file, by .clang-format and Debian's clang-format (14): `make format`
# rewrites the files, `make format-check` fails on the first one that differs.
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
FORMATTED = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tests/*.cc' \
  'tools/*.cpp' 'tools/*.h')
format:
	@$(CLANG_FORMAT) -i $(FORMATTED)

format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMATTED)
	@echo "format-check: $(words $(FORMATTED)) files as .clang-format lays them out"

# The bench: total nodes of a fixed set of searches (the search's signature) and their speed,
# each position's count checked against the recorded list.
BENCH_SIGNATURE := $(shell sed -n 's/^Bench signature: \([0-9]*\).*/\1/p' README.md)
BENCH_NODES := tests/search/bench_nodes.txt
bench: build
	python3 tools/bench.py --check $(BENCH_NODES) --expect $(BENCH_SIGNATURE) -- ./$(RELEASE)/quonrise

# Speed and time to depth with 1, 2 and 4 search threads (DEPTH=10 by default).
bench-threads: build
	python3 tools/bench.py --depth $(or $(DEPTH),10) --threads 1 2 4 -- ./$(RELEASE)/quonrise

# Perft nodes per second over the published positions, beside stockfish's "go perft".
bench-perft: build
	python3 tools/bench_perft.py ./$(RELEASE)/perft

# Evaluations per second over a fixed set of positions (a benchmark, not a test).
bench-eval: build
	./$(RELEASE)/bench_eval

# Native tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the contract
# checks on.
sanitize:
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUON_CHECKS=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
	cmake --build $(SANITIZE) -j $(JOBS)

test-sanitize: sanitize
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

# The engine under ThreadSanitizer, the contract checks on, its whole-search sessions run with
# four search threads.
TSAN := build/tsan
tsan:
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUON_CHECKS=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
	cmake --build $(TSAN) -j $(JOBS)

test-tsan: tsan
	QUON_TEST_THREADS=4 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN) --output-on-failure -j $(JOBS) -R "GoSession|GoThreads|BookSession|ReportSession"

# The six deliverables, cross-built into dist/<name>/: toolchain, thread cap, static run time.
DELIVERABLES := engine-linux-arm engine-win64 engine-win32-1t engine-win32-2t engine-win32-4t \
  engine-win32-crt
DELIVER_BUILD := build/deliver
toolchain_engine-linux-arm := arm-linux-gnueabihf
toolchain_engine-win64 := x86_64-w64-mingw32
toolchain_engine-win32-1t := i686-w64-mingw32
toolchain_engine-win32-2t := i686-w64-mingw32
toolchain_engine-win32-4t := i686-w64-mingw32
toolchain_engine-win32-crt := i686-w64-mingw32
cap_engine-linux-arm := 1
cap_engine-win64 := 1
cap_engine-win32-1t := 1
cap_engine-win32-2t := 2
cap_engine-win32-4t := 4
cap_engine-win32-crt := 1
static_engine-win32-crt := OFF

# Under `make -j` the six builds share make's job slots; alone, each takes all cores.
SUBBUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))

deliverables: $(DELIVERABLES:%=deliverable-%)

deliverable-%:
	cmake -S . -B $(DELIVER_BUILD)/$* -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-$(toolchain_$*).cmake \
	  -DQUON_THREAD_CAP=$(cap_$*) \
	  $(if $(findstring mingw,$(toolchain_$*)),-DQUON_STATIC_RUNTIME=$(or $(static_$*),ON)) \
	  -DQUON_BUILD_TESTS=OFF -DQUON_BUILD_TOOLS=OFF
	+cmake --build $(DELIVER_BUILD)/$* $(SUBBUILD_JOBS)
	bash .ci/package-deliverable.sh $* $(toolchain_$*) $(DELIVER_BUILD)/$* dist/$*

install-deps:
	bash .ci/install-deps.sh

# The session tests start the Windows builds through a launcher of real Windows pipes, in a
# Wine prefix of their own that is set up once before the parallel runs.
LAUNCHER := $(DELIVER_BUILD)/pipe_launcher.exe
export WINEPREFIX ?= $(CURDIR)/build/wine-prefix
export WINEDEBUG := -all
export WINEDLLOVERRIDES := mscoree,mshtml=

$(LAUNCHER): tests/deliverables/pipe_launcher.cc
	mkdir -p $(DELIVER_BUILD)
	x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static -o $@ $<

wine-prefix:
	test -f $(WINEPREFIX)/.initialised || \
	  { wineboot --init && wineserver -w && touch $(WINEPREFIX)/.initialised; }

test-deliverables: install-deps
	$(MAKE) -j $(JOBS) deliverables $(LAUNCHER)
	$(MAKE) wine-prefix
	python3 tests/deliverables/session_test.py --dist dist --launcher $(LAUNCHER)
	python3 tools/bench.py --deliverables dist --launcher $(LAUNCHER) --check $(BENCH_NODES) \
	  --expect $(BENCH_SIGNATURE)

# Self-play under real clocks, refereed by tools/referee.cpp. A build is "native" (the release
# build) or a deliverable's name; the two engines alternate colours over the referee's openings.
#   make selfplay SELFPLAY_FIRST=engine-win32-4t SELFPLAY_THREADS1=4 SELFPLAY_SECOND=engine-win32-1t
SELFPLAY_FIRST ?= native
SELFPLAY_SECOND ?= native
SELFPLAY_GAMES ?= 100
SELFPLAY_TC ?= 10+0.1
SELFPLAY_THREADS1 ?= 1
SELFPLAY_THREADS2 ?= 1
SELFPLAY_FLAGS ?=
REFEREE := $(RELEASE)/referee

# How a build is started: natively, the ARM build under qemu, a Windows build through the pipe
# launcher under Wine (which maps the Unix root to drive Z:).
selfplay_command = $(if $(filter native,$(1)),$(CURDIR)/$(RELEASE)/quonrise,$(if \
  $(filter engine-linux-arm,$(1)),qemu-arm-static $(CURDIR)/dist/$(1)/$(1),wine \
  $(CURDIR)/$(LAUNCHER) 'Z:$(subst /,\,$(CURDIR)/dist/$(1)/$(1).exe)'))
# What a build needs before it can play.
selfplay_needs = $(if $(filter native,$(1)),,deliverable-$(1) $(if $(filter engine-win%,$(1)),$(LAUNCHER)))
# The referee on two builds, then its options.
referee_on = $(REFEREE) --first "$(call selfplay_command,$(1))" --second "$(call selfplay_command,$(2))"

selfplay:
	$(MAKE) -j $(JOBS) build $(call selfplay_needs,$(SELFPLAY_FIRST)) $(call selfplay_needs,$(SELFPLAY_SECOND))
	$(if $(filter engine-win%,$(SELFPLAY_FIRST) $(SELFPLAY_SECOND)),$(MAKE) wine-prefix)
	$(call referee_on,$(SELFPLAY_FIRST),$(SELFPLAY_SECOND)) --games $(SELFPLAY_GAMES) \
	  --tc $(SELFPLAY_TC) --threads1 $(SELFPLAY_THREADS1) --threads2 $(SELFPLAY_THREADS2) \
	  $(SELFPLAY_FLAGS)

# The games CI plays. The long-opening games keep the time loss the Windows builds once had
# under Wine, when reading a long "position" line byte by byte drained a small clock. Every run
# is played even when an earlier one fails; any time loss,
# illegal move, crash, hang or protocol fault fails the target.
selfplay-ci: install-deps
	$(MAKE) -j $(JOBS) build deliverable-engine-win32-4t deliverable-engine-win32-1t \
	  deliverable-engine-linux-arm $(LAUNCHER)
	$(MAKE) wine-prefix
	status=0; \
	$(call referee_on,native,native) --games 3 --tc 2+0.05 || status=1; \
	$(call referee_on,native,native) --games 3 --tc 2+0.05 --ponder1 || status=1; \
	$(call referee_on,engine-win32-4t,engine-win32-1t) --name1 win32-4t --name2 win32-1t \
	  --games 2 --tc 5+0.1 --threads1 4 || status=1; \
	$(call referee_on,engine-win32-1t,engine-win32-1t) --opening "$$(cat tools/selfplay-long-opening.txt)" \
	  --games 2 --tc 1.5+0.02 || status=1; \
	$(call referee_on,engine-linux-arm,engine-linux-arm) --games 1 --tc 10+0.2 || status=1; \
	exit $$status

clean:
	rm -rf build dist
