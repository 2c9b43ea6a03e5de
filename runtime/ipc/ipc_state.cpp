// Own id and quit flag.
#include "ipc_state.h"

IpcState &ipc_state() {
  // Built at the first call, even when threads race for it, so no initialisation order between
  // source files matters.
  static IpcState state;
  return state;
}

extern "C" {

int ipc_register(int id) {
  ipc_state().iOwnId.store(id);
  return 0;
}

int get_quitflag(void) { return ipc_state().iQuitFlag.load(std::memory_order_relaxed); }

void set_quitflag(int v) { ipc_state().iQuitFlag.store(v, std::memory_order_relaxed); }

}  // extern "C"
