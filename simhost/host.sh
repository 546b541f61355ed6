# The simulated Windows host: a Wine prefix that plays a Windows machine,
# with the program folder C:\QFWinPE and the host's own tools in C:\simhost.
# Sourced by ./qf; every function works only inside the prefix it is given
# and the build folder.

QF_TEMPLATE_RECIPE=3   # raise when the template's recipe changes

qf_wine_env() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  # No Mono or Gecko installers; later stand-ins add their overrides here.
  # dism.exe=n: the host's own dism.exe, not Wine's builtin stub; the same
  # for notepad.exe, which a 64-bit caller would otherwise get as the builtin.
  # icacls.exe=n: the host's recording icacls instead of Wine's builtin, which does nothing.
  # virtdisk=n: the host's virtual disk library; Wine's own aborts in AttachVirtualDisk.
  # winemenubuilder.exe=d: no desktop menu entries for what a host installs.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;dism.exe=n;notepad.exe=n;icacls.exe=n;virtdisk=n"
  export WINEARCH=win64
  unset DISPLAY
}

# A prefix made once per build folder and copied for every host. Tests that
# start at the same moment wait for one another's template rather than race.
qf_template() {
  mkdir -p "$QF_BUILD_ROOT"
  (
    flock 9
    qf_template_locked
  ) 9>"$QF_BUILD_ROOT/.wine-template.lock"
}

