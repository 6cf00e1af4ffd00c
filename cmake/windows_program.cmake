# clickchain.exe: the windows and the Win32 back end over a static Qt
# (scripts/windows.sh builds it), in one file that needs nothing beside it.
add_library(clickchain_input_win32 OBJECT
  src/platform/win32/windows_api.h
  src/platform/win32/input_win32.cpp src/platform/win32/input_route_win32.cpp
  src/platform/win32/input_listener_win32.cpp src/platform/win32/window_key_win32.cpp
  src/platform/win32/instance_lock_win32.cpp src/platform/win32/desktop_lost_win32.cpp
  src/platform/win32/global_keys_win32.cpp src/platform/win32/descriptor_room_win32.cpp
  src/platform/win32/message_thread.h src/platform/win32/message_thread.cpp
  src/platform/win32/wake_socket.h src/platform/win32/wake_socket.cpp
  src/platform/win32/wake_queue.h)
# Winsock: the back end's wakes reach Qt's event loop as a socket.
target_link_libraries(clickchain_input_win32 PUBLIC clickchain_platform PRIVATE user32 ws2_32)

add_executable(clickchain WIN32 src/app/main.cpp)
target_link_libraries(clickchain PRIVATE clickchain_core clickchain_input_win32)
# The compiler's own runtime (libgcc, libstdc++, winpthread) goes into the
# file too, or Windows asks for their DLLs.
target_link_options(clickchain PRIVATE -static)

# The captions are laid out for Liberation Sans Narrow (Debian's
# fonts-liberation, SIL Open Font License), which Windows does not have.
set(liberation /usr/share/fonts/truetype/liberation)
qt_add_resources(clickchain_core clickchain_fonts
  PREFIX /fonts BASE ${liberation}
  FILES ${liberation}/LiberationSansNarrow-Regular.ttf ${liberation}/LiberationSansNarrow-Bold.ttf)
