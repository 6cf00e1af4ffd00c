// clickchain: plays a table of click steps with real pointer moves and
// button presses.
#include "app/startup.h"

int main(int argc, char** argv) {
  return RunProgram(argc, argv);
}
