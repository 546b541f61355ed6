#!/usr/bin/env bash
# The main job in fresh simulated hosts, with what it shows and writes: an
# unattended QFWinRE boot media build from the installed WinRE (/build /md)
# with its log, ISO tree, markers and Pressel, then the CVW BootWIM mode on
# Windows 7 built once, found current the second time, and restored from its
# backup once the build is gone. The older runs
# follow: start-up, the command line, the requirements check, builds through
# the host tool builddriver.exe with their stages, the wizard and its tools.
set -euo pipefail
QF="$QF_ROOT/qf"
HOST="${QF_DEMO_HOST:-$QF_BUILD_ROOT/demo-host}"
PF="$HOST/drive_c/QFWinPE"

section() { printf '\n=== %s\n' "$*"; }
# The message boxes and dialogs of the last run, as the host's launcher recorded them.
show_dialogs() {
  local f="$HOST/drive_c/simhost/dialogs.log"
  if [[ -s "$f" ]]; then python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    d=json.loads(l)
    if "controls" in d:
        print("  window [%s]" % d["title"])
        for k,v in d["controls"].items():
            for line in v.replace("\r","").split("\n"): print("    " + line)
    else:
        print("  message box [%s] %s" % (d["title"], d["text"]))' "$f"; else echo "  (none)"; fi
  rm -f "$f"
}
run() {
  local code=0
  "$QF" run --host "$HOST" "$@" || code=$?
  echo "  exit code: $code"
}

# The main job -------------------------------------------------------------
MAIN="$QF_BUILD_ROOT/demo-main"
MPF="$MAIN/drive_c/QFWinPE"
W7="$QF_BUILD_ROOT/demo-w7"
log_key_lines() {
  # The last run only: the log keeps every run's lines.
  sed 's/^\xEF\xBB\xBF//; s/\r$//; s/^[0-9-]* [0-9:]* - //' "$1/QFWinPE.log" |
    awk '/^QFWinPE\/RE Builder v/ { n = 0 } { line[n++] = $0 } END { for (i = 0; i < n; i++) print line[i] }' |
    grep -E '^(Command line|Backing up CVW|Backup of WIM|Checking backup|Restoring CVW|Restore of WIM|Build not required|Creating Q|Build ID|Build path|Copying WinRE|Mounting|WinRE image file|Configuring|Adding|Finalizing|Saving|Unmounting|Copying booting|Creating CD|Build process|Rebuild of|Switching|Program exiting|Error|Warning)' |
    sed 's/^/    /' || true
}

section "The main job: QFWinPE.exe /build /md on a fresh Windows 10 host, the maker's programs installed"
"$QF" host new "$MAIN" --windows 10 --arch x86 >/dev/null
"$QF" host install-programs "$MAIN" | sed 's/^/  installed: /'
"$QF" host start "$MAIN"
trap '"$QF" host stop "$MAIN"; "$QF" host stop "$W7" 2>/dev/null || true' EXIT
printf '[General]\r\nUseDismAPI=0\r\n' > "$MPF/QFWinPE.ini"
code=0; "$QF" run --host "$MAIN" -- /build /md || code=$?
echo "  exit code: $code"
echo "  the log's key lines:"; log_key_lines "$MPF"
echo "  the ISO tree (C:\QFWinPE\ISO):"
(cd "$MPF/ISO" && find . -type f | sort | sed 's|^\./|    |')
boot=$(find "$MPF/ISO" -maxdepth 2 -iname boot.wim | head -1)
echo "  the build's markers in sources\boot.wim:"
wimlib-imagex dir "$boot" 1 --path=/Windows/System32/QUILLFENBUILDVERS | sed 's|^/Windows/System32/QUILLFENBUILDVERS/\{0,1\}|    |' | grep -v '^    $'
echo "  the launcher's key in its SOFTWARE hive (Quillfen Labs\QFLauncher):"
python3 - "$boot" "$QF_ROOT/tests/host" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import winehive
hive = winehive.read_wim_hive(sys.argv[1], "/Windows/System32/config/SOFTWARE")
for name, (kind, value) in sorted(hive.values("Quillfen Labs\\QFLauncher").items()):
    print("    %-11s %-5s %s" % (name, kind, value))
PY
echo "  QFData\QFWinRE.txt:"
tr -d '\r' < "$MPF/ISO/QFData/QFWinRE.txt" | awk '{print "    " $0}'
echo "  Pressel, as the host recorded its start:"
grep -i '^pressel' "$MAIN/drive_c/simhost/calls.log" | sed 's/^/    /'

