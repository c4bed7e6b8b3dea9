# The libraries of the Windows build: the same names as the Linux build's, found
# in the prefix scripts/build-windows fills (zlib from MinGW's own package).
# Where Windows has the facility itself, its system library stands in:
# BCrypt for the digests, Winsock for the sockets.
set(ENV{PKG_CONFIG_LIBDIR} "${VARNIX_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# MinGW's static zlib, not the import library of its DLL.
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_package(ZLIB REQUIRED)
# Windows 10 APIs; <windows.h> without min/max macros and the rarely used parts.
add_compile_definitions(_WIN32_WINNT=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The static library: no DLL import declarations in zip.h.
set_property(TARGET PkgConfig::LIBZIP APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)

# Header-only pieces shared with the Linux build, each through an include
# folder of its own so that no other Linux header is seen.
set(VARNIX_SHARED_HEADERS ${CMAKE_BINARY_DIR}/shared-headers)
file(MAKE_DIRECTORY ${VARNIX_SHARED_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${VARNIX_SHARED_HEADERS}/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/include/fmt ${VARNIX_SHARED_HEADERS}/fmt SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VARNIX_SHARED_HEADERS})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${VARNIX_SHARED_HEADERS})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

# cpp-httplib's single header, plain HTTP only.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
target_include_directories(PkgConfig::HTTPLIB SYSTEM INTERFACE ${VARNIX_WINDOWS_PREFIX}/include)
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32)
# The Linux names of what Windows provides itself.
add_library(PkgConfig::CRYPTO INTERFACE IMPORTED)
target_link_libraries(PkgConfig::CRYPTO INTERFACE bcrypt)
# expat and libcurl (Schannel TLS) built as static libraries; curl is linked
# into the program here where the Linux build loads it at run time.
find_package(expat CONFIG REQUIRED)
add_library(PkgConfig::EXPAT INTERFACE IMPORTED)
target_link_libraries(PkgConfig::EXPAT INTERFACE expat::expat)
find_package(CURL CONFIG REQUIRED)
set(CURL_INCLUDE_DIRS "")
set(VARNIX_PLATFORM_LIBRARIES CURL::libcurl)
set(X11_INCLUDE_DIRS "")
set(VARNIX_PLATFORM windows)
