# Two commands do all the set-up on a fresh machine: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test test-sanitize test-tsan format format-check bench fuzz \
        fuzz-merge clean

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

test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j$(JOBS)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer, lightly optimised: the
# core, the program (its threads, pipes and coroutines) and the household stand-in.
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g1" \
	      -DORMELIS_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(BUILD)-sanitize --output-on-failure --timeout 600 -j$(JOBS)

# The threaded parts under ThreadSanitizer, run by hand: the runtime, the UI layer, the web view,
# pairing and the household requests, whose work crosses the main thread, the workers, the
# blocking pool and the browser's pipe reader.
TSAN_TESTS := '^(UiRuntime|UiTest|Reactive|KeyedDiff|EditJson|UiChromium|Manipulation|ManipulationChromium|Decoupeur|NavigateurFactice|NavigateurReel|PhraseEchecEval|SecretsAppairage|UrlAppairage|NomAppareil|LigneDeRappel|PageDeBouclage|Ecouteur|LireEchange|OuvrirNavigateur|Appairer|Ecrans|EcransChromium|MaisonTest|ClientCurl|TransportHttp)\.'
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g" -DORMELIS_TSAN=ON
	cmake --build $(BUILD)-tsan -j$(JOBS) --target ormelis_web_tests
	$(TSAN_ENV) ctest --test-dir $(BUILD)-tsan --output-on-failure --timeout 600 -j$(JOBS) \
	      -R $(TSAN_TESTS)

# Every C++ file laid out by the repository's .clang-format (Debian's clang-format 14):
# `make format` rewrites them, `make format-check` (CI) fails on any difference.
format:
	scripts/format
format-check: deps
	scripts/format --check

# The renderer's fuzzer, run by hand: FUZZ_SECONDS of it over FUZZ_JOBS processes, starting from
# the kept inputs; what it finds goes to $(BUILD)-fuzz/found, crashes to $(BUILD)-fuzz/crash-*.
# `make fuzz-merge` then keeps, among the found inputs, those that reach new code.
FUZZ_CXX     ?= clang++-19
FUZZ_SECONDS ?= 600
FUZZ_JOBS    ?= 1
FUZZ_BIN     := $(BUILD)-fuzz/core/render_fuzzer
fuzz:
	scripts/install-fuzz-deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DORMELIS_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j$(JOBS) --target render_fuzzer
	mkdir -p $(BUILD)-fuzz/found
	$(FUZZ_BIN) -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_funcs=0 \
	      -dict=core/fuzz/render.dict -artifact_prefix=$(BUILD)-fuzz/ \
	      $(BUILD)-fuzz/found core/fuzz/corpus

fuzz-merge:
	$(FUZZ_BIN) -set_cover_merge=1 -use_counters=0 core/fuzz/corpus $(BUILD)-fuzz/found

# Benchmarks are run by hand; their figures are not checked by the tests.
bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORMELIS_BENCHMARKS=ON
	cmake --build $(BUILD)-bench -j$(JOBS) --target ormelis_benchmarks ormelis_web_benchmarks
	$(BUILD)-bench/core/ormelis_benchmarks
	$(BUILD)-bench/web/ormelis_web_benchmarks

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-tsan $(BUILD)-fuzz