section "The CVW BootWIM mode on a fresh Windows 7 host with its backup on: /build /cvw:1, twice, then restored"
"$QF" host new "$W7" --windows 7 --arch x86 >/dev/null
"$QF" host install-programs "$W7" >/dev/null
"$QF" host start "$W7"
mkdir -p "$W7/drive_c/CvwBackup"
printf '[General]\r\nUseDismAPI=0\r\n[CVWWinRE]\r\nBackup=1\r\nBackupFolder=C:\\CvwBackup\r\n' > "$W7/drive_c/QFWinPE/QFWinPE.ini"
code=0; "$QF" run --host "$W7" -- /build /cvw:1 || code=$?
echo "  first run, exit code: $code"; log_key_lines "$W7/drive_c/QFWinPE"
echo "  C:\QFWinPE\CVW_BootWIM:"; ls -l "$W7/drive_c/QFWinPE/CVW_BootWIM" | tail -n +2 | sed 's/^/    /'
echo "  its data store (a registry hive, as Wine keeps it in text):"
sed 's/\r$//' "$W7/drive_c/QFWinPE/CVW_BootWIM/CVW_BootWIM_Data" | grep -v '^$' | head -30 | sed 's/^/    /'
code=0; "$QF" run --host "$W7" -- /build /cvw:1 || code=$?
echo "  second run, exit code: $code"; log_key_lines "$W7/drive_c/QFWinPE"
echo "  the backup, C:\CvwBackup\CVW_BootWIM_Backup:"; ls -l "$W7/drive_c/CvwBackup/CVW_BootWIM_Backup" | tail -n +2 | sed 's/^/    /'
rm -rf "$W7/drive_c/QFWinPE/CVW_BootWIM"
code=0; "$QF" run --host "$W7" -- /build /cvw:1 || code=$?
echo "  C:\QFWinPE\CVW_BootWIM deleted, third run, exit code: $code"; log_key_lines "$W7/drive_c/QFWinPE"
echo "  C:\QFWinPE\CVW_BootWIM, back from the backup:"; ls -l "$W7/drive_c/QFWinPE/CVW_BootWIM" | tail -n +2 | sed 's/^/    /'
"$QF" host stop "$W7"

# The older runs ------------------------------------------------------------
section "Creating a simulated Windows 10 (64-bit) host in $HOST"
"$QF" host new "$HOST" --windows 10 --arch x86
"$QF" host start "$HOST"
trap '"$QF" host stop "$HOST"; "$QF" host stop "$MAIN"' EXIT

section "Program folder C:\\QFWinPE"
(cd "$PF" && ls -l | sed 's/^/  /')

section "Run 1: winpe.jpg removed from the program folder"
mv "$PF/winpe.jpg" "$PF/winpe.jpg.away"
run --
mv "$PF/winpe.jpg.away" "$PF/winpe.jpg"
echo "  (2: required files missing)"; show_dialogs

section "Run 2: every required file present (the wizard path; the launcher closes the wizard)"
run --close-dialogs --
show_dialogs
echo "  QFWinPE.ini, first lines:"
sed 's/\r$//' "$PF/QFWinPE.ini" | head -20 | sed 's/^/    /'
echo "  config folder:"; ls "$PF/config" | sed 's/^/    /'

section "Run 3: QFWinPE.exe /?"
run --close-dialogs -- '/?'
show_dialogs

section "Run 4: an unknown option, German user locale"
# (the Linux side may lack the locale; Wine takes the name all the same)
( export LC_ALL=de_DE.UTF-8; run --close-dialogs -- /nonsense ) 2>/dev/null
echo "  (9: invalid command line)"; show_dialogs

section "Run 5: the requirements check of a QFWinRE build, the maker's programs installed"
"$QF" host install-programs "$HOST" | sed 's/^/  installed: /'
cp "$QF_BUILD_ROOT/i686/tests-bin/builddriver.exe" "$HOST/drive_c/simhost/"
check() {
  rm -f "$HOST/drive_c/simhost/notes.json"
  run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64
  # The texts the requirements page would show, and the check's result.
  python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    n=json.loads(l)
    if n.get("config"): continue
    if n["kind"]==0: print("  %s %s" % ("warning:" if n["code"]==1 else "shown:  ", n["text"].replace("\r\n"," ")))
    if n["kind"]==2: print("  finished: %s (%d)" % (n["text"], n["code"]))' "$HOST/drive_c/simhost/notes.json"
}
check
echo "  the check's log lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Verifying build requirements/,$p' | sed 's/^/    /'
echo "  WinRE_Backup:"; (cd "$PF/WinRE_Backup" && ls -l | sed 's/^/    /')

