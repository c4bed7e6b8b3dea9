# The Windows build's own tests, run under Wine: the smoke test starts
# Varnix.drive.exe against a generated installation and compares its answers
# with the Linux program's (the Linux build provides both).
enable_testing()
set(VARNIX_LINUX_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The Linux build the Windows smoke test compares with")
add_test(NAME WindowsSmoke
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/smoke.sh $<TARGET_FILE:varnix-drive> ${VARNIX_LINUX_BUILD})
set_tests_properties(WindowsSmoke PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
