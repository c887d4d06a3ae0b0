#!/usr/bin/env bash
# Builds what FenwixSetup.exe links against, for 64-bit Windows:
#   - libcurl 7.88.1 (Debian's curl source package), static, Schannel only,
#     with the MinGW-w64 GCC that compiles the rest of the Windows build;
#   - Qt 6.4.2 (Debian's qt6-base and qt6-declarative source packages),
#     static, release, only the modules the wizard uses, with clang for the
#     same target and runtime, as bitcode for the program's link-time
#     optimisation (see write_qt_toolchain).
# The results go to a cache outside the repository, one folder per recipe, so a
# second run (or CI on the same machine) takes seconds:
#   ${FENWIX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/fenwix-windows-deps}
#
#   tools/windows_deps.sh            build what is missing, then print the two prefixes
#   tools/windows_deps.sh --check    exit 0 when both are cached, 1 otherwise (builds nothing)
#
# Sources are looked for, in this order, in the folders of FENWIX_SOURCES
# (colon-separated; each file may also be given as a path in
# FENWIX_SOURCE_<NAME>) and in the cache's sources/ folder. Every source is a
# Debian source package, and every file is checked against the SHA-256 below
# before it is unpacked. When one is missing and this runs as root, it is fetched with
# `apt-get source --download-only` into the cache (a deb-src entry for the same
# archive is added when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${FENWIX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/fenwix-windows-deps}
jobs=${FENWIX_JOBS:-2}
mode=${1:-build}

# name|file|sha256
sources=(
  "curl_orig|curl_7.88.1.orig.tar.gz|cdb38b72e36bc5d33d5b8810f8018ece1baa29a8f215b4495e495ded82bbf3c7"
  "curl_debian|curl_7.88.1-10+deb12u15.debian.tar.xz|961b78bc48492c5693e4decb352ddd176f343260a8956f48b2887874048ef23b"
  "curl_dsc|curl_7.88.1-10+deb12u15.dsc|2744f12e3aef161c0361743fa1b318296b122e566e47f381e4a63320fbcc23f4"
  "qtbase_orig|qt6-base_6.4.2+dfsg.orig.tar.xz|4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e"
  "qtbase_debian|qt6-base_6.4.2+dfsg-10.debian.tar.xz|d1a2621b1acb1606db7274ccdb96654564cea04af836c5b86da94e150714d16c"
  "qtbase_dsc|qt6-base_6.4.2+dfsg-10.dsc|1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970"
  "qtdeclarative_orig|qt6-declarative_6.4.2+dfsg.orig.tar.xz|e5c3665c64ab4335489015d19a4352af414d7e97d08e4fccc8531b0b7bbfe370"
  "qtdeclarative_debian|qt6-declarative_6.4.2+dfsg-1.debian.tar.xz|a5656d10a55257463c2e1c1546d8b0eb74e75d23cafc68ad6d528617869f5be4"
  "qtdeclarative_dsc|qt6-declarative_6.4.2+dfsg-1.dsc|7fb5cf98ab4777eb21d802037fcbcb9daadf87e208f53929506cac7d8a8accf7"
)
curl_package="curl=7.88.1-10+deb12u15"
qtbase_package="qt6-base=6.4.2+dfsg-10"
qtdeclarative_package="qt6-declarative=6.4.2+dfsg-1"

curl_options=(
  --host=x86_64-w64-mingw32 --disable-shared --enable-static --with-schannel --without-openssl
  --enable-http --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp
  --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb
  --disable-smtp --disable-gopher --disable-mqtt --disable-manual --disable-docs
  --disable-alt-svc --disable-hsts --disable-ntlm --disable-kerberos-auth --disable-negotiate-auth
  --without-zlib --without-brotli --without-zstd --without-libidn2 --without-libpsl
  --without-nghttp2 --without-nghttp3 --without-ngtcp2 --without-libssh2 --without-libssh
  --without-librtmp --without-gnutls --without-mbedtls --without-wolfssl --without-rustls
  --without-bearssl --without-winidn --disable-windows-unicode
  # One section per function and datum, so that the program's link drops what
  # it never calls; -Os, since nothing here is hot enough to pay for -O2.
  "CFLAGS=-Os -ffunction-sections -fdata-sections"
)