section "Run 6: the check again: the backup is up to date"
check
sed 's/\r$//' "$PF/QFWinPE.log" | grep -E "Backup copy of winre.wim found|Backup created" | tail -1 | sed 's/^/  log: /'

section "Run 6b: a boot media build after the check, paused once (the launcher presses OK)"
[[ ! -f "$PF/QFWinPE.ini" ]] || mv "$PF/QFWinPE.ini" "$HOST/QFWinPE.ini.kept"
printf '[Options]\r\nPauseBuild=1\r\n' > "$PF/QFWinPE.ini"
rm -f "$HOST/drive_c/simhost/notes.json"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64 --build \
  --on-pause-write 'Windows\paused-by-demo.txt'
echo "  the recorded pause box:"; show_dialogs | sed 's/^/  /'
echo "  the build's log lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Creating QFWinRE build/,$p' | sed 's/^/    /'
echo "  ISO\sources\boot.wim holds:"
# Windows names it ISO\Sources or ISO\sources alike; Linux does not.
wimlib-imagex dir "$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)" 1 | sed 's/^/    /'
rm -f "$PF/QFWinPE.ini"
[[ ! -f "$HOST/QFWinPE.ini.kept" ]] || mv "$HOST/QFWinPE.ini.kept" "$PF/QFWinPE.ini"

section "Run 6c: the same build with the host's installed storage and network drivers"
"$QF" host install-drivers "$HOST" --set default > "$HOST/collected.txt"
[[ ! -f "$PF/QFWinPE.ini" ]] || mv "$PF/QFWinPE.ini" "$HOST/QFWinPE.ini.kept"
printf '[Options]\r\nAddInstalledDrivers=1\r\n[General]\r\nUseDismAPI=0\r\nLogLevel=4\r\n' > "$PF/QFWinPE.ini"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64 --build
echo "  the collected devices and store folders:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Creating QFWinRE build/,$p' \
  | sed -E 's/^[0-9-]+ [0-9:]+ - (\[[0-9,]+\] - )?//' | grep -E '^ *(\[[+-]\]|\([+-]\)) ' | sed 's/^/    /'
echo "  the drivers DISM added to the image:"
wimlib-imagex extract "$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)" 1 \
  /Windows/INF/simhost-drivers.txt --to-stdout | sed 's/\r$//; s/^/    /'
rm -f "$PF/QFWinPE.ini"

section "Run 6g: the host's saved Wi-Fi networks and a profile file exported into a QFWinRE build"
"$QF" host wifi "$HOST" --file Office-Lab > /dev/null
printf '[Options]\r\nWiFiExportProfiles=1\r\nWiFiExportClearText=1\r\nWiFiAutoConnect=1\r\n[General]\r\nUseDismAPI=0\r\n' \
  > "$PF/QFWinPE.ini"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64 --build
echo "  the export's lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Creating QFWinRE build/,$p' \
  | sed -E 's/^[0-9-]+ [0-9:]+ - (\[[0-9,]+\] - )?//' | grep -E '^(Exporting|Interface|Profile|No profiles|Error)' \
  | sed 's/^/    /'
echo "  the image's Windows\\System32\\Wi-Fi-Profiles (never the keys themselves):"
python3 - "$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)" "$QF_ROOT/tests/host" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import winehive
hive = winehive.read_wim_hive(sys.argv[1], "/Windows/System32/Wi-Fi-Profiles")
print("    AutoConnect=%d ProfileCount=%d" % (hive.value("", "AutoConnect")[1], hive.value("", "ProfileCount")[1]))
for key in hive.subkeys(""):
    v = hive.values(key)
    xml = v["Profile"][1]
    kind = ("key: clear" if "<protected>false</protected>" in xml else
            "key: protected" if "<keyMaterial>" in xml else "no key")
    print("    %s  %-16s SystemProfile=%d Connect=%d  %s" % (hive.keys[key][0], v["Name"][1], v["SystemProfile"][1],
                                                            v["Connect"][1], kind))
PY
rm -f "$PF/QFWinPE.ini" "$PF/Wi-Fi-Office-Lab.xml"

section "Run 6e: what the built image starts, its launcher settings and a build script run on the host"
mkdir -p "$PF/config"
printf '@echo off\r\necho Build script for %%QFWinPE_Mode%%, build type %%QFWinPE_BuildType%%, image %%QFWinPE_MountPath%%\r\nreg add "HKLM\\%%QFWinPE_Reg_SOFTWARE%%\\DemoScript" /v Ran /d yes /f\r\n' \
  > "$PF/config/BuildScript.cmd"
