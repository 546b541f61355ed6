#!/usr/bin/env bash
# CTest's emulator: runs a test program in this build's Wine prefix.
prefix="$1"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;dism.exe=n" WINEARCH=win64
unset DISPLAY
exec wine "$@"
