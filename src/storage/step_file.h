// The step file: the click-step window's 40 steps as 160 lines of 8-bit
// text, written by Save and read back by Load from the main window.
#pragma once

#include <QString>

namespace storage {

// The file the main window's name field names: its text plus ".txt".
QString StepFileName();

// Writes the steps, clears the save guard and says so on the status line.
void SaveSteps();

// Reads the steps back and says so on the status line.
void LoadSteps();

}  // namespace storage