printf '[Options]\r\nMBRReset=1\r\nBuildScript=1\r\nBuildScriptHide=1\r\nBuildScriptLog=1\r\nMouseCursorType=2\r\nMouseCursorOpts=16\r\n[General]\r\nUseDismAPI=0\r\n' \
  > "$PF/QFWinPE.ini"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64 --build
wim="$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)"
echo "  the image's launch plan (Windows\System32\winpeshl.ini):"
wimlib-imagex extract "$wim" 1 /Windows/System32/winpeshl.ini --to-stdout | sed 's/\r$//; s/^/    /'
echo "  its launcher's [Options] (Windows\System32\QFLauncher.ini):"
wimlib-imagex extract "$wim" 1 /Windows/System32/QFLauncher.ini --to-stdout | sed 's/\r$//' \
  | sed -n '/^\[Options\]/,/^\[/p' | grep -v '^\[Menu' | sed 's/^/    /'
echo "  the build script's log lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Creating QFWinRE build/,$p' \
  | sed -E 's/^[0-9-]+ [0-9:]+ - (\[[0-9,]+\] - )?//' | sed -n '/Running Build script/,/^[^ ]/p' | sed '$d' \
  | sed 's/^/    /'
rm -f "$PF/QFWinPE.ini" "$PF/config/BuildScript.cmd"

section "Run 6d: a QFWinPE build from the Windows 10 kit with German, its locale and time zone, and Bitlocker"
"$QF" host install-kit "$HOST" adk10-19041 | sed 's/^/  installed: /'
printf '[Options]\r\nLanguagePack=de-de\r\nAddFontSupport=1\r\nInputLocale=de-DE\r\nTimeZone=30\r\nAddBitlocker=1\r\n[General]\r\nUseDismAPI=0\r\n' \
  > "$PF/QFWinPE.ini"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinpe --type 2 --arch x86 --build
echo "  the build's language, locale, time zone and package lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | sed -n '/Creating QFWinPE build/,$p' \
  | sed -E 's/^[0-9-]+ [0-9:]+ - (\[[0-9,]+\] - )?//' \
  | grep -E 'language pack|input locale|time zone|WinPE packages|\.cab|Build process' | sed 's/^/    /'
echo "  packages in ISO\sources\boot.wim:"
wimlib-imagex dir "$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)" 1 \
  | grep -i '/Windows/servicing/Packages/' | sed 's/^/    /'
rm -f "$PF/QFWinPE.ini"
[[ ! -f "$HOST/QFWinPE.ini.kept" ]] || mv "$HOST/QFWinPE.ini.kept" "$PF/QFWinPE.ini"

section "Run 6f: boot media with Pressel: where each ISO file came from, pressel.cfg, Pressel's ISO file"
[[ ! -f "$PF/QFWinPE.ini" ]] || mv "$PF/QFWinPE.ini" "$HOST/QFWinPE.ini.kept"
printf '[General]\r\nUseDismAPI=0\r\nNoUSBLimit=1\r\n' > "$PF/QFWinPE.ini"
mkdir -p "$HOST/drive_c/simhost/pressel"
printf 'set window apart\r\nset makeiso 1\r\n' > "$HOST/drive_c/simhost/pressel/config.txt"
rm -f "$HOST/drive_c/simhost/pressel/record.txt"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 2 --arch amd64 --build \
  --start-media-writer
echo "  ISO, each file with its first line (the host's files name their owner):"
(cd "$PF/ISO" && find . -type f ! -iname boot.wim | sort | while read -r f; do
   printf '    %-46s %s\n' "${f#./}" "$(head -c 160 "$f" | tr -d '\0\r' | head -1)"; done)
echo "  the CD and EFI boot images beside it:"
for f in etfsboot.com efisys.bin; do printf '    %-14s %s\n' "$f" "$(tr -d '\0\r' < "$PF/$f" | head -1)"; done
echo "  pressel.cfg [CONFIG]:"
python3 -c 'import sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
inside = False
for line in text.splitlines():
    if line.startswith("["): inside = line.strip().upper() == "[CONFIG]"
    elif inside: print("    " + line)' "$PF/pressel.cfg"
echo "  what Pressel recorded (its window centred on the driver's):"
sed 's/\r$//; s/^/    /' "$HOST/drive_c/simhost/pressel/record.txt"
echo "  the ISO file Pressel wrote, as xorriso reports it:"
xorriso -indev "$PF/QFWINRE.iso" -pvd_info -report_el_torito plain 2>&1 \
  | grep -E 'Volume Id|El Torito (catalog|boot img|img path)' | sed 's/^/    /'
