#!/usr/bin/env bash
# Every page of one Windows program against another's (say, the window drawn
# with Windows' own means against the Qt Quick one of the last build before
# it), as the end-to-end check photographs them at 96, 120, 144 and 192 DPI:
# differing pixels per page, exactly and over a 10 % fuzz (bench/page_diff.sh),
# and for each group of pixels over the fuzz its rectangle, its commonest
# colour pairs and a crop of both pictures and the mask, four times enlarged
# (bench/page_groups.py). Not a test: it prints figures only.
#   bench/page_compare.sh OLD_BUILD NEW_BUILD OUT_FOLDER
#   bench/page_compare.sh --shots OLD_SHOTS NEW_SHOTS OUT_FOLDER
# The first form runs tests/windows/windows_e2e.sh of each build's own source
# tree on each build (a failing step ends that run; the pages photographed by
# then are compared) into OUT_FOLDER/old and OUT_FOLDER/new. NEW_BUILD may
# instead be the Windows check's build (build-mingw): the Win32 window is then
# shown in the states the check photographs by bench/win32_window_shots.sh.
# The second form compares two folders of such screenshots. Crops go to
# OUT_FOLDER/crops.
# The host's fenwix_make_release comes from build/ here unless
# FENWIX_MAKE_RELEASE names another.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --shots ]; then
  old=$(cd "${2:?OLD_SHOTS}" && pwd) new=$(cd "${3:?NEW_SHOTS}" && pwd) out=${4:?OUT_FOLDER}
  mkdir -p "$out"
else
  old_build=$(cd "${1:?OLD_BUILD}" && pwd) new_build=$(cd "${2:?NEW_BUILD}" && pwd) out=${3:?OUT_FOLDER}
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  export FENWIX_MAKE_RELEASE=${FENWIX_MAKE_RELEASE:-$repo/build/bin/fenwix_make_release}
  for side in old new; do
    build=$old_build
    [ $side = new ] && build=$new_build
    if [ $side = new ] && [ -f "$build/bin/win32_window_show.exe" ]; then
      echo "the Win32 window of $build in the same states (its log: $out/new-shots.log)"
      xvfb-run -a -s '-screen 0 3840x2160x24' "$repo/bench/win32_window_shots.sh" "$build" "$out/old" "$out/new" \
        >"$out/new-shots.log" 2>&1 || echo "  it stopped: $(tail -n1 "$out/new-shots.log")"
      continue
    fi
    tree=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    echo "the end-to-end check of $build (its log: $out/$side-e2e.log)"
    xvfb-run -a -s '-screen 0 1920x1080x24' "$tree/tests/windows/windows_e2e.sh" "$build" "$out/$side" \
      >"$out/$side-e2e.log" 2>&1 || echo "  it stopped: $(grep -m1 '^FAIL' "$out/$side-e2e.log" || tail -n1 "$out/$side-e2e.log")"
  done
  old=$out/old new=$out/new
fi
out=$(cd "$out" && pwd)
rm -rf "$out/crops" "$out/masks"
mkdir -p "$out/crops" "$out/masks"

# The pages both sides have, in the check's order.
pages=()
for shot in "$old"/*.png; do
  name=$(basename "$shot" .png)
  if [ -f "$new/$name.png" ]; then pages+=("$name"); else echo "$name: only in $old"; fi
done
for shot in "$new"/*.png; do
  [ -f "$old/$(basename "$shot")" ] || echo "$(basename "$shot" .png): only in $new"
done
common=$(mktemp -d)
trap 'rm -rf "$common"' EXIT
mkdir -p "$common/old" "$common/new"
for name in "${pages[@]}"; do
  cp "$old/$name.png" "$common/old/"
  cp "$new/$name.png" "$common/new/"
done
echo "Exact (every level counts):"
"$repo/bench/page_diff.sh" "$common/old" "$common/new" || true
echo "Over a 10% fuzz (and the groups of them, with the old colour -> the new one):"
for name in "${pages[@]}"; do
  mask=$out/masks/$name.png
  if [ "$(identify -format '%wx%h' "$old/$name.png")" != "$(identify -format '%wx%h' "$new/$name.png")" ]; then
    echo "$name.png: $(identify -format '%wx%h' "$old/$name.png") against $(identify -format '%wx%h' "$new/$name.png")"
    continue
  fi
  count=$(compare -fuzz 10% -metric AE "$old/$name.png" "$new/$name.png" \
            -compose Src -highlight-color white -lowlight-color black "$mask" 2>&1 | cut -d' ' -f1 || true)
  echo "$name.png: $count pixels"
  [ "$count" = 0 ] || python3 "$repo/bench/page_groups.py" "$old/$name.png" "$new/$name.png" "$mask" "$out/crops/$name" ||
    echo "  (no groups for $name)"
done
echo "crops (old | new | mask, 4x): $out/crops"
