# Sourced by ./test.sh and ./run.sh: the Debian packages the project needs, and
# a function that installs whichever of them are missing.

FENWIX_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ca-certificates openssl
  qt6-base-dev qt6-declarative-dev qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  libgl1-mesa-dri libcurl4-openssl-dev libssl-dev libicu-dev libfmt-dev nlohmann-json3-dev
  libgtest-dev libcpp-httplib-dev fonts-dejavu-core fonts-open-sans
)
# Real peers and tools the tests and the demo drive.
# The accessibility tests reach the window as a screen reader does, over a
# session bus of their own with the AT-SPI accessibility bus.
FENWIX_TEST_PACKAGES=(
  xvfb xauth xdotool imagemagick tinyproxy nginx liblnk-utils curl python3
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

# The Windows check and the Windows program: the cross compiler, GoogleTest's
# sources for it, Wine; dpkg-dev and xz-utils, which unpack Debian's curl
# source package for libcurl for Windows (tools/windows_deps.sh); osslsigncode
# for signing the release; clang's driver and lld, which link the Windows
# program (cmake/mingw-w64-lld.cmake), LLVM's dlltool, which makes the
# delay-loading import libraries, and its readobj, with which the Windows
# checks read the programs' import tables.
FENWIX_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest wine wine64 dpkg-dev xz-utils osslsigncode
  clang-14 lld-14 llvm-14
)

fenwix_ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them (as root: apt-get install ${missing[*]}) or run this script as root." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Qt wants a private runtime folder; a root shell in CI has none.
fenwix_runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
}