rm -f "$PF/QFWinPE.ini" "$HOST/drive_c/simhost/pressel/config.txt"
[[ ! -f "$HOST/QFWinPE.ini.kept" ]] || mv "$HOST/QFWinPE.ini.kept" "$PF/QFWinPE.ini"

section "Run 6h: the installed WinRE replaced by a QFWinRE build (type 0), then restored (type 1)"
winre="$HOST/drive_c/Recovery/WindowsRE/Winre.wim"
digest() { sha256sum < "$1" | cut -c1-64; }
[[ ! -f "$PF/QFWinPE.ini" ]] || mv "$PF/QFWinPE.ini" "$HOST/QFWinPE.ini.kept"
printf '[General]\r\nUseDismAPI=0\r\n' > "$PF/QFWinPE.ini"
rm -f "$HOST/drive_c/simhost/calls.log"
echo "  installed WinRE before:            $(digest "$winre")"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 0 --arch amd64 --build \
  --unattended
echo "  installed WinRE after the update:  $(digest "$winre")"
echo "  the build's text file in it:       $(wimlib-imagex dir "$winre" 1 | grep -ci '/Windows/System32/QFWinRE.txt') file"
echo "  its DOS attributes (hidden+system): $(python3 -c 'import os, sys
print(os.getxattr(sys.argv[1], "user.DOSATTRIB").split(b"\0")[0].decode())' "$winre")"
echo "  reagentc, as the host recorded it:"
grep '^reagentc' "$HOST/drive_c/simhost/calls.log" | sed 's/\r$//; s/^/    /'
echo "  the WinRE folder's ReCustomization.xml names: $(grep -o '<Name>[^<]*' \
  "$HOST/drive_c/Recovery/WindowsRE/ReCustomization.xml" | cut -c7-)"
run --exe 'C:\simhost\builddriver.exe' -- 'C:\simhost\notes.json' --project qfwinre --type 1 --arch amd64 --build
echo "  installed WinRE after the restore: $(digest "$winre")"
echo "  the backup it came from:           $(digest "$PF/WinRE_Backup/winre.wim")"
echo "  ReCustomization.xml left in the WinRE folder: $(ls "$HOST/drive_c/Recovery/WindowsRE" | grep -c ReCustomization)"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | grep -E 'Updating WinRE|verified|Applying|REAGENTC|Restor|Customization' \
  | sed 's/^/    /'
rm -f "$PF/QFWinPE.ini"
[[ ! -f "$HOST/QFWinPE.ini.kept" ]] || mv "$HOST/QFWinPE.ini.kept" "$PF/QFWinPE.ini"

section "Run 7: the wizard, driven as a user would (Next, About, View Log in Notepad, Cancel)"
script="$HOST/demo-ui.txt"
cat > "$script" <<'UI'
window "QFWinPE/RE Builder"
page 132
keys alt+n
page 107
menu h a
window "About QFWinPE/RE Builder"
text 1201 "QFWinPE/RE Builder, Version 1.32"
press ok
gone "About QFWinPE/RE Builder"
window "QFWinPE/RE Builder"
menu h l
window "Program paused"
close "QFWinPE.log - Notepad"
gone "Program paused"
window "QFWinPE/RE Builder"
press cancel
exit 0
UI
rm -f "$HOST/drive_c/simhost/calls.log"
code=0; "$QF" ui --host "$HOST" "$script" || code=$?
python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    s=json.loads(l); print("  %-4s %s" % ("ok" if s["ok"] else "FAIL", s["command"]))
    if not s["ok"]: print("       " + s["error"])' "$HOST/drive_c/simhost/uidrive.log"
echo "  exit code: $code"
sed 's/\r$//; s/^/  started: /' "$HOST/drive_c/simhost/calls.log"

