#include "malloc_arenas.h"

#include <malloc.h>

int UseOneMallocArena() { return mallopt(M_ARENA_MAX, 1) == 1 ? 0 : -1; }
