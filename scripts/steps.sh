# Sourced by scripts/run and scripts/test: each set-up step runs with its output in a log file
# of its own under out/logs/, and says one line: what it did and how long it took. When a step
# fails, the last lines of its log follow, so the cause shows without the noise of the steps
# that worked.
#
#   step LABEL COMMAND...   runs COMMAND; its standard output is kept beside the log, and
#                           step_result prints that output's last line (a path the build
#                           scripts hand on).
steps_log_dir=${KIVO_LOG_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/out/logs}
mkdir -p "$steps_log_dir"
steps_last_output=

step_log_name() { echo "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9]\{1,\}/-/g; s/^-//; s/-$//'; }

step() {
  local label=$1; shift
  local name; name=$(step_log_name "$label")
  local log=$steps_log_dir/$name.log
  steps_last_output=$steps_log_dir/$name.out
  local start=$SECONDS status=0
  printf '%s… ' "$label" >&2
  "$@" >"$steps_last_output" 2>"$log" </dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    printf '%d s\n' $((SECONDS - start)) >&2
    return 0
  fi
  printf 'failed after %d s (exit status %d)\n' $((SECONDS - start)) "$status" >&2
  echo "--- the last lines of $log:" >&2
  tail -n 30 "$log" >&2
  tail -n 10 "$steps_last_output" >&2
  echo "--- the whole output is in $log and $steps_last_output" >&2
  exit "$status"
}

step_result() { tail -n 1 "$steps_last_output"; }
# The same for a step named by its label, such as one that ran in a background job.
step_result_of() { tail -n 1 "$steps_log_dir/$(step_log_name "$1").out"; }