section "Run 8: WinRE extracted from the Windows ISO file C:\\media\\win10.iso through File > Extract WinRE"
media=$(python3 "$QF_ROOT/simhost/fixtures/mediafixtures.py" "$QF_BUILD_ROOT")
mkdir -p "$HOST/drive_c/media"
cp "$media/win10.iso" "$HOST/drive_c/media/"
script="$HOST/demo-extract.txt"
cat > "$script" <<'UI'
timeout 120
window "QFWinPE/RE Builder"
menu f e
window "Extract WinRE"
click 1175
open-file "C:\\media\\win10.iso"
items 1051 "Auto-select" "1 - WINDOWS 10 PRO (0.00 GB)" "2 - WINDOWS 10 HOME (14.00 GB)*" "3 - WINDOWS 10 PRO N (0.00 GB)"
press 1
text 1180 "WinRE successfully extracted."
keys esc
gone "Extract WinRE"
window "QFWinPE/RE Builder"
keys esc
exit 0
UI
rm -f "$HOST/drive_c/simhost/calls.log"
code=0; "$QF" ui --host "$HOST" "$script" || code=$?
python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    s=json.loads(l); print("  %-4s %s" % ("ok" if s["ok"] else "FAIL", s["command"]))
    if not s["ok"]: print("       " + s["error"])' "$HOST/drive_c/simhost/uidrive.log"
echo "  exit code: $code"
echo "  the virtual disk calls:"
grep '^virtdisk' "$HOST/drive_c/simhost/calls.log" | sed 's/\r$//; s/^virtdisk\t/    /'
echo "  the extraction's log lines:"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.log" | grep -E 'WIM index|WinRE WIM|Windows source|Volume mount|Exporting|Mounting|Unmounting|extracted' \
  | sed 's/^/    /'
echo "  Extract_WinRE:"; (cd "$PF/Extract_WinRE" && ls -l | sed 's/^/    /')
echo "  its details file:"; sed 's/\r$//; s/^/    /' "$PF/Extract_WinRE/winre_x64_10.0.19041-1.0.txt"
echo "  the copy and the WinRE fixture inside the ISO's install.wim:"
wimlib-imagex info "$PF/Extract_WinRE/winre_x64_10.0.19041-1.0.wim" 1 | grep -E '^(Name|Architecture|Build|Service Pack Build|Total Bytes)' \
  | sed 's/^/    copy:    /'
wimlib-imagex info "$(dirname "$media")/wim/winre10-19041-x64.wim" 1 | grep -E '^(Name|Architecture|Build|Service Pack Build|Total Bytes)' \
  | sed 's/^/    fixture: /'

section "Run 8b: the WinRE search over a fixed drive E: with an 8.1 and an x86 WinRE; the 8.1 one used through Search"
# Z: (the machine's own file system) becomes a network drive for this run, so
# that the default search skips it.
"$QF" host drive "$HOST" E:=fixed Z:=network
images=$(python3 "$QF_ROOT/simhost/fixtures/wimfixtures.py" "$QF_BUILD_ROOT")
mkdir -p "$HOST/drives/e/Images/Win81" "$HOST/drives/e/Images/x86"
cp "$images/winre81-x64.wim" "$HOST/drives/e/Images/Win81/winre.wim"
cp "$images/winre10-19041-x86.wim" "$HOST/drives/e/Images/x86/winre.wim"
cp "$QF_BUILD_ROOT/i686/tests-bin/searchprobe.exe" "$HOST/drive_c/simhost/"
[[ ! -f "$PF/QFWinPE.ini" ]] || mv "$PF/QFWinPE.ini" "$HOST/QFWinPE.ini.kept"
run --exe 'C:\simhost\searchprobe.exe' -- 'C:\simhost\probe.txt' winresearch >/dev/null
echo "  the search's rows (path | type | version | architecture | folder), as the probe found them:"
grep '^row\.' "$HOST/drive_c/simhost/probe.txt" | sed 's/\r$//; s/^row\.[0-9]*=/    /'
rows=$(sed -n 's/\r$//; s/^rows=//p' "$HOST/drive_c/simhost/probe.txt")
win81=$(grep -in '^row\.[0-9]*=e:\\images\\win81\\winre\.wim|' "$HOST/drive_c/simhost/probe.txt" | sed 's/^[0-9]*:row\.\([0-9]*\)=.*/\1/')
script="$HOST/demo-search.txt"
cat > "$script" <<UI
window "QFWinPE/RE Builder"
menu f w
window "Search for WinRE WIM"
press 1154
timeout 120
rows 1155 $rows
text 1154 "Search"
timeout 10
select 1155 $win81
press 1
answer "Warning" Yes
answer "WIM Copy" OK "WinRE WIM file copied and configured as the source for QFWinRE builds."
press 2
gone "Search for WinRE WIM"
window "QFWinPE/RE Builder"
press cancel
exit 0
UI
code=0; "$QF" ui --host "$HOST" "$script" || code=$?
python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    s=json.loads(l); print("  %-4s %s" % ("ok" if s["ok"] else "FAIL", s["command"]))
    if "text" in s: print("       message: " + s["text"].replace("\n", " / "))
    if not s["ok"]: print("       " + s["error"])' "$HOST/drive_c/simhost/uidrive.log"
