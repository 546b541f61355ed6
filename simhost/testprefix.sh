#!/usr/bin/env bash
# The Wine prefix of a build's unit tests: made from the template, with a
# persistent server for the length of a test run.
#   testprefix.sh up|down PREFIX BUILD_ROOT
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
action="$1" prefix="$2"
export QF_BUILD_ROOT="$3"
source "$here/host.sh"
case "$action" in
  up)
    tpl=$(qf_template)
    if [[ ! -f "$prefix/.recipe" || "$(cat "$prefix/.recipe")" != "$(cat "$tpl/.recipe")" ]]; then
      ( qf_wine_env "$prefix"; wineserver -k >/dev/null 2>&1 || true )
      rm -rf "$prefix"
      qf_clone_prefix "$tpl" "$prefix"
      cp "$tpl/.recipe" "$prefix/.recipe"
    fi
    qf_host_start "$prefix"
    ;;
  down) qf_host_stop "$prefix" ;;
esac
