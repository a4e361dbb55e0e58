#!/usr/bin/env bash
# The runtime folder that scripts/demo and scripts/screenshot give the debugger's programs when
# the session has none (as on CI): private to the user, taken by Qt without its warning about
# XDG_RUNTIME_DIR, the program's other output still shown, and gone when the script ends; a
# folder the session already has is kept.
# Usage: runtime_dir.sh SOURCE_DIR PROGRAM (a Qt program of the debugger)
set -euo pipefail
source_dir=$1
program=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for script in demo screenshot; do
  grep -qx 'talven_runtime_dir' "$source_dir/scripts/$script" ||
    fail "scripts/$script gives its programs no runtime folder"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talven-runtime-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A script's run, as the scripts do it, in the environment `env "$@"` gives: the folder, then a
# program started in it.
run_script() {
  env "$@" bash -c 'set -euo pipefail
    source "$1/scripts/runtime-dir"
    talven_runtime_dir
    printf "%s\n" "$XDG_RUNTIME_DIR" >"$2/folder"
    stat -c %a "$XDG_RUNTIME_DIR" >"$2/mode"
    QT_QPA_PLATFORM=offscreen "$3" >"$2/output" 2>&1 || true' _ "$source_dir" "$work" "$program"
}

run_script -u XDG_RUNTIME_DIR
folder=$(cat "$work/folder")
[ -n "$folder" ] || fail "no runtime folder was given"
[ "$(cat "$work/mode")" = 700 ] || fail "the runtime folder $folder has mode $(cat "$work/mode")"
[ ! -e "$folder" ] || fail "the runtime folder $folder is left behind"
! grep -q XDG_RUNTIME_DIR "$work/output" || fail "Qt still warns: $(cat "$work/output")"
grep -q '^usage: ' "$work/output" || fail "the program's own output is lost: $(cat "$work/output")"

kept="$work/session"
mkdir -m 0700 "$kept"
run_script XDG_RUNTIME_DIR="$kept"
[ "$(cat "$work/folder")" = "$kept" ] || fail "the session's runtime folder was replaced"
[ -d "$kept" ] || fail "the session's runtime folder was removed"
echo "runtime folder: given, private, removed; the session's kept"
