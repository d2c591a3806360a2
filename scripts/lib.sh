# Shared by scripts/play and scripts/test: the Debian packages the build needs, and the configure/build step.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELMORA_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev fonts-dejavu-core fonts-inter
  libbox2d-dev zlib1g-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev rapidjson-dev libcairo2-dev
  clang libclang-rt-14-dev llvm
)

# Installs whatever of PACKAGES is missing: as root through apt-get, otherwise prints the command and fails.
ensure_packages() {
  local missing=()
  for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    # The same commands the root branch runs, so what the user pastes is exactly what the script would do.
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}

# CMake arguments of the sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer, the fuzz
# targets beside the tests), shared by scripts/test and scripts/fuzz.
sanitize_cmake_args() {
  echo "-DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=clang++"
}

# Run-time options of the sanitizer build, shared by scripts/test and scripts/fuzz: the first memory error, leak
# (checked at every exit) or undefined behaviour stops the run.
sanitize_asan_options() {
  echo "detect_leaks=1:abort_on_error=1:strict_string_checks=1"
}
sanitize_ubsan_options() {
  echo "halt_on_error=1:print_stacktrace=1"
}

jobs_count() {
  nproc 2>/dev/null || echo 2
}

# Configures the build directory $1 with any extra CMake arguments. A new directory gets the Ninja generator:
# it schedules the whole tree at once (a library's files compile while the libraries below it still link) and
# checks an up-to-date tree in a fraction of a second. A directory configured before keeps its generator.
configure() {
  local dir="$1"; shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null
}

# Configures and builds into $1 (default build/) with any extra CMake arguments.
configure_and_build() {
  local dir="$1"; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$(jobs_count)"
}

# Configures $1 and builds only the target $2 (what scripts/play runs, not every test).
configure_and_build_target() {
  local dir="$1" target="$2"
  configure "$dir"
  cmake --build "$dir" -j "$(jobs_count)" --target "$target"
}
