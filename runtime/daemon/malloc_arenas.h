// The daemons' heap: one malloc arena for all their threads. Each thread
// that allocates would otherwise get an arena of its own, whose touched
// pages stay with the process; the daemons' threads allocate little.
#ifndef RUNTIME_DAEMON_MALLOC_ARENAS_H
#define RUNTIME_DAEMON_MALLOC_ARENAS_H

// Call first in main(), before any thread starts; 0, or -1 when the C
// library refused.
int UseOneMallocArena();

#endif
