#include "site/address_object.hpp"

#include <httplib.h>

#include "platform/db/database.hpp"
#include "site/layout.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::site {

void FillHostDictionaries(const Text& connection, std::int32_t textId) {
  auto c = db::Open(connection);
  auto text = std::make_shared<MapDictionary>();
  auto rs =
      c->Open(u"SELECT web_text_area, web_text_label, web_text FROM web_text WHERE text_id = " +
              FromUtf8(std::to_string(textId)));
  const Text id = FromUtf8(std::to_string(textId));
  for (; !rs->Eof(); rs->MoveNext())
    text->Add(rs->Field(0).ToText() + rs->Field(1).ToText() + id, rs->Field(2));
  rs->Close();
  auto config = std::make_shared<MapDictionary>();
  rs = c->Open(u"SELECT global_config, setting FROM web_config");
  for (; !rs->Eof(); rs->MoveNext()) config->Add(rs->Field(0).ToText(), rs->Field(1));
  rs->Close();
  c->Close();
  ThreadSettings& s = ThreadSettings::Current();
  s.ShowTextDictionary = std::move(text);
  s.WebConfigDictionary = std::move(config);
}

std::shared_ptr<Dispatchable> NewAddress(const Text& connection, const httplib::Request& req) {
  FillHostDictionaries(connection, 1);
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
