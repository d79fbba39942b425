// Moves free object-store memory to program memory, where the system divides
// its RAM between the two.
#pragma once

// Leaves the store what it uses plus 512 KB and gives the rest to program
// memory, through the memory-division calls of "coredll.dll" found at run
// time. Does nothing when any of them is missing (on every host) or fails.
void TuneMemoryDivision();
