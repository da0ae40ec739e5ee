# Sourced by the project's scripts (play, test, web, .ci/run, ...):
#   . "$checkout/tools/packages.sh"
#   need_packages build-essential cmake ...
#
# need_packages installs the Debian packages named that are not installed
# yet. As root it installs them with apt-get; otherwise it prints the exact
# command to run and stops the calling script (exit 1). On a system without
# dpkg nothing is checked and nothing is installed: the build then says what
# it lacks.

need_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  _need_missing=""
  for _need_p in "$@"; do
    dpkg-query -W -f='${Status}' "$_need_p" 2>/dev/null | grep -q "install ok installed" ||
      _need_missing="$_need_missing $_need_p"
  done
  [ -n "$_need_missing" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $_need_missing
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install$_need_missing"
    exit 1
  fi
}
