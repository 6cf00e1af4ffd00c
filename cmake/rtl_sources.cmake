# The sources of clickchain_rtl, the file back end chosen for the system
# being built: the program's build and the Windows tests' build of rtl
# (tests/cross/rtl_win32) both take the list from here.
set(CLICKCHAIN_RTL_SOURCES
  src/rtl/exception.h
  src/rtl/int_conversion.h src/rtl/int_conversion.cpp
  src/rtl/code_page.h src/rtl/code_page.cpp
  src/rtl/line_reader.h src/rtl/line_reader.cpp
  src/rtl/text_file.h src/rtl/text_file.cpp
  src/rtl/system_file.h
  src/rtl/in_place_rewrite.h src/rtl/in_place_rewrite.cpp)
if(WIN32)
  list(APPEND CLICKCHAIN_RTL_SOURCES
    src/rtl/win32/file_calls.h
    src/rtl/win32/text_file_win32.cpp
    src/rtl/win32/io_error_win32.cpp)
else()
  list(APPEND CLICKCHAIN_RTL_SOURCES
    src/rtl/posix/file_calls.h
    src/rtl/posix/text_file_posix.cpp
    src/rtl/posix/io_error_posix.cpp
    src/rtl/posix/file_attributes.h src/rtl/posix/file_attributes.cpp)
endif()
list(TRANSFORM CLICKCHAIN_RTL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