qf_template_locked() {
  local tpl="$QF_BUILD_ROOT/wine-template"
  if [[ -f "$tpl/.recipe" && "$(cat "$tpl/.recipe")" == "$QF_TEMPLATE_RECIPE" ]]; then
    echo "$tpl"; return 0
  fi
  rm -rf "$tpl" "$tpl.new"
  mkdir -p "$QF_BUILD_ROOT"
  (
    qf_wine_env "$tpl.new"
    wineboot --init >/dev/null 2>&1 || { echo "qf: wineboot failed" >&2; exit 1; }
    # Windows exist off-screen: dialog logic runs without an X server.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
    wineserver -w
    local fonts="$tpl.new/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    if [[ -d /usr/share/wine/fonts ]]; then
      for f in /usr/share/wine/fonts/*; do ln -sf "$f" "$fonts/"; done
    fi
  ) || return 1
  echo "$QF_TEMPLATE_RECIPE" > "$tpl.new/.recipe"
  mv "$tpl.new" "$tpl"
  echo "$tpl"
}

# The stand-in DISM: 64-bit in System32, 32-bit in SysWOW64 (what each
# program sees as its System32), every version variant of both
# architectures in C:\simhost\dism\x86|x64 for kits and tests, and the
# Linux side of its WIM work.
qf_host_dism() {
  local c="$1" b32="$2" b64="$3"
  # rm first: a file of the system folders may be a link shared with the template.
  rm -f "$c/windows/system32/dism.exe" "$c/windows/system32/dismapi.dll" \
        "$c/windows/syswow64/dism.exe" "$c/windows/syswow64/dismapi.dll"
  cp "$b64/simhost-bin/dism/dism.exe" "$b64/simhost-bin/dism/dismapi.dll" "$c/windows/system32/"
  cp "$b32/simhost-bin/dism/dism.exe" "$b32/simhost-bin/dism/dismapi.dll" "$c/windows/syswow64/"
  mkdir -p "$c/simhost/dism"
  cp -r "$b32/simhost-bin/dism" "$c/simhost/dism/x86"
  cp -r "$b64/simhost-bin/dism" "$c/simhost/dism/x64"
  cp "$b32/simhost-bin/dism/bridge.sh" "$b32/simhost-bin/dism/mounthold.exe" "$c/simhost/dism/"
  rm -f "$c/simhost/dism/x86/bridge.sh" "$c/simhost/dism/x64/bridge.sh" \
        "$c/simhost/dism/x86/mounthold.exe" "$c/simhost/dism/x64/mounthold.exe"
}

# qf_host_dism_version DIR 6.1|6.2|6.3|10.0: that stand-in DISM in System32
# and SysWOW64 (6.1 has no programming interface), for the tools that always
# take the system's own.
qf_host_dism_version() {
  local c="$1/drive_c" sub
  case "$2" in 10.0) sub="" ;; 6.1|6.2|6.3) sub="/v$2" ;;
    *) echo "qf: the DISM version must be 6.1, 6.2, 6.3 or 10.0" >&2; return 2 ;; esac
  [[ -f "$1/.qfhost" ]] || { echo "qf: $1 is not a simulated host" >&2; return 2; }
  # rm first: a file of the system folders may be a link shared with the template.
  rm -f "$c/windows/system32/dism.exe" "$c/windows/system32/dismapi.dll" \
        "$c/windows/syswow64/dism.exe" "$c/windows/syswow64/dismapi.dll"
  local arch folder
  for arch in x64:system32 x86:syswow64; do
    folder="$c/simhost/dism/${arch%%:*}$sub"
    cp "$folder/dism.exe" "$c/windows/${arch#*:}/" || return 1
    [[ ! -f "$folder/dismapi.dll" ]] || cp "$folder/dismapi.dll" "$c/windows/${arch#*:}/" || return 1
  done
}

# A copy of the template. The system folders' DLLs (over 1 GB of Wine's
# builtins) are hard links to the template's: nothing of a host writes them,
# and a host costs ~100 MB instead of ~1.3 GB. Everything else is a real copy.
# NB: a host that replaces a DLL which already exists in system32 or syswow64
# must remove it first (rm -f, then cp), or it changes the template as well.
qf_clone_prefix() {
  local src="$1" dst="$2"
  mkdir -p "$dst"
  tar -C "$src" --no-wildcards-match-slash --exclude='./drive_c/windows/system32/*.dll' \
      --exclude='./drive_c/windows/syswow64/*.dll' -cf - . | tar -C "$dst" -xpf - || return 1
  (cd "$src" && find drive_c/windows/system32 drive_c/windows/syswow64 -maxdepth 1 -type f -name '*.dll' -print0 |
     xargs -0 -r cp -l --parents -t "$dst") || return 1
  rm -f "$dst/wineserver" "$dst/.recipe"
}

qf_host_conf() { cat "$1/.qfhost" 2>/dev/null; }
qf_host_get() { sed -n "s/^$2=//p" "$1/.qfhost" 2>/dev/null; }

# qf_host_new DIR WINDOWS ARCH
qf_host_new() {
  local dir="$1" windows="$2" arch="$3" tpl
  case "$arch" in x86) local bdir="$QF_BUILD_ROOT/i686" ;; x64) local bdir="$QF_BUILD_ROOT/x86_64" ;;
    *) echo "qf: --arch must be x86 or x64" >&2; return 2 ;; esac
  qf_identity_values "$windows" >/dev/null || { echo "qf: --windows must be vista, 7, 8.1, 10 or 11" >&2; return 2; }
  local b32="$QF_BUILD_ROOT/i686" b64="$QF_BUILD_ROOT/x86_64"
  for f in "$bdir/bin/QFWinPE.exe" "$b32/simhost-bin/hostrun.exe" "$b32/simhost-bin/standins/Dispo.exe" \
           "$b64/simhost-bin/standins/Dispo64.exe"; do
    [[ -f "$f" ]] || { echo "qf: $f is missing; run ./qf build first" >&2; return 1; }
  done
  tpl=$(qf_template) || return 1
  if [[ -e "$dir" ]]; then
    [[ -f "$dir/.qfhost" ]] || { echo "qf: $dir exists and is not a simulated host" >&2; return 1; }
    qf_host_stop "$dir"
    rm -rf "$dir"
  fi
  mkdir -p "$(dirname "$dir")"
  qf_clone_prefix "$tpl" "$dir" || { echo "qf: cannot copy the host template to $dir" >&2; return 1; }
  # Wine finds a prefix's server by the folder's device and inode. A server
  # outlives its prefix (persistent, or for its last seconds), and a new
  # folder may take a removed one's inode: end any server that answers for
  # this folder before the host's first program talks to the wrong registry.
  qf_host_stop "$dir"
  printf 'WINDOWS=%s\nARCH=%s\n' "$windows" "$arch" > "$dir/.qfhost"

  local c="$dir/drive_c" pf="$dir/drive_c/QFWinPE"
  mkdir -p "$pf/Language" "$c/simhost/standins/x86" "$c/simhost/standins/x64"
  # The program folder: the program of the chosen architecture, its
  # language libraries and support files, and the maker's programs.
  cp "$bdir/bin/QFWinPE.exe" "$pf/"
  cp "$bdir/bin/Language/"*.dll "$pf/Language/"
  find "$bdir/bin" -maxdepth 1 -type f ! -name '*.exe' -exec cp {} "$pf/" \;
  cp "$b32/simhost-bin/standins/"*.exe "$c/simhost/standins/x86/"
  cp "$b64/simhost-bin/standins/"*.exe "$c/simhost/standins/x64/"
  for p in Dispo pressel QFLauncher; do cp "$c/simhost/standins/x86/$p.exe" "$pf/"; done
  for p in Dispo64 QFLauncher64; do cp "$c/simhost/standins/x64/$p.exe" "$pf/"; done
  cp "$b32/simhost-bin/hostrun.exe" "$c/simhost/"
  qf_host_dism "$c" "$b32" "$b64"
  # Windows 7 has DISM 6.1 and no DISM programming interface in its system folders.
  [[ "${windows%%-*}" != 7 ]] || qf_host_dism_version "$dir" 6.1 || return 1
  # Vista has no DISM at all (a kit brings its own) and no installed WinRE.
  if [[ "$windows" == vista ]]; then
    rm -f "$c/windows/system32/dism.exe" "$c/windows/system32/dismapi.dll" \
          "$c/windows/syswow64/dism.exe" "$c/windows/syswow64/dismapi.dll"
    set -- "$1" "$2" "$3" missing "${5:-96}"
  fi
  qf_host_desktop_tools "$c" "$b32" "$b64"
  qf_host_virtdisk "$c" "$b32" "$b64"
  qf_host_startup_files "$c" "$b32" "$b64"
  qf_host_wlan "$c" "$b32" "$b64"
  cp "$b32/simhost-bin/hivetool.exe" "$c/simhost/"  # loads, unloads and holds hives for registry tests
  # Windows\Boot: the booting files a QFWinRE media tree takes from the host.
  python3 "$QF_ROOT/simhost/media/bootfiles.py" windows "$c/windows" "host Windows $windows" || return 1
  # A variant identity (10-1809) has the boot set-up of its family (10).
  qf_host_winre "$dir" "${windows%%-*}" "${4:-active}" || return 1

  local reg="$c/simhost/identity.reg"
  qf_identity_reg "$windows" > "$reg"
  qf_virtdisk_reg >> "$reg"
  qf_desktop_reg "${5:-96}" > "$c/simhost/desktop.reg"
  # Make sure the identity really is in place, in both views. A busy machine
  # has seen an import end without it once; one more try, and if that fails
  # too, reg's own output says why.
  local build views try log="$c/simhost/identity-import.log"
  build=$(qf_identity_values "$windows" | sed -n 's/^"CurrentBuildNumber"="\(.*\)"/\1/p')
  for try in 1 2; do
    (
      qf_wine_env "$dir"
      # The 64-bit loader runs the 64-bit reg.exe; plain `wine` would start a
      # 32-bit one whose writes land in the 32-bit view only.
      for file in identity desktop; do
        for view in 64 32; do
          /usr/lib/wine/wine64 reg import "C:\\simhost\\$file.reg" /reg:$view
        done
      done
      wineserver -w
    ) > "$log" 2>&1 || true   # judged by what reached the registry, below; set -e would end here silently
    views=$(grep -A8 -E '^\[Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows NT\\\\CurrentVersion\]' "$dir/system.reg" |
            grep -c "^\"CurrentBuildNumber\"=\"$build\"" || true)
    [[ "$views" != 2 ]] || return 0
    qf_host_stop "$dir"   # the next try starts with a fresh server
  done
  echo "qf: the Windows identity could not be written into $dir; reg said:" >&2
  sed 's/^/  /' "$log" >&2
  return 1
}

# Notepad (64-bit in System32, 32-bit in SysWOW64) and the web browser that
# the shell starts for http and https addresses.
qf_host_desktop_tools() {
  local c="$1" b32="$2" b64="$3"
  rm -f "$c/windows/system32/notepad.exe" "$c/windows/syswow64/notepad.exe"
  cp "$b64/simhost-bin/notepad.exe" "$c/windows/system32/"
  cp "$b32/simhost-bin/notepad.exe" "$c/windows/syswow64/"
  cp "$b32/simhost-bin/browser.exe" "$c/simhost/"
}

# The WLAN API (64-bit in System32, 32-bit in SysWOW64) with an empty store
# of saved networks (./qf host wifi fills it): Wine's own aborts the process
# in its profile functions.
qf_host_wlan() {
  local c="$1" b32="$2" b64="$3"
  # rm first: a file of the system folders may be a link shared with the template.
  rm -f "$c/windows/system32/wlanapi.dll" "$c/windows/syswow64/wlanapi.dll"
  cp "$b64/simhost-bin/wlanapi/wlanapi.dll" "$c/windows/system32/"
  cp "$b32/simhost-bin/wlanapi/wlanapi.dll" "$c/windows/syswow64/"
  mkdir -p "$c/simhost/wlan"
  : > "$c/simhost/wlan/store.txt"
}

# What a build copies from the host into an image or runs on its files:
# choice, timeout, takeown and icacls (64-bit in System32, 32-bit in
# SysWOW64), the on-screen keyboard in System32, the cursors of
# Windows\Cursors and the East Asian language fonts. The files that are not
# programs hold a line that names them as the host's.
qf_host_startup_files() {
  local c="$1" b32="$2" b64="$3" t n
  # rm first: a file of the system folders may be a link shared with the template.
  for t in choice timeout takeown icacls; do
    rm -f "$c/windows/system32/$t.exe" "$c/windows/syswow64/$t.exe"
    cp "$b64/simhost-bin/systools/$t.exe" "$c/windows/system32/"
    cp "$b32/simhost-bin/systools/$t.exe" "$c/windows/syswow64/"
  done
  rm -f "$c/windows/system32/osk.exe"
  cp "$b64/simhost-bin/systools/osk.exe" "$c/windows/system32/"
  for n in osksupport.dll CoreMessaging.dll; do
    rm -f "$c/windows/system32/$n"
    printf 'host %s\r\n' "$n" > "$c/windows/system32/$n"
  done
  mkdir -p "$c/windows/Cursors"
  for n in aero_arrow.cur aero_busy.ani aero_helpsel.cur aero_move.cur aero_unavail.cur aero_nesw.cur \
           aero_nwse.cur aero_ew.cur aero_ns.cur aero_up.cur aero_working.ani aero_link.cur \
           aero_arrow_xl.cur beam_l.cur aero_busy_xl.ani cross_l.cur aero_helpsel_xl.cur aero_move_xl.cur \
           aero_unavail_xl.cur aero_nesw_xl.cur aero_nwse_xl.cur aero_ew_xl.cur aero_ns_xl.cur aero_up_xl.cur \
           aero_working_xl.ani aero_link_xl.cur \
           arrow_r.cur beam_r.cur busy_r.cur cross_r.cur help_r.cur move_r.cur no_r.cur size1_r.cur size2_r.cur \
           size3_r.cur size4_r.cur up_r.cur wait_r.cur \
           arrow_rl.cur beam_rl.cur busy_rl.cur cross_rl.cur help_rl.cur move_rl.cur no_rl.cur size1_rl.cur \
           size2_rl.cur size3_rl.cur size4_rl.cur up_rl.cur wait_rl.cur; do
    printf 'host %s\r\n' "$n" > "$c/windows/Cursors/$n"
  done
  mkdir -p "$c/windows/Fonts"
  for n in msgothic.ttc yugothb.ttc malgun.ttf msjh.ttc msyh.ttc simsun.ttc mingliub.ttc; do
    rm -f "$c/windows/Fonts/$n"
    printf 'host %s\r\n' "$n" > "$c/windows/Fonts/$n"
  done
}

# The virtual disk library (64-bit in System32, 32-bit in SysWOW64), the
# empty optical drive V: that it attaches ISO files to, the Linux bridge of
# its xorriso runs, and the Windows media's hidden, system Winre.wim for
# every image the host's DISM mounts.
qf_host_virtdisk() {
  local c="$1" b32="$2" b64="$3"
  # rm first: a file of the system folders may be a link shared with the template.
  rm -f "$c/windows/system32/virtdisk.dll" "$c/windows/syswow64/virtdisk.dll"
  cp "$b64/simhost-bin/virtdisk/virtdisk.dll" "$c/windows/system32/"
  cp "$b32/simhost-bin/virtdisk/virtdisk.dll" "$c/windows/syswow64/"
  mkdir -p "$c/simhost/virtdisk/media"
  : > "$c/simhost/virtdisk/state.txt"
  cp "$QF_ROOT/simhost/dism/bridge.sh" "$c/simhost/virtdisk/"
  ln -sfn ../drive_c/simhost/virtdisk/media "${c%/drive_c}/dosdevices/v:"
  printf 'set mount-attrib Windows\\System32\\Recovery\\Winre.wim=0x6\r\n' >> "$c/simhost/dism/config.txt"
}

# Drive V: is an optical drive (it takes effect when the server starts again).
qf_virtdisk_reg() {
  printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n"v:"="cdrom"\r\n'
}

# qf_desktop_reg DPI: the screen's logical inch and the browser's address handlers.
qf_desktop_reg() {
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n' "$1"
  local scheme
  for scheme in http https; do
    printf '\r\n[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n@="\\"C:\\\\simhost\\\\browser.exe\\" \\"%%1\\""\r\n' "$scheme"
  done
}

# qf_host_winre DIR WINDOWS MODE: the host's bcdedit (64-bit, System32 only,
# as on 64-bit Windows), its boot configuration and its installed WinRE:
# active/ntdevice C:\Recovery\WindowsRE\Winre.wim named by the recovery
# entry (ntdevice: as \Device\HarddiskVolume1), disabled: no recovery entry
# and the file in Windows\System32\Recovery, missing: no file anywhere.
# QF_WINRE_IMAGE (host new --winre-image NAME) installs the fixture image NAME
# instead of the identity's own (wimfixtures.py --list), "large" an enlarged one.
qf_host_winre() {
  local dir="$1" windows="$2" mode="$3" c="$1/drive_c" wim
  case "$mode" in active|ntdevice|disabled|missing) ;;
    *) echo "qf: --winre must be active, ntdevice, disabled or missing" >&2; return 2 ;; esac
  cp "$QF_BUILD_ROOT/x86_64/simhost-bin/bcdedit.exe" "$c/windows/system32/" || return 1
  rm -f "$c/windows/system32/reagentc.exe"
  cp "$QF_BUILD_ROOT/x86_64/simhost-bin/reagentc.exe" "$c/windows/system32/" || return 1
  python3 "$QF_ROOT/simhost/bcdedit/bcdstore.py" seed "$c/simhost/bcdstore.ini" "$windows" --winre "$mode" || return 1
  wim=$(python3 "$QF_ROOT/simhost/fixtures/wimfixtures.py" "$QF_BUILD_ROOT" --host-winre "$windows") || return 1
  local target=""
  case "$mode" in
    active|ntdevice) target="$c/Recovery/WindowsRE/Winre.wim" ;;
    disabled) target="$c/windows/system32/Recovery/Winre.wim" ;;
  esac
  if [[ -n "$target" ]]; then
    mkdir -p "$(dirname "$target")"; cp "$wim" "$target"
    [[ "${QF_WINRE_IMAGE:-}" != large ]] || qf_large_winre "$target" || return 1
    # Hidden and system, as Windows keeps it; Wine reads DOS attributes from this.
    python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", b"0x6")' "$target" || return 1
  fi
  qf_host_reagent "$c" "$mode" "${QF_RECUSTOMIZATION:-none}" || return 1
  echo "WINRE=$mode" >> "$dir/.qfhost"
}

# The recovery agent's configuration (ReAgent.xml in Windows\System32\Recovery
# and, with an active WinRE, in its folder) that the host's reagentc keeps,
# and QF_RECUSTOMIZATION (host new --recustomization): corvane, a recovery
# customization that offers Corvane already registered (as after an update);
# other, another vendor's; none.
qf_host_reagent() {
  local c="$1" mode="$2" custom="$3" id state=1 oem=0 folder
  case "$custom" in corvane|other|none) ;;
    *) echo "qf: --recustomization must be corvane, other or none" >&2; return 2 ;; esac
  [[ "$mode" != disabled ]] || state=0
  [[ "$custom" != corvane ]] || oem=1
  id=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import bcdstore; print(bcdstore.WINRE)' \
       "$QF_ROOT/simhost/bcdedit") || return 1
  local folders=("$c/windows/system32/Recovery")
  [[ "$mode" != active && "$mode" != ntdevice ]] || folders+=("$c/Recovery/WindowsRE")
  for folder in "${folders[@]}"; do
    mkdir -p "$folder"
    printf '%s\r\n' "<?xml version='1.0' encoding='utf-8'?>" '<WindowsRE version="2.0">' \
      "  <WinreBCD id=\"$id\"/>" '  <WinreLocation path="\Recovery\WindowsRE"/>' \
      "  <InstallState state=\"$state\"/>" "  <OemTool state=\"$oem\"/>" '</WindowsRE>' > "$folder/ReAgent.xml"
    case "$custom" in
      corvane) printf '%s\r\n' '<BootShell><WinRETool locale="en-us"><Name>Corvane Rescue</Name></WinRETool></BootShell>' \
                 > "$folder/ReCustomization.xml" ;;
      other) printf '%s\r\n' '<BootShell><WinRETool locale="en-us"><Name>Other Vendor Recovery</Name></WinRETool></BootShell>' \
               > "$folder/ReCustomization.xml" ;;
    esac
  done
}

# QF_WINRE_IMAGE=large (host new --winre-image large): 32 MiB of random data
# added to the installed WinRE and the image stored uncompressed, so that a
# copy of it takes many 1 MiB chunks (the fixture's 115 KB are one).
qf_large_winre() {
  local wim="$1" data="$QF_BUILD_ROOT/fixtures/large-winre.bin"
  if [[ ! -f "$data" ]]; then
    mkdir -p "$(dirname "$data")"
    # Hosts of both trees may make it at once: the first one in stays, so
    # that no host reads a file that another replaces (mv -n).
    head -c 33554432 /dev/urandom > "$data.$$" && mv -n "$data.$$" "$data" || return 1
    rm -f "$data.$$"
  fi
  wimlib-imagex update "$wim" 1 --command="add '$data' /Windows/System32/Recovery/large.bin" >/dev/null &&
    wimlib-imagex optimize "$wim" --recompress --compress=none >/dev/null || {
      echo "qf: cannot enlarge the installed WinRE $wim" >&2; return 1; }
  echo "WINRE_IMAGE=large" >> "${wim%%/drive_c/*}/.qfhost"
}

# A persistent server makes each program start take ~0.1 s instead of ~2.7 s.
qf_host_start() {
  ( qf_wine_env "$1"; wineserver -p >/dev/null 2>&1 || true; wine cmd /c exit >/dev/null 2>&1 || true )
  return 0
}

qf_host_stop() {
  ( qf_wine_env "$1"; wineserver -k >/dev/null 2>&1 || true )
  return 0
}

# qf_host_run DIR EXE ANSWER ARGS... ; exits with the program's exit code.
# With QF_CLOSE_DIALOGS set, the program's dialogs are recorded and closed;
# QF_ANSWERS names a file of answer rules for its message boxes (hostrun.cpp);
# QF_PRESS holds one --press value a line: wizard buttons to press in turn
# (back,next,finish,cancel), or TITLE=ID[@enabled] for a dialog.
qf_host_run() {
  local dir="$1" exe="$2" answer="$3"
  shift 3
  [[ -f "$dir/.qfhost" ]] || { echo "qf: $dir is not a simulated host (./qf host new $dir)" >&2; return 2; }
  (
    qf_wine_env "$dir"
    local answers=() presses=() press
    if [[ -n "${QF_PRESS:-}" ]]; then
      while IFS= read -r press; do presses+=(--press "$press"); done <<< "$QF_PRESS"
    fi
    if [[ -n "${QF_ANSWERS:-}" ]]; then
      cp "$QF_ANSWERS" "$dir/drive_c/simhost/answers.txt"
      answers=(--answers 'C:\simhost\answers.txt')
    fi
    # Restart requests are stubs in Wine that only leave a trace: each one
    # becomes a line of C:\simhost\restarts.log (simhost/restartlog.py).
    # NB: stderr goes through a file, not a pipe: Wine's helper processes
    # would hold a pipe open long after the program ended.
    export WINEDEBUG=-all,fixme+advapi
    local traces rc=0
    traces="$(mktemp)"
    wine 'C:\simhost\hostrun.exe' --dialogs 'C:\simhost\dialogs.log' --answer "$answer" "${answers[@]}" \
      ${QF_CLOSE_DIALOGS:+--close-dialogs} "${presses[@]}" --timeout "${QF_RUN_TIMEOUT:-600}" -- "$exe" "$@" \
      2>"$traces" || rc=$?
    python3 "$QF_ROOT/simhost/restartlog.py" "$dir/drive_c/simhost/restarts.log" < "$traces" >&2
    rm -f "$traces"
    exit "$rc"
  )
}

# qf_host_drive DIR L:=TYPE[:FOLDER]... : drive letters of the host. TYPE is
# fixed, removable, cdrom or network (Wine's Drives key: hd, floppy, cdrom,
# network); FOLDER (a Linux folder) defaults to DIR/drives/l. Z: keeps its
# link to / and changes only its type. NB: Wine lists a new letter in
# GetLogicalDrives and the volume list only after a server restart, so the
# server is stopped here.
qf_host_drive() {
  local dir="$1"; shift
  [[ -f "$dir/.qfhost" ]] || { echo "qf: $dir is not a simulated host" >&2; return 1; }
  local entry letter rest type folder wtype
  for entry in "$@"; do
    [[ "$entry" =~ ^([A-Za-z]):=([a-z]+)(:(.+))?$ ]] || {
      echo "qf: a drive is L:=fixed|removable|cdrom|network[:FOLDER], not $entry" >&2; return 2; }
    letter="${BASH_REMATCH[1],,}"; type="${BASH_REMATCH[2]}"; folder="${BASH_REMATCH[4]}"
    case "$type" in fixed) wtype=hd ;; removable) wtype=floppy ;; cdrom) wtype=cdrom ;; network) wtype=network ;;
      *) echo "qf: unknown drive type $type" >&2; return 2 ;; esac
    if [[ "$letter" != z ]]; then
      [[ -n "$folder" ]] || folder="$dir/drives/$letter"
      mkdir -p "$folder"
      rm -f "$dir/dosdevices/$letter:"
      ln -s "$(realpath -m "$folder")" "$dir/dosdevices/$letter:"
    fi
    ( qf_wine_env "$dir"
      /usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d "$wtype" /f >/dev/null 2>&1 ) ||
      { echo "qf: cannot set the type of drive $letter:" >&2; return 1; }
  done
  qf_host_stop "$dir"
}
