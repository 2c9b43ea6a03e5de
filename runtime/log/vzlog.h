/* libvzlog: levelled logging to syslog with the line prefix
 * "<name> pid<pid>,tid<tid>,l<level>: ", an optional raw-Ethernet copy of
 * every line and a UDP sender. Usable from C and C++. */
#ifndef RUNTIME_LOG_VZLOG_H
#define RUNTIME_LOG_VZLOG_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VZ_LOG_FMT(i) __attribute__((format(printf, i, i + 1)))

#define VZ_LOG_NAME_SIZE 16
#define VZ_LOG_LINE_SIZE 4096
#define MAC_LOG_ETHERTYPE 0xF123
#define MAC_LOG_PAYLOAD_MAX 1400

int vz_log_init(const char *name, int level);
void vz_log_deinit(void);
void vz_log_reset_level(int level);

void vz_log_debug(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_info(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_notice(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_warn(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_err(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_crit(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_alert(const char *fmt, ...) VZ_LOG_FMT(1);
void vz_log_emerg(const char *fmt, ...) VZ_LOG_FMT(1);

void vz_log_write(int level, const char *fmt, va_list args);

/* Ethernet log channel: every emitted line as one raw broadcast frame. */
int vz_log_mac_protoco_init(int ethertype, const char *mac, const char *ifname);
void vz_log_mac_printf(const char *fmt, ...) VZ_LOG_FMT(1);

/* UDP log channel. */
int vz_log_udp_init(const char *ip, int port);
void vz_log_udp_printf(const char *fmt, ...) VZ_LOG_FMT(1);
int vz_log_udp_send(const char *text);

#ifdef __cplusplus
}
#endif

#endif
