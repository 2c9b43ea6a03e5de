// CDhcpHandle's option callback: options of a lease go into the
// provisioning file; during the panel's on-demand request the requested
// option is answered as an outbound-proxy pair.
#include <cstring>

#include "dhcp_handle.h"
#include "dhcp_option.h"
#include "message_handle.h"
#include "vzlog.h"

namespace {

void AnswerOutboundProxy(int requestId, int code, const char *value, const char *text) {
  vz_log_debug("get_option_callback %d original=%s option_value=%s", code, value, text);
  char first[kOptionTextSize] = {0};
  char second[kOptionTextSize] = {0};
  ParseOutboundProxyOption(value, static_cast<unsigned char>(value[0]), first, second,
                           kOptionTextSize);
  CMessageHandle::OnRecvOutboundProxyMsg(requestId, 0, first, kOptionTextSize);
  CMessageHandle::OnRecvOutboundProxyMsg(requestId, 1, second, kOptionTextSize);
}

// A value that does not reach the file whole is said so.
void LogLeftOut(int code, int flags) {
  if (flags & kOptionTextCut) {
    vz_log_warn("%s: option %d written up to its first zero byte.", "get_option_callback", code);
  }
  if (flags & kOptionTextDropped) {
    vz_log_warn("%s: option %d written without its control bytes.", "get_option_callback", code);
  }
}

}  // namespace

void CDhcpHandle::get_option_callback(int code, char *value) {
  if (!value) {
    vz_log_debug("get_option_callback failed, optionstr is NULL!");
    return;
  }
  int L = static_cast<unsigned char>(value[0]);
  vz_log_debug("Custom Option: %d, %d, %.*s", code, L, L, value + 1);
  char text[kOptionTextSize];
  int flags = GetOptionText(value, text, sizeof text);
  CDhcpHandle *dhcp = Instance();
  int requestId = dhcp->GetPendingRequest();
  // An option of a lease that arrives on the engine's thread meanwhile is
  // no answer to the request.
  if (requestId >= 0 && dhcp->IsRequestThread()) {
    AnswerOutboundProxy(requestId, code, value, text);
    return;
  }
  char key[kOptionKeySize] = {0};
  if (GetProvisioningKey(code, g_byCustomOption, key, sizeof key) != 0) return;
  LogLeftOut(code, flags);
  dhcp->m_provisioningFile.WriteOption(key, text);
}
