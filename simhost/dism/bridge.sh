#!/bin/sh
# bridge.sh JOBDIR PROGRAM ARGS... - the Linux side of the stand-in DISM.
# Runs PROGRAM with its input from JOBDIR/in (when present), its output in
# JOBDIR/out, then writes the exit code to JOBDIR/rc in one rename, so that
# the Windows side, which polls for rc, never reads a half-written code.
job="$1"; shift
PATH=/usr/sbin:/usr/bin:/sbin:/bin; export PATH
if [ -f "$job/in" ]; then
  "$@" <"$job/in" >"$job/out" 2>&1
else
  "$@" </dev/null >"$job/out" 2>&1
fi
echo $? >"$job/rc.tmp"
mv "$job/rc.tmp" "$job/rc"
