#include "site/merge_options.hpp"

#include "site/layout.hpp"
#include "site/site_data.hpp"

namespace vexlan256::site {

std::string EncodedMergeOptions(const Text& options, const Text& connection, std::int32_t group) {
  std::vector<Text> markers;
  for (const Row& r : Rows(connection,
                           u"SELECT m.merge_field FROM web_mailmerge m JOIN "
                           u"web_mailmerge_permission p ON p.web_mailmerge_ref = "
                           u"m.web_mailmerge_ref AND web_mailmerge_group_ref = " +
                               ToText(group) + u" ORDER BY m.merge_description"))
    markers.push_back(r[0]);
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const Text open = u"<option value=\"" + markers[i] + u"\">";
    if (options.compare(at, open.size(), open) != 0) break;
    at += open.size();
    // The label runs to the next marker's option, or to the last "</option>".
    const std::size_t end =
        i + 1 < markers.size()
            ? options.find(u"</option><option value=\"" + markers[i + 1] + u"\">", at)
            : (options.size() >= at + 9 && options.compare(options.size() - 9, 9, u"</option>") == 0
                   ? options.size() - 9
                   : Text::npos);
    if (end == Text::npos) break;
    out += "<option value=\"" + Html(markers[i]) + "\">" +
           Html(TextView(options).substr(at, end - at)) + "</option>";
    at = end + 9;
  }
  if (at != options.size()) Log("mail merge: the field list did not match its markers");
  return out;
}

}  // namespace vexlan256::site