echo "  exit code: $code"
echo "  the settings it wrote (QFWinPE.ini):"
sed 's/^\xEF\xBB\xBF//; s/\r$//' "$PF/QFWinPE.ini" | grep -E '^(\[|WinRESource|WinRESearch)' | sed 's/^/    /'
echo "  WinRE_Backup:"; (cd "$PF/WinRE_Backup" && ls -l | tail -n +2 | sed 's/^/    /')
echo "  WinRE_Source_001.txt:"; sed 's/\r$//; s/^/    /' "$PF/WinRE_Backup/WinRE_Source_001.txt"
rm -f "$PF/QFWinPE.ini" "$PF"/WinRE_Backup/WinRE_Source_*
[[ ! -f "$HOST/QFWinPE.ini.kept" ]] || mv "$HOST/QFWinPE.ini.kept" "$PF/QFWinPE.ini"
"$QF" host drive "$HOST" Z:=fixed

section "Run 9: Boot WIM of the last build's WIM: /noboot, /reset, then /quiet with its restart request"
mkdir -p "$HOST/drive_c/images"
cp "$(find "$PF/ISO" -maxdepth 2 -ipath "$PF/ISO/sources/boot.wim" | head -1)" "$HOST/drive_c/images/boot.wim"
rm -f "$HOST/drive_c/simhost/restarts.log"
bwscript="$(mktemp)"
cat > "$bwscript" <<'UI'
window "QFWinPE/RE Builder - BootWIM"
timeout 120
text 1108 "The system has been configured to boot the WIM on the next restart."
text 2 Close
press 2
exit 0
UI
code=0; "$QF" ui --host "$HOST" "$bwscript" -- /bootwim 'C:\images\boot.wim' /noboot || code=$?
rm -f "$bwscript"
echo "  /noboot: exit code $code; the window's steps:"
python3 -c 'import json,sys
for l in open(sys.argv[1],encoding="utf-8"):
    s=json.loads(l); print("    %-4s %s" % ("ok" if s["ok"] else "FAIL", s["command"]))' "$HOST/drive_c/simhost/uidrive.log"
echo "  the program's boot entries in the boot configuration:"
python3 - "$HOST/drive_c/simhost/bcdstore.ini" "$QF_ROOT/simhost/bcdedit" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import bcdstore
s = bcdstore.Store.load(sys.argv[1])
for ident, kind, elements in s.entries:
    if any(n == "description" and v.startswith("QFWINPE_BOOTWIM") for n, v in elements):
        print("    [%s] %s" % (ident, kind))
        for n, v in elements:
            print("      %-18s %s" % (n, v))
print("    boot manager's bootsequence: %s" % s.value(bcdstore.BOOTMGR, "bootsequence"))
PY
echo "  the launcher's values in C:\\images\\QFWinPE_BootWIM:"
python3 - "$HOST/drive_c/images/QFWinPE_BootWIM" "$QF_ROOT/tests/host" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import winehive
h = winehive.read_hive(sys.argv[1])
for name, (kind, value) in sorted(h.values("").items()):
    print("    %-18s %-8s %r" % (name, kind, value))
PY
code=0; "$QF" run --host "$HOST" -- /bootwim /reset /quiet || code=$?
echo "  /reset /quiet: exit code $code; $(sed 's/\r$//' "$PF/QFWinPE.log" | grep -E 'BOOTWIM BCD entry (removed|not found)' | tail -1 | sed 's/^.* - //')"
code=0; "$QF" run --host "$HOST" -- /bootwim 'C:\images\boot.wim' /quiet || code=$?
echo "  /quiet: exit code $code; the restart requested (C:\\simhost\\restarts.log):"
sed 's/^/    /' "$HOST/drive_c/simhost/restarts.log"

section "Windows 7: the USB 3 drivers downloaded in the wizard from the maker's server (a loopback stand-in), accepted, built"
# The server runs for the whole part; the first walk (on a copy of the host,
# under Xvfb) takes the licence dialog's picture and declines, the second
# accepts and builds in the host itself.
rm -rf "$W7/drive_c/QFWinPE/"{Win7PEUSB3.zip,Drivers_Win7PEUSB3,ISO,CVW_BootWIM}
"$QF" host start "$W7"
trap '"$QF" host stop "$HOST"; "$QF" host stop "$MAIN"; "$QF" host stop "$W7"' EXIT
if python3 - "$W7" "$QF" "$QF_ROOT" "$QF_BUILD_ROOT/artifacts/demo" <<'PY'
import os, subprocess, sys
host, qf, root, shots = sys.argv[1:5]
sys.path.insert(0, os.path.join(root, "tests", "host"))
from usb3server import Usb3Server
pf = os.path.join(host, "drive_c", "QFWinPE")
archive = open(os.path.join(root, "simhost", "usb3", "Win7PEUSB3.zip"), "rb").read()
walk = ['timeout 120', 'window "QFWinPE/RE Builder"', 'page 132', 'press next', 'page 107', 'press next',
        'page 144', 'press 1079', 'window "License Agreements"', 'state 1233 checked']