qtbase_options=(
  -static -static-runtime -release -qt-host-path /usr -nomake examples -nomake tests
  -no-opengl -no-feature-vulkan -no-dbus -no-widgets -no-icu -no-openssl -no-pkg-config
  -no-glib -no-feature-sql -no-feature-printsupport -no-feature-testlib -no-feature-concurrent
  -no-feature-network -no-feature-xml -no-feature-androiddeployqt -no-feature-tabletevent
  -no-feature-direct2d -no-zstd -no-feature-jpeg -qt-zlib -qt-libpng -qt-harfbuzz
  -qt-pcre -qt-doubleconversion
  # For size instead of -O2 throughout Qt (clang reads it as -Oz; the toolchain
  # below adds one section per function, which the program's link then drops
  # when unused).
  -optimize-size
  # Text is drawn by the Windows font engine (DirectWrite/GDI); FreeType is an
  # alternative engine nothing selects.
  -no-freetype
  # Image plugins a static program links by default; its pictures are PNG.
  -no-feature-gif -no-feature-ico
  # Document formats of QTextDocument that Qt Quick's Text links for its
  # MarkdownText format and for saving; the wizard shows plain text only.
  -no-feature-textmarkdownreader -no-feature-textmarkdownwriter -no-feature-textodfwriter
  # Parts of the Windows platform plugin the wizard never asks for.
  -no-feature-systemtrayicon -no-feature-sessionmanager
  # Qt is compiled by clang into LLVM bitcode (see write_qt_toolchain), so the
  # program's link optimises Qt and what it calls as one: -Oz instead of -Os
  # (clang's reading of -optimize-size) and link-time optimisation together
  # took 3.0 MB off the program. C++20 rather than Qt's default C++2b: in
  # C++2b mode libstdc++ 12 defines type_info's == inline, a second copy of
  # the one in libstdc++ itself, and lld refuses the pair (see clang_flags).
  -c++std c++20
  # The MIME database compiled into QtCore; nothing in the wizard asks what type
  # a file is (-333 KiB).
  -no-feature-mimetype-database
  # Calendars beyond the Gregorian one, registered in a table and so linked
  # (-68 KiB).
  -no-feature-hijricalendar -no-feature-jalalicalendar -no-feature-islamiccivilcalendar
  # The table-driven SHA-3, for a smaller one; the installer's digests go
  # through the platform layer, not QCryptographicHash (-124 KiB).
  -no-feature-sha3-fast
  # Image formats QImageReader links into its built-in list; ours are PNG (XPM
  # stays: the Windows plugin draws its drag cursors from XPM data) (-9 KiB).
  -no-feature-imageformat_ppm -no-feature-imageformat_xbm
  # QPainter's 16-bit and floating-point pixel pipelines, for images of 16
  # bits per channel and more; the window and our pictures are 8-bit.
  -no-feature-raster-64bit -no-feature-raster-fp
  # The PDF writer, QPicture, QProcess, shared memory and system semaphores and
  # the file system watcher: nothing in the program asks for them, but each is
  # reached from a type table or a factory and so linked.
  -no-feature-pdf -no-feature-picture -no-feature-process -no-feature-sharedmemory
  -no-feature-systemsemaphore -no-feature-filesystemwatcher
  # MIME types altogether, and the XML reader only their database used.
  -no-feature-mimetype -no-feature-xmlstream
  # (Together with the three lines above, and the shaders below: -346 KiB.)
  # The CSS parser of QTextDocument's HTML, and translations: every text the
  # wizard shows is plain (Text.PlainText) and none goes through qsTr (-136 KiB).
  -no-feature-cssparser -no-feature-translation
)

