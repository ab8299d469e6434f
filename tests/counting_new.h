// Global operator new and delete replaced by versions that count the allocations, for
// the test programs that check a code path touches no heap. Link counting_new.cpp into
// such a program (and only such a program).
#pragma once

// Allocations through operator new since the program started.
int heapAllocations();
