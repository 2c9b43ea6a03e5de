// CWifiControl: the scripts of wpa_supplicant and of router mode. Each
// starts its program in the background (the trailing "&").
#include "cfg.h"
#include "config_keys.h"
#include "vzlib.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

constexpr int kScriptTimeout100ms = 50;
constexpr int kScriptRetries = 0;
constexpr const char *kWpaControlSocket = "/var/run/wp/wlan0";

void RunScript(const char *command) { vz_system_100ms_ex(command, kScriptTimeout100ms, kScriptRetries); }

}  // namespace

void CWifiControl::StopDhcpServer() {
  vz_log_debug("begin stop udhcpd");
  RunScript("/app/scripts/wifi_nat.sh stop&");
  vz_log_debug("end stop udhcpd");
}

void CWifiControl::StartDhcpServer() {
  StopDhcpServer();
  int pcType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_PC_PORT_TYPE, -1);
  vz_log_debug("pc type=%d", pcType);
  int routerEnable = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_ROUTER_ENABLE, 1);
  vz_log_debug("nRouterEnable=%d", routerEnable);
  if (pcType != 0 || routerEnable != 1) return;
  vz_log_debug("begin run wifi_nat.sh");
  RunScript("/app/scripts/wifi_nat.sh start&");
  vz_log_debug("end run wifi_nat.sh");
}

void CWifiControl::StopWpa() {
  vz_log_debug("begin stop wifi");
  RunScript("killall wpa.sh;killall wpa_supplicant");
  vz_file_delete(kWpaControlSocket);
  vz_log_debug("end stop wifi");
}

void CWifiControl::RestartWpa() {
  StopWpa();
  vz_log_debug("begin run wpa.sh");
  RunScript("/app/scripts/wpa.sh&");
  vz_log_debug("end run wpa.sh");
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, 0);
  cfg_save(CONFIG_SECTION_NETWORK);
}
