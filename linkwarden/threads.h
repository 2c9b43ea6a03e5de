// Entries of the daemon's queue thread and wired-link thread.
#ifndef LINKWARDEN_THREADS_H
#define LINKWARDEN_THREADS_H

// arg: the CMessageHandle whose queue the thread drains; returns 0.
void *msg_handle_thread(void *arg);
// arg is ignored; the start step of the wired port, then the link loop.
void *net_status_thread(void *arg);

#endif
