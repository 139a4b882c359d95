#pragma once
// How many more threads this process can start right now. oneTBB starts its workers when an arena
// first needs them, some from the workers themselves, where a failed pthread_create ends the
// process (out of memory for their stacks, or the limit of processes reached). Starting the threads
// first, all at once with the stacks oneTBB gives its workers, and letting them go again tells how
// many workers an arena may ask for.
int StartableThreads(int wanted);
