# Screenshots of the program's windows: the host is copied, the copy gets a
# real X display (Xvfb) instead of the null graphics driver, the program runs
# there until its window is shown, the window is saved as PNG and closed with
# Escape. The host itself is left as it was. Sourced by ./qf.

QF_SHOT_PACKAGES=(xvfb xdotool imagemagick)

# qf_shot DIR OUT.png TITLE ARGS... ; DIR is a simulated host.
qf_shot() {
  local dir="$1" out="$2" title="$3"
  shift 3
  [[ -f "$dir/.qfhost" ]] || { echo "qf: $dir is not a simulated host (./qf host new $dir)" >&2; return 2; }
  ( QF_PACKAGES=("${QF_SHOT_PACKAGES[@]}"); qf_ensure_packages ) || return 1
  local work; work=$(mktemp -d "${TMPDIR:-/tmp}/qfshot.XXXXXX")
  local copy="$work/host" display xvfb=""
  # A copy of a host whose server runs is still a sound snapshot of its files;
  # the copy gets a server of its own.
  cp -a "$dir" "$copy"
  rm -f "$copy/wineserver"
  (
    qf_wine_env "$copy"
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
    # Without a window manager Wine draws the caption itself only when unmanaged.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
  )
  for display in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 0.5
    kill -0 "$xvfb" 2>/dev/null && break
    xvfb=""
  done
  [[ -n "$xvfb" ]] || { echo "qf: no X display could be started" >&2; rm -rf "$work"; return 1; }

  local status=0 program window
  (
    qf_wine_env "$copy"
    export DISPLAY=":$display"
    exec wine 'C:\QFWinPE\QFWinPE.exe' "$@"
  ) >/dev/null 2>&1 &
  program=$!
  window=$(DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1)
  if [[ -z "$window" ]]; then
    echo "qf: no window titled \"$title\" was shown" >&2
    status=1
  else
    sleep 1  # let it paint
    mkdir -p "$(dirname "$out")"
    DISPLAY=":$display" import -window "$window" "$out" || status=1
    DISPLAY=":$display" xdotool key --window "$window" Escape 2>/dev/null || true
  fi
  # The program ends when its window closes; give it a moment, then stop it.
  for _ in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  if [[ -n "$window" ]] && kill -0 "$program" 2>/dev/null; then
    echo "qf: the window did not close on Escape; the program was stopped" >&2
  fi
  ( qf_wine_env "$copy"; wineserver -k >/dev/null 2>&1 || true )
  wait "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
  [[ $status -eq 0 ]] && echo "saved $out"
  return $status
}
