#!/usr/bin/env bash
# The harness ends an application that hangs. A test ends while its application answers no signal
# (stopped with SIGSTOP, which leaves SIGTERM as unanswered as a message thread stuck for good does):
# its cleanup asks with SIGTERM, kills the application once the grace has passed, and then stops its
# JACK and X servers with SIGTERM, instead of waiting for ctest's time limit.
#
# Usage: harness_ends_hung_app.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

grace=10
inner="$work/hung_app.sh"
cat > "$inner" << 'INNER'
set -euo pipefail
app=$1
out=$2
here=$3
source "$here/common.sh"
start_display
start_jack
fresh_home hung
start_app hung
kill -STOP "$app_pid"
echo "$app_pid ${server_pids[*]}" > "$out/hung.pids"
note "the application $app_pid is stopped, and the test ends"
INNER

step "a test ends while its application hangs"
mkdir -p "$out/inner"
rm -f "$out/inner/hung.pids"
cleanup_grace=$grace bash "$inner" "$app" "$out/inner" "$here" > "$out/inner.log" 2>&1 &
inner_pid=$!
pids+=($inner_pid)
inner_stopped_app() { [[ -s "$out/inner/hung.pids" ]] || ! kill -0 "$inner_pid"; }
wait_for 300 inner_stopped_app && [[ -s "$out/inner/hung.pids" ]] || fail "the inner test never stopped its application: $(cat "$out/inner.log")"
stopped_at=$EPOCHREALTIME
read -r hung_app servers < "$out/inner/hung.pids"
wait_for 300 eval "! kill -0 $inner_pid" || fail "the test with a hung application did not end within 300 s"
inner_status=0
wait "$inner_pid" || inner_status=$?
note "the test ended $(seconds_since "$stopped_at") s after its application hung, with code $inner_status"
cat "$out/inner.log"

((inner_status == 0)) || fail "the test with a hung application ended with code $inner_status"
killed=$(grep "after SIGTERM, so killed:" "$out/inner.log" || true)
[[ $killed == *" $hung_app Quorvane"* ]] || fail "the hung application was not killed: ${killed:-nothing killed}"
for pid in $servers; do
    [[ $killed != *" $pid "* ]] || fail "a server was killed, not stopped: $killed"
done
for pid in "$hung_app" $servers; do
    ! kill -0 "$pid" 2> /dev/null || fail "process $pid still runs after the test"
done

echo "PASS: the hung application was killed $grace s after SIGTERM, and the servers stopped with SIGTERM after it"
