// A program made of the Win32 back end and nothing else, built to be linked,
// never run: every function the platform headers declare is called, so the
// link fails when one has no definition or a system function it calls is
// missing from the import libraries.
#include "platform/descriptor_room.h"
#include "platform/desktop_lost.h"
#include "platform/global_keys.h"
#include "platform/input.h"
#include "platform/input_listener.h"
#include "platform/instance_lock.h"
#include "platform/window_key.h"

int main(int argc, char**) {
  // Started by mistake, the program returns before touching the desktop.
  if (argc < 1000) return 0;
  if (!platform::EnoughDescriptors(nullptr)) return 5;
  platform::OpenInput(nullptr);
  platform::TPoint point;
  platform::GetCursorPos(&point);
  platform::SetCursorPos(point.x, point.y);
  platform::mouse_event(platform::MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  if (platform::OpenInputListener({}, nullptr)) return 2;
  if (platform::ClaimInstance().lock) return 3;
  if (platform::OpenGlobalKeys(nullptr)) return 4;
  platform::EndRunWhenDesktopLost();
  platform::SayDesktopLost();
  return platform::SetWindowColourKey(0, true, 0) ? 0 : 1;
}
