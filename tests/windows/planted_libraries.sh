# Stand-ins for the libraries a Windows program would look for beside itself,
# for the Windows end-to-end check (sourced by windows_e2e.sh).
#
# A program run from the Downloads folder finds there whatever a web page
# dropped. Windows maps a known DLL (cmake/windows_known_dlls.txt) and an API
# set from the system folder whatever lies beside the program; any other
# library a program imports, at start-up or delay-loaded, it would look for
# in the program's folder first unless the program says otherwise. The
# libraries come from the program's own import tables, so a program that
# links something new is tested for it without a change here.
#
# Each stand-in exports every name the program imports from that library and
# leaves NAME.loaded beside itself when it is loaded; WINEDLLOVERRIDES with
# "n,b" for each makes Wine look for the library beside the program first, as
# Windows does for a library that is no known DLL.

planted_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# planted_imports PROGRAM: "DLL SYMBOL..." lines, one for each library PROGRAM
# imports at start-up or delay-loaded that is neither a known DLL nor an API set.
planted_imports() {
  llvm-readobj-14 --coff-imports "$1" | awk -v known_file="$planted_repo/cmake/windows_known_dlls.txt" '
    BEGIN { while ((getline line < known_file) > 0) if (line !~ /^#/ && line != "") known[line] = 1 }
    $1 == "Name:" { dll = $2; stem = tolower(dll); sub(/\.dll$/, "", stem)
                    keep = !(stem in known) && stem !~ /^(api|ext)-ms-/
                    if (keep && !(dll in symbols)) { order[++count] = dll; symbols[dll] = "" } }
    $1 == "Symbol:" && keep { name = ($2 ~ /^\(/) ? "#" substr($2, 2, length($2) - 2) : $2
                              symbols[dll] = symbols[dll] " " name }
    END { for (i = 1; i <= count; i++) print order[i] symbols[order[i]] }'
}

# wine_system_imports PROGRAM: the libraries that Wine's own copies of
# PROGRAM's known DLLs import at start-up, and theirs in turn, lower case.
# Windows loads a known DLL's imports from the system folder as it loads the
# known DLL itself; Wine has no known DLLs and looks beside the program for
# them too. Its user32 imports version.dll, which Windows' user32 does not:
# under Wine a stand-in for such a library is loaded by Wine's user32 before
# the program's first line, and says nothing about the program.
wine_system_imports() {
  local builtins=
  for builtins in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows; do
    [ -d "$builtins" ] && break
  done
  local -A seen=()
  local queue=() name
  while read -r name; do queue+=("$name"); done < <(
    llvm-readobj-14 --coff-imports "$1" | awk -v known_file="$planted_repo/cmake/windows_known_dlls.txt" '
      BEGIN { while ((getline line < known_file) > 0) if (line !~ /^#/ && line != "") known[line] = 1 }
      /^Import \{/ { static = 1 } /^DelayImport \{/ { static = 0 }
      static && $1 == "Name:" { stem = tolower($2); sub(/\.dll$/, "", stem); if (stem in known) print stem ".dll" }')
  while [ ${#queue[@]} -gt 0 ]; do
    name=${queue[0]}; queue=("${queue[@]:1}")
    [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    [ -f "$builtins/$name" ] || continue
    while read -r name; do queue+=("$name"); done < <(
      llvm-readobj-14 --coff-imports "$builtins/$name" |
        awk '/^Import \{/ { static = 1 } /^DelayImport \{/ { static = 0 } static && $1 == "Name:" { print tolower($2) }')
  done
  printf '%s\n' "${!seen[@]}"
}

# plant_stand_ins PROGRAM FOLDER BUILD_FOLDER: builds a stand-in for each of
# PROGRAM's planted_imports in BUILD_FOLDER, copies them into FOLDER and
# prints the WINEDLLOVERRIDES value that makes Wine prefer them. A library
# that Wine's own system libraries import (wine_system_imports) is left out
# and named on standard error.
plant_stand_ins() {
  local program=$1 folder=$2 build=$3 line dll symbol names=()
  mkdir -p "$build"
  cat > "$build/stand_in.c" <<'EOF'
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      lstrcatW(path, L".loaded");
      HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    }
  }
  return TRUE;
}

__declspec(dllexport) INT_PTR stand_in(void) { return 0; }
EOF
  local wine_own
  wine_own=$(wine_system_imports "$program")
  while read -r dll symbols; do
    if grep -qixF "$dll" <<< "$wine_own"; then
      echo "  not planted: $dll, which Wine's own system libraries import at start-up (Windows loads a known DLL's imports from the system folder)" >&2
      continue
    fi
    {
      echo "LIBRARY $dll"
      echo "EXPORTS"
      for symbol in $symbols; do
        case $symbol in
          '#'*) echo "  stand_in_${symbol#\#}=stand_in @${symbol#\#} NONAME" ;;
          *) echo "  $symbol=stand_in" ;;
        esac
      done
    } > "$build/$dll.def"
    x86_64-w64-mingw32-gcc -shared -O1 -o "$build/$dll" "$build/stand_in.c" "$build/$dll.def" \
      || { echo "could not build a stand-in for $dll" >&2; return 1; }
    cp "$build/$dll" "$folder/$dll"
    names+=("${dll%.[dD][lL][lL]}")
  done < <(planted_imports "$program")
  [ ${#names[@]} -gt 0 ] || return 0
  local IFS=,
  echo "${names[*]}=n,b"
}

# loaded_stand_ins FOLDER: the stand-ins in FOLDER that were loaded.
loaded_stand_ins() {
  find "$1" -maxdepth 1 -name '*.loaded' -printf '%f\n' | sed 's/\.loaded$//' | sort | tr '\n' ' '
}
