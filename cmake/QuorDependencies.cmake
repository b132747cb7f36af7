# Every third-party library the project uses, found once, as imported targets the folders link.
# Each one comes from a Debian package listed in packages.txt.
find_package(Threads REQUIRED)
# The build's own source checks (cmake/CheckHiddenMembers.py) run on the host's Python.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(nlohmann_json REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(LibArchive REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(MOUNT REQUIRED IMPORTED_TARGET mount)
# Images and metadata: pixels, headers and thumbnails (libvips), EXIF/IPTC/XMP (Exiv2), HEIF,
# raw files (LibRaw's thread-safe build), colour profiles, TIFF, XML and video containers.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(AVFORMAT REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
# Markdown of the release notes (cmark, default options: no raw HTML, no unsafe links).
pkg_check_modules(CMARK REQUIRED IMPORTED_TARGET libcmark)
# Lottie (JSON vector) animations drawn by the controls.
pkg_check_modules(RLOTTIE REQUIRED IMPORTED_TARGET rlottie)

if(QUOR_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(QUOR_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
if(QUOR_WITH_QT)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
endif()
