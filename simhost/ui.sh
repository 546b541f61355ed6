# Driving the program's windows from a script (hostrun --script, see
# simhost/hostrun/UiDriver.h), optionally at another DPI and with window
# shots under Xvfb. Sourced by ./qf.

# qf_host_dpi DIR DPI: the screen's logical inch, read by each program start.
qf_host_dpi() {
  ( qf_wine_env "$1"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1 )
}

# qf_ui DIR DPI SHOTS SCRIPT ARGS... ; DPI and SHOTS may be empty; QF_UI_EXE
# names another program of the host to drive. Exits
# with hostrun's code: the program's exit code, or 122 for a failed step.
# The steps are in DIR's C:\simhost\uidrive.log.
qf_ui() {
  local dir="$1" dpi="$2" shots="$3" script="$4"
  shift 4
  [[ -f "$dir/.qfhost" ]] || { echo "qf: $dir is not a simulated host (./qf host new $dir)" >&2; return 2; }
  [[ -f "$script" ]] || { echo "qf: no script $script" >&2; return 2; }
  local simhost="$dir/drive_c/simhost"
  cp "$script" "$simhost/ui-script.txt"
  rm -f "$simhost/uidrive.log"
  if [[ -z "$shots" ]]; then
    [[ -z "$dpi" ]] || qf_host_dpi "$dir" "$dpi"
    local status=0
    ( qf_wine_env "$dir"
      exec wine 'C:\simhost\hostrun.exe' --script 'C:\simhost\ui-script.txt' --timeout "${QF_RUN_TIMEOUT:-600}" \
        -- "${QF_UI_EXE:-C:\QFWinPE\QFWinPE.exe}" "$@" ) || status=$?
    return $status
  fi
  # Shots need a real display: a copy of the host draws on Xvfb (the DPI is
  # the copy's alone).
  ( QF_PACKAGES=("${QF_SHOT_PACKAGES[@]}"); qf_ensure_packages ) || return 1
  local work; work=$(mktemp -d "${TMPDIR:-/tmp}/qfui.XXXXXX")
  local copy="$work/host" display xvfb="" status=0
  cp -a "$dir" "$copy"
  rm -f "$copy/wineserver"
  ( qf_wine_env "$copy"
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    [[ -z "$dpi" ]] || wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w )
  for display in $(seq 141 190); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 0.5
    kill -0 "$xvfb" 2>/dev/null && break
    xvfb=""
  done
  [[ -n "$xvfb" ]] || { echo "qf: no X display could be started" >&2; rm -rf "$work"; return 1; }
  ( qf_wine_env "$copy"
    export DISPLAY=":$display"
    exec wine 'C:\simhost\hostrun.exe' --script 'C:\simhost\ui-script.txt' --timeout "${QF_RUN_TIMEOUT:-600}" \
      -- "${QF_UI_EXE:-C:\QFWinPE\QFWinPE.exe}" "$@" ) || status=$?
  ( qf_wine_env "$copy"; wineserver -k >/dev/null 2>&1 || true )
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  mkdir -p "$shots"
  local bmp
  for bmp in "$copy/drive_c/simhost/shots/"*.bmp; do
    [[ -f "$bmp" ]] || continue
    python3 "$QF_ROOT/simhost/bmp2png.py" "$bmp" "$shots/$(basename "${bmp%.bmp}").png" || status=1
  done
  cp "$copy/drive_c/simhost/uidrive.log" "$simhost/uidrive.log" 2>/dev/null || true
  rm -rf "$work"
  return $status
}

# qf_shots OUTDIR: every wizard page, the small dialogs and the settings pages at
# 96 and 144 DPI.
qf_shots() {
  local out="$1" host="$QF_BUILD_ROOT/shots-host" dpi page script
  mkdir -p "$out"
  qf_host_new "$host" 10 x86 active >/dev/null || return 1
  script=$(mktemp "${TMPDIR:-/tmp}/qfshots.XXXXXX")
  for dpi in 96 144; do
    {
      echo 'window "QFWinPE/RE Builder"'
      for page in 132 107 108 144 109 148 133 134 135; do
        echo "goto $page"; echo "page $page"; echo "shot wizard-$page-$dpi"
      done
      echo 'goto 132'; echo 'page 132'
      echo 'command 104'; echo 'window "About QFWinPE/RE Builder"'; echo "shot about-$dpi"; echo 'press ok'
      echo 'gone "About QFWinPE/RE Builder"'
      echo 'window "QFWinPE/RE Builder"'
      echo 'command 32786'; echo 'window "Search for WinRE WIM"'; echo "shot winre-search-$dpi"; echo 'press 2'
      echo 'gone "Search for WinRE WIM"'
      echo 'window "QFWinPE/RE Builder"'
      echo 'command 32791'; echo 'window "Extract WinRE"'; echo "shot extract-winre-$dpi"; echo 'press 2'
      echo 'gone "Extract WinRE"'
      echo 'window "QFWinPE/RE Builder"'
      echo 'command 32776'; echo 'window "Boot WIM File"'; echo "shot boot-wim-$dpi"
      echo 'click 1055'; echo "shot boot-wim-menu-$dpi menu"; echo 'dismiss'; echo 'press 2'
      echo 'gone "Boot WIM File"'
      echo 'window "QFWinPE/RE Builder"'
      echo 'command 32775'; echo 'window "Program paused"'; echo "shot paused-$dpi"
      echo 'close "QFWinPE.log - Notepad"'; echo 'gone "Program paused"'
      echo 'window "QFWinPE/RE Builder"'; echo 'command 32774'; echo 'window "Settings"'
      tab=0
      for page in 139 138 137 140 141 142 156; do
        echo "tab $tab"; echo "page $page"; echo "shot settings-$page-$dpi"; tab=$((tab + 1))
      done
      echo 'press cancel'; echo 'gone "Settings"'
      echo 'window "QFWinPE/RE Builder"'; echo 'press cancel'; echo 'exit 0'
    } > "$script"
    qf_ui "$host" "$dpi" "$out" "$script" || { echo "qf: the shots at $dpi DPI failed (see $host/drive_c/simhost/uidrive.log)" >&2; rm -f "$script"; return 1; }
    # The Boot WIM progress window at its restart question.
    mkdir -p "$host/drive_c/images"
    cp "$QF_BUILD_ROOT/fixtures/wim/winpe10-x64.wim" "$host/drive_c/images/pe.wim" || return 1
    printf '%s\n' 'window "QFWinPE/RE Builder - BootWIM"' 'timeout 120' 'state 1 shown enabled' \
      "shot boot-wim-progress-$dpi" 'press 2' 'exit 0' > "$script"
    qf_ui "$host" "$dpi" "$out" "$script" /bootwim 'C:\images\pe.wim' || { echo "qf: the Boot WIM shot at $dpi DPI failed" >&2; rm -f "$script"; return 1; }
  done
  rm -f "$script"
  qf_host_stop "$host"
  rm -rf "$host"
  ls "$out"/*.png
}
