# The release package: the program folder as a user installs it, zipped with
# its SHA-256 beside it, and checked to start in a fresh simulated host.
# Sourced by ./qf after host.sh.

# The maker's programs: required at start-up, installed by the user, never shipped.
QF_DIST_MAKER_PROGRAMS=(Dispo.exe Dispo64.exe pressel.exe QFLauncher.exe QFLauncher64.exe)

qf_dist_version() { sed -n 's/^project(QFWinPE VERSION \([0-9.]*\).*/\1/p' "$QF_ROOT/CMakeLists.txt"; }

# qf_dist_layout ARCH FOLDER: the program folder of the built ARCH (x86|x64).
qf_dist_layout() {
  local arch="$1" folder="$2" bdir
  case "$arch" in x86) bdir="$QF_BUILD_ROOT/i686" ;; x64) bdir="$QF_BUILD_ROOT/x86_64" ;;
    *) echo "qf: --arch must be x86 or x64" >&2; return 2 ;; esac
  [[ -f "$bdir/bin/QFWinPE.exe" ]] || { echo "qf: $bdir/bin/QFWinPE.exe is missing; run ./qf build first" >&2; return 1; }
  rm -rf "$folder"
  mkdir -p "$folder/Language"
  cp "$bdir/bin/QFWinPE.exe" "$folder/"
  cp "$bdir/bin/Language/"*.dll "$folder/Language/"
  # The support files are those of dist/, as the build put them beside the program.
  local f name
  for f in "$QF_ROOT/dist/"*; do
    name=$(basename "$f")
    [[ -f "$bdir/bin/$name" ]] || { echo "qf: $bdir/bin/$name is missing; run ./qf build first" >&2; return 1; }
    cp "$bdir/bin/$name" "$folder/"
  done
  # Windows line ends: users open it with Notepad.
  sed 's/\r\{0,1\}$/\r/' "$QF_ROOT/docs/USER-README.txt" > "$folder/README.txt"
}

# qf_dist_zip FOLDER ZIP: ZIP holds FOLDER as its top folder, in name order,
# with the sum file ZIP.sha256 beside it.
qf_dist_zip() {
  local folder="$1" zip="$2"
  rm -f "$zip" "$zip.sha256"
  python3 - "$folder" "$zip" <<'EOF' || return 1
import os, sys, zipfile
folder, out = sys.argv[1], sys.argv[2]
top = os.path.basename(folder)
names = []
for root, dirs, files in os.walk(folder):
    names += [os.path.relpath(os.path.join(root, f), folder) for f in files]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for rel in sorted(names, key=str.lower):
        z.write(os.path.join(folder, rel), top + "/" + rel.replace(os.sep, "/"))
EOF
  (cd "$(dirname "$zip")" && sha256sum "$(basename "$zip")" > "$(basename "$zip").sha256")
}

# qf_dist_check ZIP ARCH HOSTDIR: a fresh host whose program folder is the
# unpacked ZIP plus the maker's programs; the program must pass its
# required-files check and reach the wizard (which the launcher cancels).
qf_dist_check() {
  local zip="$1" arch="$2" dir="$3"
  qf_host_new "$dir" 10 "$arch" active 96 >/dev/null || return 1
  local c="$dir/drive_c" p
  rm -rf "$c/QFWinPE"
  (cd "$c" && unzip -q "$zip") || { echo "qf: cannot unpack $zip" >&2; return 1; }
  for p in "${QF_DIST_MAKER_PROGRAMS[@]}"; do
    case "$p" in *64.exe) cp "$c/simhost/standins/x64/$p" "$c/QFWinPE/" ;;
                 *) cp "$c/simhost/standins/x86/$p" "$c/QFWinPE/" ;; esac
  done
  local code=0
  (qf_host_run "$dir" 'C:\QFWinPE\QFWinPE.exe' default) > "$dir/dist-run.txt" 2>&1 || code=$?
  local log="$c/QFWinPE/QFWinPE.log"
  if [[ "$code" != 0 ]] || ! grep -q "Checking for required build files" "$log" 2>/dev/null ||
     grep -q "Required file(s) missing" "$log"; then
    echo "qf: the packaged program did not start (exit code $code); see $log" >&2
    grep "Missing file" "$log" >&2 2>/dev/null || true
    return 1
  fi
}

