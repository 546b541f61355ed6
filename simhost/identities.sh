# Windows identities of the simulated host: registry values of
# HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion and the Wine version.
# Each function prints the .reg body for one identity.

qf_identity_values() {
  case "$1" in
    vista) cat <<'REG'
"ProductName"="Windows Vista (TM) Business"
"CurrentVersion"="6.0"
"CurrentBuildNumber"="6002"
"CurrentBuild"="6002"
"CSDVersion"="Service Pack 2"
"CurrentMajorVersionNumber"=-
"CurrentMinorVersionNumber"=-
"ReleaseId"=-
"DisplayVersion"=-
"UBR"=-
REG
    ;;
    7)   cat <<'REG'
"ProductName"="Windows 7 Professional"
"CurrentVersion"="6.1"
"CurrentBuildNumber"="7601"
"CurrentBuild"="7601"
"CSDVersion"="Service Pack 1"
"CurrentMajorVersionNumber"=-
"CurrentMinorVersionNumber"=-
"ReleaseId"=-
"DisplayVersion"=-
"UBR"=-
REG
    ;;
    8.1) cat <<'REG'
"ProductName"="Windows 8.1 Pro"
"CurrentVersion"="6.3"
"CurrentBuildNumber"="9600"
"CurrentBuild"="9600"
"CSDVersion"=-
"CurrentMajorVersionNumber"=-
"CurrentMinorVersionNumber"=-
"ReleaseId"=-
"DisplayVersion"=-
"UBR"=dword:00004f47
REG
    ;;
    10)  cat <<'REG'
"ProductName"="Windows 10 Pro"
"CurrentVersion"="6.3"
"CurrentBuildNumber"="19045"
"CurrentBuild"="19045"
"CSDVersion"=-
"CurrentMajorVersionNumber"=dword:0000000a
"CurrentMinorVersionNumber"=dword:00000000
"ReleaseId"="2009"
"DisplayVersion"="22H2"
"UBR"=dword:00000edb
REG
    ;;
    10-1809) cat <<'REG'
"ProductName"="Windows 10 Pro"
"CurrentVersion"="6.3"
"CurrentBuildNumber"="17763"
"CurrentBuild"="17763"
"CSDVersion"=-
"CurrentMajorVersionNumber"=dword:0000000a
"CurrentMinorVersionNumber"=dword:00000000
"ReleaseId"="1809"
"DisplayVersion"=-
"UBR"=dword:00000000
REG
    ;;
    11)  cat <<'REG'
"ProductName"="Windows 10 Pro"
"CurrentVersion"="6.3"
"CurrentBuildNumber"="22631"
"CurrentBuild"="22631"
"CSDVersion"=-
"CurrentMajorVersionNumber"=dword:0000000a
"CurrentMinorVersionNumber"=dword:00000000
"ReleaseId"="2009"
"DisplayVersion"="23H2"
"UBR"=dword:00000bbf
REG
    ;;
    *) return 1 ;;
  esac
}

qf_identity_wine_version() {
  case "$1" in
    vista) echo vista ;;
    7) echo win7 ;;
    8.1) echo win81 ;;
    10|10-1809|11) echo win10 ;;
    *) return 1 ;;
  esac
}

# The whole .reg file for an identity. The host script imports it into both
# registry views (reg import /reg:64 and /reg:32).
qf_identity_reg() {
  local values wine
  values=$(qf_identity_values "$1") || return 1
  wine=$(qf_identity_wine_version "$1")
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n%s\r\n\r\n' "$values"
  printf '[HKEY_CURRENT_USER\\Software\\Wine]\r\n"Version"="%s"\r\n\r\n' "$wine"
}