qtdeclarative_options=(
  -no-feature-qml-network -no-feature-qml-debug -no-feature-qml-preview -no-feature-qml-profiler
  -no-feature-qml-xmllistmodel -no-feature-quick-particles -no-feature-quick-designer
  # The wizard's bindings run a handful of times: the byte-code interpreter is
  # enough, and the JIT's assembler goes.
  -no-feature-qml-jit
  # QML types the wizard does not use (it uses Item, Rectangle, Text, TextInput,
  # Image, MouseArea, Row/Column, Repeater, ListView, Flickable, Loader,
  # animations and Shape).
  -no-feature-qml-worker-script -no-feature-qml-xml-http-request -no-feature-qml-table-model
  -no-feature-quick-canvas -no-feature-quick-animatedimage -no-feature-quick-flipable
  -no-feature-quick-gridview -no-feature-quick-tableview -no-feature-quick-treeview
  -no-feature-quick-pathview -no-feature-quick-sprite
  # (quick-draganddrop stays: Flickable in 6.4.2 does not compile without it.)
  # ListModel (the status list's model is C++; -74 KiB) and Qt.locale() with
  # the toLocale*String functions (the wizard formats its figures in C++; -25 KiB).
  -no-feature-qml-list-model -no-feature-qml-locale
  # QML's compiler, code model and tools for Windows: the build uses the host's
  # qmlcachegen and qmlimportscanner, so these are build time only (see the
  # patch below for the linter plugin that 6.4.2 builds regardless).
  -no-feature-qml-devtools
)

# Qt 6.4.2 builds the DirectWrite font database only together with Direct2D,
# while the Windows platform plugin uses it whenever DirectWrite 3 is on: with
# Direct2D off, every GUI program fails to link. Decouple the two.
patch_qtbase() {
  local src=$1
  sed -i 's/QT_FEATURE_direct2d AND QT_FEATURE_directwrite/QT_FEATURE_directwrite/' "$src/src/gui/CMakeLists.txt"
  sed -i 's/QT_CONFIG(directwrite) && QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' \
    "$src/src/gui/text/windows/qwindowsfontdatabasebase.cpp" "$src/src/gui/text/windows/qwindowsfontdatabase.cpp"
  # QRegularExpression without PCRE2's JIT compiler: 143 KiB of machine-code
  # generator for the few patterns anything in the program matches.
  sed -i 's/^qt_internal_extend_target(BundledPcre2 CONDITION QNX OR UIKIT$/qt_internal_extend_target(BundledPcre2 CONDITION QNX OR UIKIT OR WIN32/' \
    "$src/src/3rdparty/pcre2/CMakeLists.txt"
  if ! grep -q '^qt_internal_extend_target(BundledPcre2 CONDITION QNX OR UIKIT OR WIN32$' "$src/src/3rdparty/pcre2/CMakeLists.txt"; then
    echo "windows_deps: the PCRE2 JIT switch no longer applies to this qt6-base source" >&2
    exit 1
  fi
  if grep -q 'QT_FEATURE_direct2d AND QT_FEATURE_directwrite' "$src/src/gui/CMakeLists.txt" ||
     grep -q 'QT_CONFIG(directwrite) && QT_CONFIG(direct2d)' "$src"/src/gui/text/windows/qwindowsfontdatabase*.cpp; then
    echo "windows_deps: the DirectWrite fix no longer applies to this qt6-base source" >&2
    exit 1
  fi
}

