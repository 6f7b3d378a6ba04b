#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing, and
# fetches the upstream sources that the build for real firmware compiles
# (scripts/fetch-sources.sh).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld libclang-rt-14-dev pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libfreetype-dev libpng-dev zlib1g-dev liblzma-dev uthash-dev libmbedtls-dev
  libjpeg62-turbo-dev imagemagick
  libsdl2-dev unifont fonts-droid-fallback fonts-open-sans fonts-dejavu-core
  llvm ovmf qemu-system-x86 socat bzip2 xz-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/fetch-sources.sh"
