/* libupgrader: the shared-memory segment in which a ROM image is staged for
 * the upgrader. Layout: reserved word, state word, ROM image from byte 8.
 * Usable from C and C++. */
#ifndef UPGRADER_ROMSTAGE_UPGRADER_SHM_H
#define UPGRADER_ROMSTAGE_UPGRADER_SHM_H

#ifdef __cplusplus
extern "C" {
#endif

#define LIBUPGRADER_VERSION "1.0.0.13"
#define SHM_KEY_UPGRADER 0xA130
#define SHM_KEY_UPGRADER_ALT 0x1079B
#define UPGRADER_SHM_SIZE 0x3C00000
#define UPGRADER_SHM_ROM_OFFSET 8
#define UPGRADER_STATE_FAILED 0xFFFFFFFFu
#define UPGRADER_STATE_FAILED2 0xFFFFFFFEu

/* Attaches the segment, creating it (zero-filled) when missing; NULL on failure. */
void *upgrader_shm_create(void);
/* Detaches the segment at address and removes it. */
void upgrader_shm_destroy(void *address);
void upgrader_shm_set_state(void *segment, unsigned state);
unsigned upgrader_shm_get_state(const void *segment);
/* Where the ROM image begins: 8 bytes behind the segment's start. */
unsigned char *upgrader_shm_rom(void *segment);
void upgrader_shm_show_version(void);

/* Logs the segment's size and attach count and attaches it read-write;
 * NULL on failure. Shared by the create path and the upgrader's attach. */
void *upgrader_shm_attach_id(int shmid);

#ifdef __cplusplus
}
#endif

#endif
