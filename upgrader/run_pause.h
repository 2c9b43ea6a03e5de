// The upgrader's pauses, in whole seconds. Host builds (DEVICE_SEAM) shorten
// them to UPGRADER_PAUSE_MS milliseconds per second when that is set, so
// that tests can run the whole order quickly; each pause is then also noted
// as "pause <seconds>" in /var/log/pauses under the device root.
#ifndef UPGRADER_RUN_PAUSE_H
#define UPGRADER_RUN_PAUSE_H

void upgrader_pause(unsigned seconds);

// How long `seconds` of the run's time last in milliseconds, shortened as
// the pauses are; for the run's bounded waits.
unsigned upgrader_seconds_ms(unsigned seconds);

#endif