# The wizard draws every control itself with plain Qt Quick items, so Qt Quick
# Controls, its templates, styles and dialogs, the native styles and the labs
# modules are not built at all (Qt Declarative 6.4.2 has no switch for them).
patch_qtdeclarative() {
  local src=$1 module
  for module in quicktemplates2 quickcontrols2impl quickcontrols2 quickdialogs2 quicknativestyle; do
    sed -i "s/^    add_subdirectory($module)$//" "$src/src/CMakeLists.txt"
  done
  sed -i 's/^add_subdirectory(labs)$//' "$src/src/CMakeLists.txt"
  if grep -q 'add_subdirectory(quick\(templates2\|controls2impl\|controls2\|dialogs2\|nativestyle\))\|add_subdirectory(labs)' \
      "$src/src/CMakeLists.txt"; then
    echo "windows_deps: the Controls switch no longer applies to this qtdeclarative source" >&2
    exit 1
  fi
  # The linter's plugin belongs to QmlCompiler, which qml-devtools leaves out;
  # and the qml.exe runner is a tool nothing here runs.
  sed -i 's/^add_subdirectory(qmllint)$//' "$src/src/plugins/CMakeLists.txt"
  sed -i 's/^    add_subdirectory(qml)$//' "$src/tools/CMakeLists.txt"
  if grep -q '^add_subdirectory(qmllint)$' "$src/src/plugins/CMakeLists.txt" ||
     grep -q '^    add_subdirectory(qml)$' "$src/tools/CMakeLists.txt"; then
    echo "windows_deps: the linter and qml.exe switch no longer applies to this qtdeclarative source" >&2
    exit 1
  fi
  # The scene graph's shaders serve the hardware renderers only; the wizard
  # always draws with the software renderer (src/ui/qt/qt_toolkit.cpp).
  sed -i '/^qt_internal_add_shaders(Quick "scenegraph_shaders"$/,/^)$/d' "$src/src/quick/CMakeLists.txt"
  sed -i 's/^    Q_INIT_RESOURCE(scenegraph_shaders);$//' "$src/src/quick/scenegraph/qsgdefaultcontext.cpp"
  if grep -q 'scenegraph_shaders' "$src/src/quick/CMakeLists.txt" "$src/src/quick/scenegraph/qsgdefaultcontext.cpp"; then
    echo "windows_deps: the shader switch no longer applies to this qtdeclarative source" >&2
    exit 1
  fi
  unregister_qml_types "$src"
}

