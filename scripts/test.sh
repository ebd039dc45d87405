#!/usr/bin/env bash
# Sets up, builds everything with warnings as errors and runs every test through CTest; then
# the same tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz
# target for a minute or so, the threaded tests in a ThreadSanitizer build, the Windows VST3
# cross-built and tested under Wine, and a format check. PLENTH_SKIP_SANITIZERS=1 leaves the
# sanitizer builds out, PLENTH_SKIP_WINDOWS=1 the Windows part.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests

jobs=$(nproc)
# What the tests' programs cache (the compiler's cache, fontconfig's, Mesa's, Ardour's
# scanner's) stays in the project, not in the user's home.
export XDG_CACHE_HOME="$PWD/.cache" CCACHE_DIR="$PWD/.cache/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
run_tests() {
    # the processor tests load the plug-in, which may want a display
    (cd "$1" && xvfb-run -a ctest --no-tests=error --output-on-failure -j "$jobs" "${@:2}")
}

# the CLAP's headers from Debian's sources, for every build here (none: the rest is tested)
clap_include=$(bash scripts/clap-headers.sh build/clap)

echo "== Release build and tests"
# the tests load the plug-ins from the build, so none is copied into the user's plug-in folders
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_WARNINGS_AS_ERRORS=ON -DPLENTH_CLAP_INCLUDE="$clap_include" \
      -DPLENTH_PLUGIN=ON -DPLENTH_TESTS=ON -DPLENTH_TOOLS=ON -DPLENTH_BENCHMARKS=ON -DPLENTH_INSTALL_PLUGIN=OFF
cmake --build build
run_tests build

if [ "${PLENTH_SKIP_SANITIZERS:-0}" != "1" ]; then
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_SANITIZE=address -DPLENTH_CLAP_INCLUDE="$clap_include" \
          -DPLENTH_TOOLS=OFF -DPLENTH_INSTALL_PLUGIN=OFF -DPLENTH_WARNINGS_AS_ERRORS=ON
    cmake --build build-asan
    # Ardour's scanner is not built with the sanitizers, so it cannot load this build.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -LE host
    # the window opened and closed while audio runs, with the leak checker on
    ASAN_OPTIONS=detect_leaks=1 run_tests build-asan -L threads

    echo "== Fuzzing: each target a while from its corpus, with AddressSanitizer and UndefinedBehaviorSanitizer"
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_SANITIZE=fuzzer \
          -DPLENTH_TESTS=OFF -DPLENTH_BENCHMARKS=OFF -DPLENTH_INSTALL_PLUGIN=OFF
    cmake --build build-fuzz --target plenth_fuzz_state plenth_fuzz_processor plenth_fuzz_options
    # new inputs go to a scratch folder: the repository's corpus changes only by hand
    for target in state:60 processor:75 options:30; do
        name=${target%%:*} seconds=${target##*:}
        scratch=$(mktemp -d)
        if build-fuzz/plenth_fuzz_$name -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
               -artifact_prefix=build-fuzz/"$name"- "$scratch" tests/Fuzz/corpus/"$name" > build-fuzz/"$name".log 2>&1; then
            echo "$name: $(grep -m1 number_of_executed_units build-fuzz/"$name".log | tr -s ' ') in $seconds s, nothing found"
        else
            tail -n 40 build-fuzz/"$name".log
            echo "fuzzing $name found a fault; the input is build-fuzz/$name-*"
            rm -rf "$scratch"
            exit 1
        fi
        rm -rf "$scratch"
    done

    echo "== ThreadSanitizer: the tests where the message thread and the audio thread meet"
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_SANITIZE=thread \
          -DPLENTH_TOOLS=OFF -DPLENTH_INSTALL_PLUGIN=OFF -DPLENTH_WARNINGS_AS_ERRORS=ON
    cmake --build build-tsan --target plenth_thread_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests build-tsan -L threads
fi

if [ "${PLENTH_SKIP_WINDOWS:-0}" != "1" ]; then
    echo "== Windows: the VST3 cross-built with MinGW, tested under Wine"
    bash scripts/test-windows.sh
fi

echo "== Format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "Format check passed."
