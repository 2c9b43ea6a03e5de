/* semctrl: named two-state locks across processes, one System V semaphore
 * per key (value 1 free, 0 held), no undo. Usable from C and C++. */
#ifndef RUNTIME_SEM_SEMCTRL_H
#define RUNTIME_SEM_SEMCTRL_H

#ifdef __cplusplus
extern "C" {
#endif

#define SEM_KEY_SAVE_FILE 0xB012
#define SEM_KEY_WATCH_FIRST 0xB000
#define SEM_KEY_WATCH_LAST 0xB060
#define SEM_KEY_UPGRADER_PROCESS 0xC002
#define SEM_KEY_UPGRADER_TOOL_PROCESS 0xC003
#define SEM_KEY_MEMORY 0xA130

int vz_sem_get(int key);
int vz_sem_lock(int key);
int vz_sem_trylock(int key);
int vz_sem_unlock(int key);
int vz_sem_remove(int key);
int vz_sem_set_timeout(int value);
int vz_sem_set_flags(int value);
void semctrl_show_version(void);

#ifdef __cplusplus
}
#endif

#endif
