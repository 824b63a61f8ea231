# Debian packages the build, the programs and the tests need. Sourced by the scripts.
TERVANA_PACKAGES=(
  build-essential cmake pkg-config git file
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev
  libsdl2-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  espeak-ng sox fonts-liberation fonts-dejavu-core
  iproute2 python3 python3-pyftpdlib
  xvfb xauth at-spi2-core python3-pyatspi dbus-daemon
  clang libclang-rt-14-dev
  imagemagick ccache ninja-build qt6-httpserver-dev qt6-websockets-dev libjs-chart.js scdoc man-db udisks2 chromium
  pngquant heaptrack zstd
)

# Installs whatever of TERVANA_PACKAGES is missing (non-interactive apt-get).
tervana_install_packages() {
  local missing=()
  for package in "${TERVANA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not running as root: using sudo for apt-get."
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures (once, with Ninja where there is one) and builds the tree into
# build/ (TERVANA_BUILD_DIR). Arguments go to the first configuration; on an
# existing tree they are applied again when given.
tervana_build() {
  local root="$1"; shift
  local build="${TERVANA_BUILD_DIR:-$root/build}"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE="${TERVANA_BUILD_TYPE:-RelWithDebInfo}" "$@"
  elif [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" "$@"
  fi
  cmake --build "$build" -j "$(nproc)"
}

# Runs a step and prints its time at its end, failed or not: "time: NAME N s".
tervana_timed() {
  local name="$1"; shift
  local started=$SECONDS status=0
  "$@" || status=$?
  echo "time: $name $((SECONDS - started)) s$([ $status -ne 0 ] && echo " (failed with $status)")"
  return $status
}
