#!/usr/bin/env bash
# The main job in a fresh simulated host, with what it shows and writes.
# For now that is start-up: the required-files check, the log and the
# program's message boxes; later steps of the program add the build.
set -euo pipefail
QF="$QF_ROOT/qf"
HOST="${QF_DEMO_HOST:-$QF_BUILD_ROOT/demo-host}"
PF="$HOST/drive_c/QFWinPE"

section() { printf '\n=== %s\n' "$*"; }
show_dialogs() {
  local f="$HOST/drive_c/simhost/dialogs.log"
  if [[ -s "$f" ]]; then python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    d=json.loads(l); print("  [%s] %s" % (d["title"], d["text"]))' "$f"; else echo "  (none)"; fi
  rm -f "$f"
}

section "Creating a simulated Windows 10 (64-bit) host in $HOST"
"$QF" host new "$HOST" --windows 10 --arch x86
"$QF" host start "$HOST"
trap '"$QF" host stop "$HOST"' EXIT

section "Program folder C:\\QFWinPE"
(cd "$PF" && ls -l | sed 's/^/  /')

section "Run 1: QFWinPE.exe with every required file present"
set +e; "$QF" run --host "$HOST" --; code=$?; set -e
echo "  exit code: $code"
echo "  message boxes:"; show_dialogs

section "Run 2: winpe.jpg removed from the program folder"
mv "$PF/winpe.jpg" "$PF/winpe.jpg.away"
set +e; "$QF" run --host "$HOST" --; code=$?; set -e
mv "$PF/winpe.jpg.away" "$PF/winpe.jpg"
echo "  exit code: $code (2: required files missing)"
echo "  message boxes:"; show_dialogs

section "Run 3: German user locale, an unknown option"
set +e; LC_ALL=de_DE.UTF-8 "$QF" run --host "$HOST" -- /nonsense; code=$?; set -e
echo "  exit code: $code (9: invalid command line)"

section "QFWinPE.log"
sed 's/^\xEF\xBB\xBF//; s/\r$//; s/^/  /' "$PF/QFWinPE.log"
