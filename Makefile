# Two commands do all the set-up on a fresh machine: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
# How many tests run at once. Most of a test's time is spent waiting on the browser or on a
# program it started: CI, on a machine of few cores, runs twice as many as it has.
TEST_JOBS ?= $(JOBS)
WERROR  := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test test-sanitize test-tsan tidy format format-check bench \
        fuzz fuzz-merge clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DORMELIS_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The editor against the household stand-in and its sample papers.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target ormelis zorv-reg maison
	scripts/run $(BUILD)

# --timeout is only the default: the tests with a time limit of their own keep it.
test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j$(TEST_JOBS)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer, unoptimised: the core,
# the program (its threads, pipes and coroutines) and the household stand-in. The sanitized builds
# are made by Debian's clang 19, the fuzzers' compiler: it builds this code unoptimised in less
# than half of g++'s time, and its UndefinedBehaviorSanitizer checks dynamic types as well; the
# program itself ships as g++ builds it. -O0 builds in two thirds of -O1's time.
SANITIZE_CXX ?= clang++-19
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The generated pieces of 500 and 2,000 lines run the paths of the 50-line one, only longer: the
# plain run prints them, the sanitized one does not.
SANITIZE_SKIP := ^Tailles/PresseGenereeParTaille\..*/(500|2000)Lignes
# SANITIZE_QUICK=1 (CI) also leaves out the tests that print or measure pieces in a real browser
# and the designer's end-to-end tests in a real browser: each costs a browser's start and a whole
# print or session, and the code of ours they run (the print pipeline, the cut, the designer's
# canvas, panel, drafts and saves, the bridge's messages) is run under the sanitizers by the tests
# of the same paths over the fake browser or in the in-memory page. The browser's pipe, the UI in
# the page, pairing and the program's processes keep their real-browser tests.
SANITIZE_SKIP_QUICK := ^(PresseGeneree|DeuxImpressions|MesureChromium|LectureChromium|ProgrammeImpression|Preuves)\.|^NavigateurReel\.(TroisFeuilles|ImprimerDeuxFois|SansTelechargements)|^NavigateurFenetre\.NiLeMenuNiLesRaccourcisDuNavigateur|^ScriptRun\.SansAffichageLaPreuveDImpression|^Charges/HtmlDuFoyer\.|^FragmentsDuFoyer\.|^TitreImprime\.|^(ToileEnMain|ToileChromium|PanneauChromium|EtabliChromium|BarreChromium|EnregistrementChromium)\.|^Langues/PanneauChromiumLangue\.
# SANITIZE_TARGET and SANITIZE_DIR narrow it to one test program and its folder.
test-sanitize: deps
	scripts/install-clang
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE= \
	      -DCMAKE_CXX_FLAGS="-O0 -g1" -DORMELIS_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j$(JOBS) $(if $(SANITIZE_TARGET),--target $(SANITIZE_TARGET))
	$(SANITIZE_ENV) ctest --test-dir $(BUILD)-sanitize/$(SANITIZE_DIR) --output-on-failure \
	      --timeout 600 -j$(TEST_JOBS) \
	      -E '$(SANITIZE_SKIP)$(if $(SANITIZE_QUICK),|$(SANITIZE_SKIP_QUICK))'

# The threaded parts under ThreadSanitizer (CI), unoptimised like the sanitized run: the runtime,
# the UI layer, the web view, pairing and the household requests, whose work crosses the main
# thread, the workers, the blocking pool and the browser's pipe reader. Its build compiles only
# the test files that hold these suites (web/CMakeLists.txt names them): a suite moved to another
# file goes there too.
TSAN_TESTS := '^(UiRuntime|FenetreFactice|UiTest|Reactive|KeyedDiff|EditJson|UiChromium|Manipulation|ManipulationChromium|Decoupeur|Contingent|NavigateurFactice|NavigateurReel|PhraseEchecEval|SecretsAppairage|UrlAppairage|NomAppareil|LigneDeRappel|PageDeBouclage|Ecouteur|LireEchange|OuvrirNavigateur|Appairer|Ecrans|EcransChromium|MaisonTest|ClientCurl|TransportHttp)\.'
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
test-tsan: deps
	scripts/install-clang
	cmake -S . -B $(BUILD)-tsan -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DCMAKE_BUILD_TYPE= \
	      -DCMAKE_CXX_FLAGS="-O0 -g1" -DORMELIS_TSAN=ON
	cmake --build $(BUILD)-tsan -j$(JOBS) --target ormelis_web_tests maison_tests
	$(TSAN_ENV) ctest --test-dir $(BUILD)-tsan --output-on-failure --timeout 600 -j$(TEST_JOBS) \
	      -R $(TSAN_TESTS)

