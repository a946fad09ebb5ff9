#include "site/address_object.hpp"

#include <httplib.h>

#include "site/layout.hpp"

namespace vexlan256::site {

std::shared_ptr<Dispatchable> NewAddress(const Text& connection, const httplib::Request& req) {
  auto a = CreateObject(u"vexlan256.address");
  a->Invoke(u"Connection", InvokeKind::Call, {connection});
  a->Invoke(u"SysDebug", InvokeKind::Call, {true});
  a->Invoke(u"OnErrorOnly", InvokeKind::Call, {true});
  a->Invoke(u"TextID", InvokeKind::Call, {std::int32_t{1}});
  a->Invoke(u"RemoteHostIP", InvokeKind::Call, {FromUtf8(req.remote_addr)});
  return a;
}

Text LastError(Dispatchable& a) {
  return a.Invoke(u"LastError", InvokeKind::Call, {}).value.ToText();
}

std::string MessageList(const Text& text, TextView separator) {
  std::string items;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t to = text.find(separator, from);
    if (to == Text::npos) to = text.size();
    if (to > from) items += "<li>" + Html(TextView(text).substr(from, to - from)) + "</li>\n";
    from = to + separator.size();
  }
  return items.empty() ? std::string() : "<ul class=\"error\">\n" + items + "</ul>\n";
}

}  // namespace vexlan256::site
