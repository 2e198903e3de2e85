# Shared by scripts/run, scripts/test and the other scripts: installs the
# missing Debian packages of scripts/packages, then configures and builds.
set -euo pipefail

KESTRIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

kestrin_packages() {
    grep -v -E '^\s*(#|$)' "$KESTRIN_ROOT/scripts/packages" "$@"
}

# Installs every listed package that dpkg does not report as installed.
kestrin_install_missing() {
    local missing=()
    local package
    for package in $(kestrin_packages "$@"); do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Configures (once) and builds one preset.
kestrin_build() {
    local preset="$1"
    cd "$KESTRIN_ROOT"
    if [ ! -f "build/$preset/build.ninja" ]; then
        cmake --preset "$preset"
    fi
    cmake --build --preset "$preset"
}