# qf_dist ARCH OUT [HOSTDIR]: OUT/QFWinPE (the program folder), the zip and its
# sum; HOSTDIR keeps the checking host, which is removed otherwise.
qf_dist() {
  local arch="$1" out="$2" hostdir="${3:-}" keep=1
  local version suffix=""; version=$(qf_dist_version)
  [[ "$arch" == x64 ]] && suffix="-x64"
  local zip="$out/QFWinPE-$version$suffix.zip"
  mkdir -p "$out"
  qf_dist_layout "$arch" "$out/QFWinPE" || return 1
  qf_dist_zip "$out/QFWinPE" "$zip" || return 1
  [[ -n "$hostdir" ]] || { hostdir="$QF_BUILD_ROOT/hosts/dist-check-$arch"; keep=0; }
  local status=0
  qf_dist_check "$zip" "$arch" "$hostdir" || status=1
  qf_host_stop "$hostdir" >/dev/null 2>&1 || true
  [[ $keep == 1 ]] || rm -rf "$hostdir"
  [[ $status == 0 ]] || return 1
  echo "$zip"
  cat "$zip.sha256"
}

# qf_readme_shots OUTDIR: the README's pictures at 96 DPI, one host, one run
# of the wizard and one of the usage window. Once the pages run their workers
# (src/ui/Landed.h) the wizard builds QFWinRE boot media with the maker's
# programs installed, so that the build type, building and finished pages
# show a real run.
qf_readme_shots() {
  local out="$1" host="$QF_BUILD_ROOT/readme-shots-host" script work
  qf_host_new "$host" 10 x86 active >/dev/null || return 1
  work=$(mktemp -d "${TMPDIR:-/tmp}/qfreadme.XXXXXX")
  script="$work/script.txt"
  local pages=("132 welcome" "107 project") walk=0
  if grep -q 'bool pageWorkers = true' "$QF_ROOT/src/ui/Landed.h"; then
    walk=1
    python3 "$QF_ROOT/simhost/programs/install.py" "$host" --suite >/dev/null || return 1
  fi
  local entry
  {
    echo 'window "QFWinPE/RE Builder"'
    for entry in "${pages[@]}"; do
      echo "goto ${entry% *}"; echo "page ${entry% *}"; echo "shot ${entry#* }"
    done
    if [[ $walk == 1 ]]; then
      # The requirements check moves on by itself; the shot of the build is
      # taken while it waits to unmount (about two seconds).
      echo 'timeout 180'; echo 'press next'; echo 'page 109'; echo 'shot build-type'
      echo 'press next'; echo 'page 133'; echo 'press next'; echo 'page 134'
      echo 'text 1009 "Preparing to unmount image"'; echo 'shot creating'
      echo 'page 135'; echo 'shot finished'
    fi
    echo 'goto 132'; echo 'page 132'
    echo 'command 104'; echo 'window "About QFWinPE/RE Builder"'; echo 'shot about'; echo 'press ok'
    echo 'gone "About QFWinPE/RE Builder"'
    echo 'window "QFWinPE/RE Builder"'; echo 'press cancel'; echo 'exit 0'
  } > "$script"
  local status=0
  qf_ui "$host" 96 "$work/png" "$script" || status=1
  if [[ $status == 0 ]]; then
    {
      echo 'window "QFWinPE/RE Builder"'; echo 'text 1104 "QFWinPE/RE Builder, Version '"$(qf_dist_version)"'"'
      echo 'shot usage'; echo 'press 1'; echo 'exit 0'
    } > "$script"
    qf_ui "$host" 96 "$work/png" "$script" /build /? || status=1
  fi
  qf_host_stop "$host"
  if [[ $status == 0 ]]; then
    mkdir -p "$out"
    rm -f "$out"/*.png
    # Each picture says its 96 DPI (pHYs: 3780 pixels a metre) after its header.
    python3 - "$work/png" "$out" <<'EOF' || status=1
import glob, os, struct, sys, zlib
for src in sorted(glob.glob(os.path.join(sys.argv[1], "*.png"))):
    data = open(src, "rb").read()
    body = b"pHYs" + struct.pack(">IIB", 3780, 3780, 1)
    chunk = struct.pack(">I", 9) + body + struct.pack(">I", zlib.crc32(body))
    end = 8 + 8 + struct.unpack(">I", data[8:12])[0] + 4
    with open(os.path.join(sys.argv[2], os.path.basename(src)), "wb") as f:
        f.write(data[:end] + chunk + data[end:])
EOF
    ls "$out"/*.png
  else
    echo "qf: the README pictures failed (see $host/drive_c/simhost/uidrive.log)" >&2
  fi
  rm -rf "$work"
  [[ $status == 0 ]] && rm -rf "$host"
  return $status
}