def drive(lines, *extra):
    script = os.path.join(host, "demo-usb3.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    code = subprocess.run([qf, "ui", "--host", host] + list(extra) + [script, "--"]).returncode
    steps = os.path.join(host, "drive_c", "simhost", "uidrive.log")
    for line in open(steps, encoding="utf-8"):
        import json
        s = json.loads(line)
        if not s["ok"]:
            print("    FAIL %s: %s" % (s["command"], s["error"]))
    return code

with Usb3Server("ok", archive) as server:
    with open(os.path.join(pf, "QFWinPE.ini"), "w", newline="\r\n") as f:
        f.write("[General]\nUseDismAPI=0\nWebSite=http://127.0.0.1:%d/\n" % server.port)
    code = drive(walk + ['shot licence-agreements', 'press cancel', 'gone "License Agreements"',
                         'window "QFWinPE/RE Builder"', 'page 109', 'press cancel', 'exit 0'], "--shots", shots)
    print("  the licence dialog's picture: %s (exit code %d)" % (os.path.join(shots, "licence-agreements.png"), code))
    code = drive(walk + ['click 1232', 'press ok', 'gone "License Agreements"', 'window "QFWinPE/RE Builder"',
                         'page 109', 'press next', 'page 133', 'press next', 'page 134', 'timeout 300', 'page 135',
                         'press finish', 'exit 0'])
    print("  accepted and built: exit code %d" % code)
    print("  the requests the server saw (the copy's first, then the host's own):")
    for r in server.requests:
        print("    GET %s  User-Agent: %s  Accept: %s" % (r["path"], r["agent"], r["accept"]))
PY
then :; else echo "  (the walk failed)"; fi
echo "  the download's log lines (the last run):"
sed 's/^\xEF\xBB\xBF//; s/\r$//; s/^[0-9-]* [0-9:]* - //' "$W7/drive_c/QFWinPE/QFWinPE.log" |
  awk '/^QFWinPE\/RE Builder v/ { n = 0 } { line[n++] = $0 } END { for (i = 0; i < n; i++) print line[i] }' |
  grep -E '^(Preparing to download|Download file|Download complete|User |Extraction of USB|USB 3|Error|Warning|Build process)' | sed 's/^/    /' || true
echo "  the digest: $(sha256sum < "$W7/drive_c/QFWinPE/Win7PEUSB3.zip" 2>/dev/null | cut -c1-64) of the kept Win7PEUSB3.zip,"
echo "              $(sed -n 's/.*L"\([0-9a-f]\{64\}\)"}.*/\1/p' "$QF_ROOT/src/process/SettingsSchema.cpp") the program's Win7PEUSB3SHA256 default"
echo "  C:\\QFWinPE\\Drivers_Win7PEUSB3:"
[[ ! -d "$W7/drive_c/QFWinPE/Drivers_Win7PEUSB3" ]] || (cd "$W7/drive_c/QFWinPE/Drivers_Win7PEUSB3" && find . -type f | sort | while read -r f; do
  printf '    %-22s %8d bytes\n' "${f#./}" "$(stat -c %s "$f")"; done)
echo "  the USB 3 drivers DISM added to the image (Windows\\INF\\simhost-drivers.txt of ISO\\sources\\boot.wim):"
[[ ! -d "$W7/drive_c/QFWinPE/ISO" ]] || wimlib-imagex extract "$(find "$W7/drive_c/QFWinPE/ISO" -maxdepth 2 -ipath "$W7/drive_c/QFWinPE/ISO/sources/boot.wim" | head -1)" 1 \
  /Windows/INF/simhost-drivers.txt --to-stdout | sed 's/\r$//; s/^/    /' || true
rm -f "$W7/drive_c/QFWinPE/QFWinPE.ini"
"$QF" host stop "$W7"

section "QFWinPE.log"
sed 's/^\xEF\xBB\xBF//; s/\r$//; s/^/  /' "$PF/QFWinPE.log"
