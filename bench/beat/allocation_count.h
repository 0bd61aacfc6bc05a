// The number of heap allocations (operator new) the process has made so far. Linking
// allocation_count.cpp replaces the global operator new and delete to count them.
#pragma once

long AllocationCount();
