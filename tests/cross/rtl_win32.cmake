# rtl's Win32 back end and its tests built for Windows and run under Wine
# (Debian's wine64), which gives the Win32 file calls the host's file system:
# enough for the logic, not for what only Windows' own file systems do (see
# rtl_win32/text_file_win32_test.cpp). Built when the test runs, as
# win32_backend_compiles is, so that a compiler, a Wine or a static Qt that
# arrives after CMake configured is not skipped for ever.
add_test(NAME rtl_win32_under_wine
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/rtl_win32/run_under_wine.sh
                 ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/rtl_win32
                 $<BOOL:${CLICKCHAIN_WERROR}>)
set_tests_properties(rtl_win32_under_wine PROPERTIES
                     LABELS cross SKIP_RETURN_CODE 77 TIMEOUT 600)