# clang-tidy with the repository's .clang-tidy over core/src and web/src (Debian's clang-tidy 19,
# installed here only: `make test` does not need it). Its build folder is only configured, for
# the compile commands, the unity groups and the generated headers; g++'s precompiled headers are
# left out, clang cannot read them. First, in a second, that no source outside web/src/systeme
# makes a system call or reads the environment itself (scripts/appels-systeme).
tidy: deps
	scripts/appels-systeme
	scripts/install-packages clang-tidy-19
	cmake -S . -B $(BUILD)-tidy -DCMAKE_BUILD_TYPE=Release -DORMELIS_PCH=OFF
	JOBS=$(JOBS) scripts/tidy $(BUILD)-tidy

# Every C++ file laid out by the repository's .clang-format (Debian's clang-format 14):
# `make format` rewrites them, `make format-check` (CI) fails on any difference.
format:
	scripts/format
format-check: deps
	scripts/format --check

# The fuzzers, one after the other, each for FUZZ_SECONDS over FUZZ_JOBS processes,
# starting from its kept inputs (core/fuzz/corpus/<target>, web/fuzz/corpus/<target>): the
# renderer, the template and piece readers, the cut from measured heights, and the web side's
# readers of outside text. What they find goes to $(BUILD)-fuzz/found/<target>, crashes and
# broken properties to $(BUILD)-fuzz/<target>-crash-*; a target that finds one does not stop the
# others, and `make fuzz` fails at the end. `make fuzz-merge` then adds to each kept corpus the
# found inputs that reach new code. FUZZ_TARGETS picks some of them. They are built as fuzz
# targets usually are, -O1 with line tables only: quick to build, and the crashes still name
# their lines. CI builds them so too, and runs each for a few seconds.
FUZZ_CXX     ?= clang++-19
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= 1
FUZZ_CORE    := render template paginate
FUZZ_WEB     := tube registre bureau mimeapps rappel nom_fichier
FUZZ_TARGETS ?= $(FUZZ_CORE) $(FUZZ_WEB)
fuzz: deps
	scripts/install-clang
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE= \
	      -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only -DNDEBUG" -DORMELIS_FUZZ=ON \
	      -DORMELIS_WERROR=$(WERROR)
	cmake --build $(BUILD)-fuzz -j$(JOBS) --target $(addsuffix _fuzzer,$(FUZZ_TARGETS))
	status=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)-fuzz/found/$$t; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  case " $(FUZZ_CORE) " in *" $$t "*) bin=core; corpus=core;; *) bin=web/fuzz; corpus=web;; esac; \
	  dict=; case $$t in render|template) dict=-dict=core/fuzz/render.dict;; esac; \
	  $(BUILD)-fuzz/$$bin/$${t}_fuzzer -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	      -rss_limit_mb=2048 -print_funcs=0 $$dict -artifact_prefix=$(BUILD)-fuzz/$$t- \
	      $(BUILD)-fuzz/found/$$t $$corpus/fuzz/corpus/$$t || status=1; \
	done; exit $$status

fuzz-merge:
	set -e; for t in $(FUZZ_TARGETS); do \
	  case " $(FUZZ_CORE) " in *" $$t "*) bin=core; corpus=core;; *) bin=web/fuzz; corpus=web;; esac; \
	  $(BUILD)-fuzz/$$bin/$${t}_fuzzer -set_cover_merge=1 -use_counters=0 \
	      $$corpus/fuzz/corpus/$$t $(BUILD)-fuzz/found/$$t; \
	done

# Benchmarks are run by hand; their figures are not checked by the tests.
bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORMELIS_BENCHMARKS=ON \
	      -DORMELIS_WERROR=$(WERROR)
	cmake --build $(BUILD)-bench -j$(JOBS) --target ormelis_benchmarks ormelis_web_benchmarks
	$(BUILD)-bench/core/ormelis_benchmarks
	$(BUILD)-bench/web/ormelis_web_benchmarks

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-tidy
