#!/usr/bin/env bash
# Finds the end-to-end tests' chance failures before CI does: runs chosen tests again and again, several
# at a time, while a from-scratch build of another clone of the project runs over and over beside them,
# as a person's machine busy with a build or a browser is loaded, and lists every failed run with its
# step, its message and the screenshot its failure took.
#
# Usage: tests/e2e/stress.sh [--runs N] [--lanes N] [--build-jobs N] [--build DIR] [--out DIR] [TEST...]
#   TEST          an end-to-end test as ctest names it, with or without its e2e_ prefix (slider_drag);
#                 every end-to-end test of the build when none is given
#   --runs N      runs of each test (30)
#   --lanes N     tests running at once (3)
#   --build-jobs N  the beside build's jobs (twice the cores); 0 runs no build beside
#   --build DIR   the tested build, whose ctest knows the tests (build/test, as scripts/test makes it)
#   --out DIR     where each run's log and a failed run's folder stay (build/stress/<date>)
#
# Each run gets the command and time limit ctest would give it, with an output folder of its own; a run
# that passed leaves only its log. The load (1-minute average) is sampled every 5 s; the summary gives,
# per test, its runs, passes, skips, failures and the load over its runs, and says when the load stayed
# below twice the cores. Exits 1 when any run failed or was skipped.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
runs=30
lanes=3
cores=$(nproc)
build_jobs=$((2 * cores))
build="$top/build/test"
out=""
tests=()
while (($# > 0)); do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --lanes) lanes=$2; shift 2 ;;
        --build-jobs) build_jobs=$2; shift 2 ;;
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        --out) out=$2; shift 2 ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "stress.sh: unknown option $1" >&2; exit 2 ;;
        *) tests+=("e2e_${1#e2e_}"); shift ;;
    esac
done
out=${out:-$top/build/stress/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Each test's command, time limit and skip code, one test a line, as ctest would run it.
ctest --test-dir "$build" --show-only=json-v1 > "$out/tests.json"
/usr/bin/python3 - "$out/tests.json" "${tests[@]}" > "$out/commands" << 'PYTHON'
import json, shlex, sys
known = {t["name"]: t for t in json.load(open(sys.argv[1]))["tests"] if t["name"].startswith("e2e_")}
chosen = sys.argv[2:] or sorted(known)
for name in chosen:
    if name not in known:
        sys.exit(f"stress.sh: no end-to-end test {name}; the build knows {' '.join(sorted(known))}")
    test = known[name]
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    print(name, int(properties.get("TIMEOUT", 1500)), int(properties.get("SKIP_RETURN_CODE", -1)),
          shlex.join(test["command"]))
PYTHON

started=$EPOCHSECONDS
background=() # process groups of the load and its sampler

stop_background() {
    local group
    for group in "${background[@]}"; do
        kill -TERM -- "-$group" 2> /dev/null || true
    done
    background=()
}
# A stop (Ctrl-C, SIGTERM) ends the runs under way too: each test's own cleanup then stops what it started.
stop_runs() {
    local file
    for file in "$out"/*/run-*.pid; do
        [[ -e "$file" ]] && kill -TERM "$(cat "$file")" 2> /dev/null
    done
    stop_background
    wait
    exit 130
}
trap stop_background EXIT
trap stop_runs INT TERM

# The load: a from-scratch build of a clone of this checkout's commit, with ccache off, over and over.
if ((build_jobs > 0)); then
    clone="$out/load-clone"
    git clone --quiet --no-hardlinks "$top" "$clone"
    setsid bash -c '
        while :; do
            rm -rf "$1/build"
            cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON > /dev/null 2>&1
            CCACHE_DISABLE=1 cmake --build "$1/build" --parallel "$2" > /dev/null 2>&1 || true
        done' load-build "$clone" "$build_jobs" &
    background+=($!)
fi
setsid bash -c 'while :; do echo "$EPOCHSECONDS $(cut -d " " -f 1 /proc/loadavg)"; sleep 5; done' > "$out/load" &
background+=($!)

# Runs TEST's run number N: its log is $out/TEST/run-N.log, its output folder $out/TEST/run-N; a line of
# the results follows in $out/TEST/run-N.result.
run_one() {
    local name=$1 limit=$2 skip_code=$3 command=$4 number=$5 status=0 from=$EPOCHSECONDS
    local folder="$out/$name/run-$number" words
    mkdir -p "$folder"
    eval "words=($command)"
    # The last argument is the test's output folder, unless it is the program under test.
    [[ -x "${words[-1]}" && ! -d "${words[-1]}" ]] || words[-1]=$folder
    # In a process group of its own (timeout's), which a stop of this tool ends as ctest would.
    (cd "$folder" && exec timeout --kill-after=60 "$limit" "${words[@]}") > "$folder.log" 2>&1 &
    echo $! > "$folder.pid"
    wait $! || status=$?
    rm -f "$folder.pid"
    local outcome=failed
    ((status == 0)) && outcome=passed
    ((status == skip_code)) && outcome=skipped
    ((status == 124)) && echo "FAIL: ctest's time limit of $limit s" >> "$folder.log"
    [[ $outcome == failed ]] || rm -rf "$folder"
    echo "$name $number $outcome $status $from $EPOCHSECONDS" > "$folder.result"
}

echo "stress: $runs runs of each of $(wc -l < "$out/commands") tests, $lanes at a time, beside a build of $build_jobs jobs on $cores cores; output in $out"
for ((number = 1; number <= runs; ++number)); do
    while read -r name limit skip_code command; do
        while (($(jobs -rp | wc -l) >= lanes + ${#background[@]})); do
            wait -n || true
        done
        run_one "$name" "$limit" "$skip_code" "$command" "$number" &
    done < "$out/commands"
done
while (($(jobs -rp | wc -l) > ${#background[@]})); do
    wait -n || true
done
stop_background

/usr/bin/python3 "$here/stress_report.py" "$out" "$cores" "$((EPOCHSECONDS - started))"