# Qt Quick, QtQml and Shapes register each of their types with the QML engine,
# and that registration keeps a type's code in a static program, used or not.
# These are types the wizard's QML does not use (paths relative to src/ of Qt
# Declarative): without their QML name they are not registered, and the link
# drops their registration and the code of those that nothing else reaches
# (-240 KiB for the first group: 99 KiB of registrations, the rest the
# animations, pointer handlers, transforms, font loading and metrics and
# validators; TextEdit, the touch areas, the animators, ShaderEffect and
# BorderImage stay reached from elsewhere; -187 KiB for the second, from drag
# and drop on; -79 KiB for the third, from shader effect sources on). A type
# the QML uses later must come off this list: the Windows program then fails
# to load its window with "X is not a type", which the Windows end-to-end
# check shows at once (the host tests use Debian's Qt, which registers
# everything).
unregister_qml_types() {
  local src=$1 entry file name
  local -a types=(
    # Rich text editing, touch and gesture areas, pointer handlers for drags,
    # pinches and wheels (the wizard uses TextInput, MouseArea and PointHandler).
    "quick/items/qquicktextedit_p.h TextEdit"
    "quick/items/qquickmultipointtoucharea_p.h MultiPointTouchArea" "quick/items/qquickmultipointtoucharea_p.h TouchPoint"
    "quick/items/qquickpincharea_p.h PinchArea" "quick/items/qquickpincharea_p.h Pinch"
    "quick/handlers/qquickpinchhandler_p.h PinchHandler" "quick/handlers/qquickdraghandler_p.h DragHandler"
    "quick/handlers/qquickwheelhandler_p.h WheelHandler"
    # Animations beyond number, colour and pause animations with Behavior.
    "quick/util/qquickanimator_p.h XAnimator" "quick/util/qquickanimator_p.h YAnimator"
    "quick/util/qquickanimator_p.h ScaleAnimator" "quick/util/qquickanimator_p.h RotationAnimator"
    "quick/util/qquickanimator_p.h OpacityAnimator" "quick/util/qquickanimator_p.h UniformAnimator"
    "quick/util/qquickspringanimation_p.h SpringAnimation" "quick/util/qquicksmoothedanimation_p.h SmoothedAnimation"
    "quick/items/qquickitemanimation_p.h PathAnimation" "quick/items/qquickitemanimation_p.h AnchorAnimation"
    "quick/items/qquickitemanimation_p.h ParentAnimation" "quick/util/qquickpathinterpolator_p.h PathInterpolator"
    "quick/items/qquickstateoperations_p.h ParentChange" "quick/items/qquickstateoperations_p.h AnchorChanges"
    # Shader effects, nine-patch images, grid and flow positioners, font
    # loading and metrics, item transforms, graphics information, validators.
    "quick/items/qquickshadereffect_p.h ShaderEffect" "quick/items/qquickborderimage_p.h BorderImage"
    "quick/items/qquickpositioners_p.h Grid" "quick/items/qquickpositioners_p.h Flow"
    "quick/util/qquickfontloader_p.h FontLoader" "quick/util/qquicktextmetrics_p.h TextMetrics"
    "quick/util/qquickfontmetrics_p.h FontMetrics"
    "quick/items/qquicktranslate_p.h Matrix4x4" "quick/items/qquicktranslate_p.h Rotation"
    "quick/items/qquicktranslate_p.h Scale" "quick/items/qquicktranslate_p.h Translate"
    "quick/items/qquickgraphicsinfo_p.h GraphicsInfo"
    "quick/util/qquickvalidator_p.h IntValidator" "quick/util/qquickvalidator_p.h DoubleValidator"
    "quick/util/qquickforeignutils_p.h RegularExpressionValidator"
    # Drag and drop (Flickable needs the feature, not these types), animation
    # controllers, parallel animations, actions and rotations, path elements
    # beyond the polyline of the check marks (among them the SVG path parser
    # and text as a path), the shapes' gradients, and the models and helpers
    # of QtQml the wizard does not use (ItemSelectionModel alone is 48 KiB).
    "quick/items/qquickdroparea_p.h DropArea" "quick/items/qquickdroparea_p.h DragEvent"
    "quick/items/qquickdrag_p.h Drag"
    "quick/util/qquickanimationcontroller_p.h AnimationController"
    "quick/util/qquickframeanimation_p.h FrameAnimation"
    "quick/util/qquickanimation_p.h ParallelAnimation" "quick/util/qquickanimation_p.h PropertyAction"
    "quick/util/qquickanimation_p.h ScriptAction" "quick/util/qquickanimation_p.h RotationAnimation"
    "quick/util/qquickpath_p.h PathArc" "quick/util/qquickpath_p.h PathAngleArc"
    "quick/util/qquickpath_p.h PathCubic" "quick/util/qquickpath_p.h PathCurve"
    "quick/util/qquickpath_p.h PathQuad" "quick/util/qquickpath_p.h PathSvg"
    "quick/util/qquickpath_p.h PathText" "quick/util/qquickpath_p.h PathMultiline"
    "quick/util/qquickpath_p.h PathPercent" "quick/util/qquickpath_p.h PathAttribute"
    "quick/util/qquickpath_p.h PathLine" "quick/util/qquickpath_p.h PathMove"
    "quickshapes/qquickshape_p.h LinearGradient" "quickshapes/qquickshape_p.h RadialGradient"
    "quickshapes/qquickshape_p.h ConicalGradient"
    "qmlmodels/qqmlmodelsmodule_p.h ItemSelectionModel" "qmlmodels/qqmlinstantiator_p.h Instantiator"
    "qmlmodels/qqmlobjectmodel_p.h ObjectModel" "qml/qml/qqmlloggingcategory_p.h LoggingCategory"
    # Shader effect sources and meshes, state groups and scripts, the system
    # palette, 3D vector animations, Binding and Timer, the screen's attached
    # information, focus scopes and the attached key navigation, mirroring
    # and Enter key types.
    "quick/items/qquickshadereffectsource_p.h ShaderEffectSource"
    "quick/items/qquickshadereffectmesh_p.h ShaderEffectMesh" "quick/items/qquickshadereffectmesh_p.h GridMesh"
    "quick/items/qquickshadereffectmesh_p.h BorderImageMesh"
    "quick/util/qquickstatechangescript_p.h StateChangeScript" "quick/util/qquickstategroup_p.h StateGroup"
    "quick/util/qquicksystempalette_p.h SystemPalette" "quick/util/qquickanimation_p.h Vector3dAnimation"
    "qml/types/qqmlbind_p.h Binding" "qml/types/qqmltimer_p.h Timer"
    "quick/items/qquickscreen_p.h ScreenInfo" "quick/items/qquickscreen_p.h Screen"
    "quick/items/qquickfocusscope_p.h FocusScope" "quick/items/qquickitem_p.h KeyNavigation"
    "quick/items/qquickitem_p.h LayoutMirroring" "quick/items/qquickitem_p.h EnterKey"
  )
  for entry in "${types[@]}"; do
    read -r file name <<< "$entry"
    if ! grep -q "^ *QML_NAMED_ELEMENT($name)$" "$src/src/$file"; then
      echo "windows_deps: $name is no longer registered in src/$file of this qtdeclarative source" >&2
      exit 1
    fi
    sed -i "s/^\( *\)QML_NAMED_ELEMENT($name)$/\1\/\/ $name: not registered in this build/" "$src/src/$file"
  done
}

