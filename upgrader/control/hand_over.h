// What passes between the upgrader and the programs beside it: the staged
// image it is handed and the upgrader tool it hands the run over to.
#ifndef UPGRADER_CONTROL_HAND_OVER_H
#define UPGRADER_CONTROL_HAND_OVER_H

// Attaches an existing staging segment (0x1079B first, then 0xA130); the
// segment's size in *size when size is not null. NULL when none.
void *attach_rom_shm(unsigned long *size = nullptr);

// Starts /tmp/upgrader_tool (with rom_arg when not null) when this run wrote
// it and it carries another version than ours. 0 when started, else -1.
int upgrader_tool_check(const char *program_path, const char *rom_arg);

#endif
