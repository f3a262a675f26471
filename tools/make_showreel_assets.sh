#!/usr/bin/env bash
# Regenerates every file the demo `showreel` reads into assets/:
# pictures, the bitmap font, the two animated figures and the five sounds.
# The output is the same on every run; commit it together with any change
# to the generators in tools/showreel/.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$repo/assets}"
gen="$repo/tools/showreel"
mkdir -p "$out"
# Debian's Python carries PIL; another python3 first on PATH may not.
py=/usr/bin/python3
cd "$gen"
"$py" pictures.py "$out"
"$py" font.py "$out"
"$py" models.py "$out"
./sounds.sh "$out"