# Qt is compiled by clang for the MinGW-w64 target, against the libstdc++ and
# runtime of the GCC that compiles the rest of the program, into LLVM bitcode:
# lld links the program (cmake/mingw-w64.cmake), and its link-time optimiser
# compiles Qt there, keeping only what the program reaches and inlining across
# Qt's files, which a section per function cannot. GCC 12's own link-time
# optimisation does not work here: its plugin cannot read Qt's big-object COFF
# files ("plugin needed to handle lto object"), and with plain ones the link
# stops on an internal compiler error (binds_to_current_def_p). Two things
# clang does differently from GCC for this target are set to GCC's way:
# thread-local variables are emulated, and type_info is compared out of line,
# by libstdc++'s own function (clang's weak symbols would otherwise make it
# inline, a second definition beside libstdc++'s).
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name 2>/dev/null || echo /missing/gcc)")
clang_flags="-flto=thin -femulated-tls -D__GXX_TYPEINFO_EQUALITY_INLINE=0 -ffunction-sections -fdata-sections"
# Qt's installed CMake files load the toolchain Qt was built with, so it lives
# next to the Qt prefix and stands on its own (no path into a work tree).
write_qt_toolchain() {
  cat <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "$qt_prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static -L$gcc_dir -lpthread")
set(CMAKE_C_FLAGS_INIT "$clang_flags")
set(CMAKE_CXX_FLAGS_INIT "$clang_flags -nostdinc++ -isystem $gcc_dir/include/c++ -isystem $gcc_dir/include/c++/x86_64-w64-mingw32 -isystem $gcc_dir/include/c++/backward")
EOF
}

digest_of() { sha256sum | cut -c1-16; }
# A recipe's folder name changes whenever what it builds changes: versions,
# source digests, options, the compiler, and the patch above.
curl_key=$( { printf '%s\n' "${sources[@]:0:3}" "${curl_options[@]}"; x86_64-w64-mingw32-gcc-posix --version 2>/dev/null | head -1; } | digest_of)
qt_key=$( { printf '%s\n' "${sources[@]:3:6}" "${qtbase_options[@]}" "${qtdeclarative_options[@]}";
            declare -f patch_qtbase patch_qtdeclarative unregister_qml_types write_qt_toolchain; echo "$gcc_dir $clang_flags";
            x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -1; clang-14 --version 2>/dev/null | head -1;
            # The compilers print no Debian revision, and MinGW-w64's headers
            # none at all: the packages' versions tell an update apart.
            dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev clang-14 lld-14 2>/dev/null; } | digest_of)
