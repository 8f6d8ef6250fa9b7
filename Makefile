# Two commands do all the set-up on a fresh machine: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test bench clean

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

# Benchmarks are run by hand; their figures are not checked by the tests.
bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORMELIS_BENCHMARKS=ON
	cmake --build $(BUILD)-bench -j$(JOBS) --target ormelis_benchmarks ormelis_web_benchmarks
	$(BUILD)-bench/core/ormelis_benchmarks
	$(BUILD)-bench/web/ormelis_web_benchmarks

clean:
	rm -rf $(BUILD) $(BUILD)-bench
