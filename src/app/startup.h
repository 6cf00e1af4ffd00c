// The program's start: the application, the three windows in their order,
// and the event loop.
#pragma once

// Creates Form1, Form2 (which shows itself) and Form3, in that order.
void CreateForms();
// Destroys the three windows (tests make them afresh for every case).
void DestroyForms();

// The whole program: returns its exit status.
int RunProgram(int argc, char** argv);