curl_prefix=$cache/curl-7.88.1-$curl_key
qt_prefix=$cache/qt-6.4.2-$qt_key
qt_toolchain=$qt_prefix.toolchain.cmake

print_prefixes() {
  echo "FENWIX_CURL_PREFIX=$curl_prefix"
  echo "FENWIX_QT_PREFIX=$qt_prefix"
}

if [ "$mode" = --check ]; then
  [ -f "$curl_prefix/.complete" ] && [ -f "$qt_prefix/.complete" ]
  exit
fi
if [ "$mode" = --print ]; then
  print_prefixes
  exit 0
fi

if [ -f "$curl_prefix/.complete" ] && [ -f "$qt_prefix/.complete" ]; then
  print_prefixes
  exit 0
fi

log() { echo "windows_deps: $*" >&2; }
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# --- sources -----------------------------------------------------------------
mkdir -p "$cache/sources"
# One build of a recipe at a time: a second run of the same recipe waits, then
# finds the work done; another recipe (a trial of new options) builds beside it.
exec 9> "$cache/.lock-$curl_key-$qt_key"
if ! flock -n 9; then
  log "another build of these Windows dependencies is running; waiting for it"
  flock 9
fi
if [ -f "$curl_prefix/.complete" ] && [ -f "$qt_prefix/.complete" ]; then
  print_prefixes
  exit 0
fi
declare -A source_path=()

find_source() {
  local name=$1 file=$2 sha=$3 candidate dir var="FENWIX_SOURCE_${1^^}"
  local -a candidates=()
  [ -n "${!var:-}" ] && candidates+=("${!var}")
  IFS=: read -r -a dirs <<< "${FENWIX_SOURCES:-}"
  for dir in "${dirs[@]}"; do [ -n "$dir" ] && candidates+=("$dir/$file"); done
  candidates+=("$cache/sources/$file")
  for candidate in "${candidates[@]}"; do
    [ -f "$candidate" ] || continue
    if [ "$(sha256sum < "$candidate" | cut -d' ' -f1)" != "$sha" ]; then
      log "$candidate does not have the expected SHA-256 $sha; not used"
      continue
    fi
    source_path[$name]=$candidate
    return 0
  done
  return 1
}

fetch_debian_source() {
  local package=$1
  if [ "$(id -u)" -ne 0 ]; then return 1; fi
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    log "adding a deb-src entry for the archive the machine already uses"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/fenwix-deb-src.sources
    apt-get update -qq
  fi
  (cd "$cache/sources" && apt-get source --download-only -qq "$package" >/dev/null)
}

missing=()
for entry in "${sources[@]}"; do
  IFS='|' read -r name file sha <<< "$entry"
  if ! find_source "$name" "$file" "$sha"; then
    case $name in
      curl_*) fetch_debian_source "$curl_package" || true ;;
      qtbase_*) fetch_debian_source "$qtbase_package" || true ;;
      qtdeclarative_*) fetch_debian_source "$qtdeclarative_package" || true ;;
    esac
    find_source "$name" "$file" "$sha" || missing+=("$file (SHA-256 $sha)")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  log "missing sources:"
  printf '  %s\n' "${missing[@]}" >&2
  log "put them in a folder named by FENWIX_SOURCES, or run as root with a deb-src entry" \
      "(apt-get source $curl_package $qtbase_package $qtdeclarative_package)"
  exit 1
fi

log "building the Windows dependencies into $cache; from scratch this takes about" \
    "15 minutes on 2 cores and 8 GB of disk while it runs"
