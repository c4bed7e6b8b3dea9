# The platform-neutral unit tests built for Windows and run under Wine through
# CTest's cross-compiling emulator. GoogleTest is built from Debian's sources
# with the cross compiler. A test file that needs the Linux side (processes
# and stand-ins started from the tests, X11, POSIX calls, the Linux backend's
# own behaviour) is left out of the Windows list here, by file.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB VARNIX_WINDOWS_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
set(VARNIX_LINUX_ONLY_TESTS
  # start the launcher, the stand-in game, browser, Steam or web service
  tests/[a-z_]+_test.cpp src/services/online_test.cpp
  # set the process environment with POSIX calls
  src/catalogue/catalogue_concurrency_test.cpp src/ingame/bridge_test.cpp src/ingame/overlay_files_test.cpp
  src/launch/game_watch_test.cpp src/mods/mods_api_test.cpp src/mods/repo_test.cpp
  src/multiplayer/server_files_test.cpp src/multiplayer/server_list_test.cpp src/multiplayer/career_mp_test.cpp
  # OpenSSL, LuaJIT or raw sockets of the test itself
  src/core/download_test.cpp src/update/update_test.cpp src/core/server_test.cpp src/launch/lua_builders_test.cpp
  # POSIX file modes and paths
  src/core/settings_test.cpp src/services/setup_test.cpp
  # inodes and file systems of the test folder
  src/multiplayer/map_mod_test.cpp
)
foreach(name IN LISTS VARNIX_LINUX_ONLY_TESTS)
  list(FILTER VARNIX_WINDOWS_UNIT_TESTS EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${name}$")
endforeach()

add_executable(varnix_tests ${VARNIX_WINDOWS_UNIT_TESTS} ${CMAKE_SOURCE_DIR}/tests/test_files.cpp)
target_include_directories(varnix_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(varnix_tests PRIVATE varnix varnix_fake_install GTest::gtest GTest::gtest_main)
# A console program: the tests write to standard output.
set_target_properties(varnix_tests PROPERTIES WIN32_EXECUTABLE OFF)
# The test files are compiled on every fresh machine and run once: without
# optimisation, and with the headers nearly all of them include compiled once.
target_compile_options(varnix_tests PRIVATE -O0)
# Without optimisation each file keeps its own copy of the C++23 inline
# std::type_info::operator==, which MinGW's libstdc++.a also defines outside
# a COMDAT section; the copies are the same function.
target_link_options(varnix_tests PRIVATE -Wl,--allow-multiple-definition)
target_precompile_headers(varnix_tests PRIVATE <gtest/gtest.h> <chrono> <expected> <filesystem> <functional> <map>
  <optional> <string> <thread> <vector> "${CMAKE_SOURCE_DIR}/tests/test_support.hpp"
  "${CMAKE_SOURCE_DIR}/src/core/files.hpp")

# One run of the whole binary (one Wine start); a Wine prefix of its own in
# the build folder, made on the first run and reused. Wine's crash handler
# ends a crashed program with exit code 0, so the verdict is read from
# GoogleTest's summary: no summary line, a failed test or a crash fails.
add_test(NAME WindowsUnitTests COMMAND varnix_tests --gtest_brief=1)
set_tests_properties(WindowsUnitTests PROPERTIES TIMEOUT 900
  PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
  FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\];Unhandled exception"
  ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-tests;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
