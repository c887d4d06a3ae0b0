#!/usr/bin/env bash
# What makes up a Windows program of the build, per library and largest object:
# bench/size_table.py over its link map. The program is linked by lld with
# link-time optimisation, which compiles Qt's bitcode anew into numbered
# objects; to name them, the program is linked once more into a temporary
# folder with lld's intermediate files kept (the summary index names each
# numbered object's origin). The build's own program is left as it is.
#   bench/size_map.sh [BUILD_DIR] [PROGRAM] [size_table.py options...]
#   (default build-windows, FenwixSetup; e.g. --markdown --objects 12)
# The link-time code generation of the relink runs FENWIX_SIZE_MAP_JOBS jobs
# (default 4) rather than one a core, for a machine shared with other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
program=${2:-FenwixSetup}
shift $(( $# < 2 ? $# : 2 ))

command=$(ninja -C "$build" -t commands "bin/$program.exe" | tail -n1)
case $command in
  *-fuse-ld=lld*) ;;
  *) # GNU ld's map names every section's archive itself.
     exec python3 bench/size_table.py "$build/bin/$program.map" "$@" ;;
esac
jobs=${FENWIX_SIZE_MAP_JOBS:-4}
relink=$(mktemp -d)
trap 'rm -rf "$relink"' EXIT
command=${command#": && "}
# What follows the link (the check of the start-up imports) is not relinked.
command=${command%%" && cd "*}
command=${command%" && :"}
command=$(sed -e "s| -o bin/$program.exe | -o $relink/$program.exe |" \
              -e "s| -Wl,-Map=[^ ]*| -Wl,-Map=$relink/$program.map -Wl,--Xlink=-lldsavetemps -Wl,--Xlink=-opt:lldltojobs=$jobs|" <<< "$command")
# Never link over the build's own program: both changes must have been made.
case $command in
  *" -o $relink/$program.exe "*"-lldsavetemps"*|*"-lldsavetemps"*" -o $relink/$program.exe "*) ;;
  *) echo "size_map: the link command of $program has no -o bin/$program.exe or -Wl,-Map= to replace" >&2
     exit 1 ;;
esac
(cd "$build" && eval "$command") 2>&1 | grep -v '^$' >&2 || true
[ -f "$relink/$program.map" ] || { echo "size_map: the relink of $program wrote no map" >&2; exit 1; }

# The archives the link read: those on its command line, and the compiler's
# and MinGW-w64's own.
archives=()
read -r -a words <<< "$command"
for word in "${words[@]}"; do
  word=${word//\"/}
  case $word in
    *.a) [[ $word = /* ]] || word=$build/$word
         [ -f "$word" ] && archives+=("$word") ;;
  esac
done
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
archives+=("$gcc_dir"/*.a /usr/x86_64-w64-mingw32/lib/*.a)
index=()
[ -f "$relink/$program.exe.index.dot" ] && index=(--lto-index "$relink/$program.exe.index.dot")
python3 bench/size_table.py "$relink/$program.map" "${index[@]}" --archives "${archives[@]}" "$@"