work=$cache/work-$qt_key
mkdir -p "$work"
# The Debian source packages are unpacked with their patches, as Debian builds them.
unpack_dsc() {
  local prefix=$1 dest=$2 dir entry name file
  dir=$(mktemp -d "$work/dsc.XXXX")
  for entry in "${sources[@]}"; do
    IFS='|' read -r name file _ <<< "$entry"
    [[ $name == "$prefix"* ]] && cp "${source_path[$name]}" "$dir/$file"
  done
  dpkg-source --no-check -x "$dir"/*.dsc "$dest" >/dev/null
  rm -rf "$dir"
}

# --- libcurl -----------------------------------------------------------------
# Two Qt recipes may share one libcurl: whichever comes second waits for it.
exec 8> "$cache/.lock-curl-$curl_key"
flock 8
if [ ! -f "$curl_prefix/.complete" ]; then
  log "libcurl 7.88.1: configure and build (about 2 minutes)"
  rm -rf "$work/curl" "$curl_prefix"
  unpack_dsc curl_ "$work/curl"
  (
    cd "$work/curl"
    ./configure "${curl_options[@]}" --prefix="$curl_prefix" \
      CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
      > "$work/curl-configure.log" 2>&1 || { tail -30 "$work/curl-configure.log" >&2; exit 1; }
    make -C lib -j"$jobs" > "$work/curl-build.log" 2>&1 || { tail -30 "$work/curl-build.log" >&2; exit 1; }
    make -C lib install > /dev/null
    make -C include install > /dev/null
  )
  touch "$curl_prefix/.complete"
  log "libcurl done after $(elapsed)"
fi
flock -u 8

# --- Qt ----------------------------------------------------------------------
# Two stages into one prefix; a finished qtbase is kept when Qt Declarative
# fails, so that a second run goes on from there.
if [ ! -f "$qt_prefix/.complete" ]; then
  if [ ! -x /usr/lib/qt6/bin/qsb ] && [ ! -x /usr/lib/qt6/libexec/qsb ]; then
    # Without the host qsb, Qt Quick is left out of the build without an error.
    log "the host Qt tools are missing: install qt6-shader-baker qt6-shadertools-dev qt6-base-dev-tools qt6-declarative-dev-tools"
    exit 1
  fi
  if [ ! -f "$qt_prefix/.qtbase-complete" ]; then
    rm -rf "$qt_prefix"
    write_qt_toolchain > "$qt_toolchain"
    log "qtbase 6.4.2: configure and build (about 6 minutes)"
    rm -rf "$work/qtbase" "$work/qtbase-build"
    unpack_dsc qtbase_ "$work/qtbase"
    patch_qtbase "$work/qtbase"
    mkdir -p "$work/qtbase-build"
    (
      cd "$work/qtbase-build"
      "$work/qtbase/configure" -prefix "$qt_prefix" "${qtbase_options[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        > "$work/qtbase-configure.log" 2>&1 || { tail -40 "$work/qtbase-configure.log" >&2; exit 1; }
      cmake --build . --parallel "$jobs" > "$work/qtbase-build.log" 2>&1 || { grep -m20 -B2 -A10 'FAILED\|error:' "$work/qtbase-build.log" >&2; exit 1; }
      cmake --install . > /dev/null
    )
    touch "$qt_prefix/.qtbase-complete"
    log "qtbase done after $(elapsed)"
  fi

  log "qtdeclarative 6.4.2: configure and build (about 6 minutes)"
  rm -rf "$work/qtdeclarative" "$work/qtdeclarative-build"
  unpack_dsc qtdeclarative_ "$work/qtdeclarative"
  patch_qtdeclarative "$work/qtdeclarative"
  mkdir -p "$work/qtdeclarative-build"
  (
    cd "$work/qtdeclarative-build"
    "$qt_prefix/bin/qt-configure-module" "$work/qtdeclarative" "${qtdeclarative_options[@]}" \
      > "$work/qtdeclarative-configure.log" 2>&1 || { tail -40 "$work/qtdeclarative-configure.log" >&2; exit 1; }
    cmake --build . --parallel "$jobs" > "$work/qtdeclarative-build.log" 2>&1 || { grep -m20 -B2 -A10 'FAILED\|error:' "$work/qtdeclarative-build.log" >&2; exit 1; }
    cmake --install . > /dev/null
  )
  touch "$qt_prefix/.complete"
  log "Qt done after $(elapsed)"
fi

rm -rf "$work"
log "all Windows dependencies are in $cache ($(elapsed))"
print_prefixes
