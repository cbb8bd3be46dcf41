# shellcheck shell=bash
# What the scripts share, sourced by them from the root of the sources: the project's version, the
# time stamp of what is packed, the wine set-up, and a run as a user of no rights.

# The version, kept once, in CMakeLists.txt.
project_version() {
  sed -n 's/^project(number-menu VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt
}

# SOURCE_DATE_EPOCH, the time stamp in every package: the last commit's time unless given.
export_source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
      echo "${0##*/}: not a git checkout; set SOURCE_DATE_EPOCH to the sources' time" >&2
      return 1
    fi
  fi
  export SOURCE_DATE_EPOCH
}

# The wine prefix in build-wine, made once, and its server for the whole run; stop_wine at the end.
start_wine() {
  export WINEDEBUG=-all
  export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine}
  scripts/wine-prefix
}
stop_wine() {
  wineserver -k 2>/dev/null || true
}

# What runs a command as root: nothing for root, sudo for anyone else.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# What runs a command as the user nobody, with no rights, as in a packager's build chroot.
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)

# A command as nobody, with no controlling terminal either; with sudo when not root.
as_nobody_without_a_terminal() {
  "${sudo[@]}" "${as_nobody[@]}" setsid "$@" </dev/null
}
