// The step file: the click-step window's 40 steps as 160 lines of 8-bit
// text, written by Save and read back by Load from the main window.
#pragma once

#include <QString>
#include <cstddef>

namespace storage {

// The most Load reads: the 160 lines, line ends included, may take this
// many bytes. A step file of whole numbers takes under 2 KiB. A field lays
// out its whole text at once, about a microsecond a character, so twice
// this could hold the windows still for more than a tenth of a second on a
// busy machine (bench/load_latency).
inline constexpr size_t kStepFileBound = 32 * 1024;

// The file the main window's name field names: its text plus ".txt".
QString StepFileName();

// Writes the steps, clears the save guard and says so on the status line.
void SaveSteps();

// Reads the steps back and says so on the status line. A file past
// kStepFileBound changes nothing; a read that fails sets the lines before it.
void LoadSteps();

}  // namespace storage
