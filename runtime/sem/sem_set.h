// The single-semaphore System V set behind one key.
#ifndef RUNTIME_SEM_SEM_SET_H
#define RUNTIME_SEM_SEM_SET_H

// Id of the key's set, or -1 when none exists.
int sem_set_find(int key);
// Id of the key's set, created free (value 1) when missing; -1 on failure.
int sem_set_find_or_create(int key);
// Adds delta to semaphore 0 with the given flags (never SEM_UNDO); 0 or -1.
int sem_set_change(int semid, int delta, int flags);

#endif
