// The program's start: the application, the three windows in their order,
// and the event loop.
#pragma once

#include <memory>

class QObject;

// Creates Form1, Form2 (which shows itself) and Form3, in that order.
void CreateForms();
// Destroys the three windows (tests make them afresh for every case).
void DestroyForms();

// F8 stops a run from anywhere on the desktop while the returned object
// lives (toolkit::HearGlobalKeys: the desktop's keys open once the event
// loop runs, or at the first Start); null when CLICKCHAIN_NO_GLOBAL_KEYS is
// set (to measure the program without them). Needs the application; the
// keys act once the windows exist.
std::unique_ptr<QObject> ListenToGlobalKeys();

// The whole program: returns its exit status.
int RunProgram(int argc, char** argv);
