// Every statement text that the library sends, with sample values in place, runs on the
// embedded engine against the sample database.
#include <gtest/gtest.h>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

struct Case {
  const char* name;
  const char16_t* sql;
};
// gtest prints a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kStatements[] = {
    {"web_config", u"SELECT setting FROM web_config WHERE global_config = 'globalShowLabel'"},
    {"web_text",
     u"SELECT web_text FROM web_text WHERE web_text_area = 'General' AND web_text_label = 'Email' "
     u"AND text_id = 1"},
    {"web_text_label",
     u"SELECT web_text_label FROM web_text WHERE web_text_area = 'General' AND web_text_label = "
     u"'O''Brien'"},
    {"web_text_insert",
     u"INSERT into web_text (web_text_label, web_text_area, text_id) VALUES ('O''Brien', "
     u"'General', 1)"},
    {"insert_individual",
     u"INSERT INTO individual (individual_status, title, forenames, initials, surname, honours, "
     u"known_as, salutation, "
     u"label_name, date_of_birth, gender, comments, previous_surname, overseas, exclude_direct_m, "
     u"type, ni_number) "
     u"VALUES (null, 'Mrs', 'Jane', 'J', 'Smith', null, 'Jane', 'Dear Mrs Smith', 'Mrs J Smith', "
     u"'1970-01-02', 'F', "
     u"null, null, null, null, null, 'AB000000A')"},
    {"insert_member_ind",
     u"INSERT INTO member (individual_ref, account_name) VALUES (4,'Mrs J Smith')"},
    {"insert_organisation",
     u"INSERT INTO organisation (type, company_name, trading_as, label_name, overseas, "
     u"head_office, comments, status, "
     u"exclude_direct_m) VALUES (null, 'Acme', 'Acme', 'Acme', null, 'Y', null, null, null)"},
    {"insert_member_org",
     u"INSERT INTO member (organisation_ref, account_name) VALUES (3, 'Acme')"},
    {"count_main_contacts",
     u"SELECT count(*) AS cnt FROM contact WHERE (valid_from IS null OR valid_from < getDate()) "
     u"AND (valid_to IS null "
     u"OR valid_to >= getDate()) AND  main_contact = 'Y' AND organisation_ref = 2"},
    {"count_main_orgs",
     u"SELECT count(*) AS cnt FROM contact WHERE (valid_from IS null OR valid_from < getDate()) "
     u"AND (valid_to IS null "
     u"OR valid_to >= getDate()) AND main_organisation = 'Y' AND individual_ref = 3"},
    {"clear_main_org",
     u"UPDATE contact SET main_organisation = null WHERE main_organisation = 'Y' AND "
     u"individual_ref = 3"},
    {"clear_main_contact",
     u"UPDATE contact SET main_contact = null WHERE main_contact= 'Y' AND organisation_ref = 2"},
    {"label_name", u"SELECT label_name FROM individual WHERE individual_ref = 1"},
    {"insert_contact",
     u"INSERT INTO contact (organisation_ref, individual_ref, job_title, display_name, "
     u"contact_status, type, "
     u"valid_from, valid_to, main_contact, main_organisation, exclude_direct_m, rank) VALUES (1, "
     u"1, null, 'Mrs M A "
     u"Hollis', null, null, GetDate(), null, 'Y', 'Y', 'N', 0)"},
    {"country_name", u"SELECT lookup_full_desc FROM lookup WHERE lookup_ref = 1"},
    {"insert_location",
     u"INSERT INTO LOCATION (display_name, address1, address2, address3, town, county, postcode, "
     u"country, "
     u"country_ref, region1, region2) VALUES ('1 A St, Leeds, WEST YORKSHIRE', '1 A St', null, "
     u"null, 'Leeds', 'West "
     u"Yorkshire', 'LS2 9JT', 'United Kingdom', 1, null, null)"},
    {"count_main_ind_loc",
     u"SELECT count(*) FROM individual_loc WHERE main_location = 'Y' and  individual_ref = 1"},
    {"clear_main_ind_loc",
     u"UPDATE individual_loc SET main_location = NULL WHERE individual_ref = 1"},
    {"insert_ind_loc",
     u"INSERT INTO individual_loc (individual_ref, differentiator, type, location_ref, valid_from, "
     u"main_location, "
     u"edit_link, comments) VALUES (1, '', 6, 5, getdate(), 'Y', 1, NULL)"},
    {"insert_org_loc",
     u"INSERT INTO organisation_loc (organisation_ref,differentiator, type, location_ref, "
     u"valid_from, main_location, "
     u"edit_link, comments) VALUES (1, '', 7, 5, getdate(), Null, 1, 'side door')"},
    {"insert_cont_loc",
     u"INSERT INTO contact_loc (contact_ref,differentiator, type, location_ref, valid_from, "
     u"main_location, edit_link, "
     u"comments) VALUES (1, '', 7, 5, getdate(), 'Y', 1, NULL)"},
    {"member_no_invoice",
     u"SELECT count(*) FROM member WHERE individual_ref = 1 AND invoice_location IS NULL"},
    {"member_receipt",
     u"UPDATE member SET receipt_location = 5, invoice_location = 5 WHERE individual_ref = 1"},
    {"link_ind",
     u"INSERT INTO individual_loc (individual_ref, type, location_ref, valid_from, main_location, "
     u"differentiator, "
     u"edit_link) VALUES (2, 6, 5, getdate(), Null, '', 5)"},
    {"link_org",
     u"INSERT INTO organisation_loc (organisation_ref, type, location_ref, valid_from, "
     u"main_location, differentiator, "
     u"edit_link) VALUES (2, 6, 5, getdate(), Null, '', 0)"},
    {"link_cont",
     u"INSERT INTO contact_loc (contact_ref, type, location_ref, valid_from, main_location, "
     u"differentiator, "
     u"edit_link) VALUES (1, 6, 5, getdate(), 'Y', '', 0)"},
    {"member_invoice", u"UPDATE member SET invoice_location = 5 WHERE organisation_ref = 1"},
    {"owner_of_link", u"SELECT individual_ref FROM individual_loc WHERE ind_loc_ref = 1"},
    {"update_batch",
     u"UPDATE location SET display_name = '12 High St, Leeds, WEST YORKSHIRE', address1 = 'High "
     u"St', address2 = null, "
     u"address3 = null, town = 'Leeds', county = 'West Yorkshire', postcode = 'LS1 4AB', country = "
     u"'United Kingdom', "
     u"country_ref = 1, region1 = null, region2 = null WHERE location_ref = 1\r\n"
     u"UPDATE individual_loc SET main_location = NULL WHERE individual_ref = 1\r\n"
     u"UPDATE individual_loc SET type = 6, differentiator = null, main_location = 'Y', valid_from "
     u"= GetDate(), "
     u"valid_to = '31/12/2030', comments = null WHERE ind_loc_ref = 1\r\n"
     u"UPDATE member SET invoice_location = 1 WHERE individual_ref = 1"},
    {"org_owner", u"SELECT organisation_ref FROM organisation_loc WHERE org_loc_ref = 1"},
    {"cont_owner", u"SELECT contact_ref FROM contact_loc WHERE cont_loc_ref = 1"},
    {"cont_location", u"SELECT location_ref FROM contact_loc WHERE cont_loc_ref = 1"},
    {"edit_link_0", u"UPDATE contact_loc SET edit_link = 0 WHERE location_ref = 4"},
    {"edit_link_1", u"UPDATE individual_loc SET edit_link = 1 WHERE ind_loc_ref = 3"},
    {"count_org_loc", u"SELECT count(*) FROM organisation_loc WHERE org_loc_ref = 1"},
    {"invalidate", u"UPDATE contact_loc SET valid_to = getdate() WHERE cont_loc_ref = 1"},
    {"amend_row",
     u"SELECT l.location_ref, isNull(ll.Differentiator, '') AS differentiator, "
     u"isNull(l.display_name, '') AS "
     u"display_name, isNull(ll.main_location, '') AS main_location, isNull(ll.type, '') AS type, "
     u"isNull(l.address1, "
     u"'') AS address1, isNull(l.address2, '') AS address2, isNull(l.address3, '') AS address3, "
     u"isNull(l.town, '') AS "
     u"town, isNull(l.county, '') AS county, isNull(l.postcode, '') AS postcode, isNull(l.country, "
     u"'') AS country, "
     u"isNull(l.country_ref, 0) AS country_ref, isNull(ll.comments, '') AS comments FROM "
     u"individual_loc ll JOIN "
     u"location l ON l.location_ref = ll.location_ref  WHERE ll.ind_loc_ref = 1"},
    {"amend_row_org",
     u"SELECT l.location_ref, isNull(ll.Differentiator, '') AS differentiator, "
     u"isNull(l.display_name, '') AS "
     u"display_name, isNull(ll.main_location, '') AS main_location, isNull(ll.type, '') AS type, "
     u"isNull(l.address1, "
     u"'') AS address1, isNull(l.address2, '') AS address2, isNull(l.address3, '') AS address3, "
     u"isNull(l.town, '') AS "
     u"town, isNull(l.county, '') AS county, isNull(l.postcode, '') AS postcode, isNull(l.country, "
     u"'') AS country, "
     u"isNull(l.country_ref, 0) AS country_ref, isNull(ll.comments, '') As comments FROM "
     u"organisation_loc ll JOIN "
     u"location l ON l.location_ref = ll.location_ref  WHERE ll.org_loc_ref = 1"},
    {"edit_check", u"SELECT count(*) FROM individual_loc WHERE ind_loc_ref = 3 AND edit_link = 0"},
    {"new_link", u"SELECT ind_loc_ref FROM individual_loc WHERE location_ref = 1"},
    {"fax_kind",
     u"SELECT count(lookup_ref) FROM lookup WHERE lookup_ref = 11 AND lookup_code like 'FAX%'"},
    {"fax_kind_update",
     u"SELECT lookup_ref FROM lookup WHERE lookup_ref = 11 AND lookup_code like 'FAX%'"},
    {"clear_voice",
     u"UPDATE telephone SET main_number = 'N' WHERE type IN (SELECT lookup_ref FROM lookup INNER "
     u"JOIN lookup_type ON "
     u"lookup_type.lookup_type_ref = lookup.lookup_type_ref WHERE NOT lookup_code like 'FAX%' AND "
     u"lookup_type.lookup_type_code = 'TELT') AND individual_ref=1"},
    {"insert_tel",
     u"INSERT INTO telephone (individual_ref, organisation_ref, type, std_code, number, extension, "
     u"main_number, "
     u"comments, valid_from, valid_to, Contact_Ref) VALUES (1, Null, 9, '0113', '496 0000', Null, "
     u"'Y', Null, "
     u"GetDate(), Null, Null)"},
    {"update_tel",
     u"UPDATE telephone SET  individual_ref = 1,  organisation_ref = Null, type = 9, std_code = "
     u"'0113', number = "
     u"'496 0001', extension = Null, main_number = 'Y', comments = Null,  valid_from = GetDate() "
     u"WHERE "
     u"telephone_ref = 1"},
    {"uk_ref",
     u"SELECT l.lookup_ref AS lr FROM lookup l, lookup_type lt WHERE l.lookup_type_ref = "
     u"lt.lookup_type_ref AND "
     u"lt.lookup_type_code = 'CTRY' AND l.lookup_code = 'UK'"},
    {"country_list",
     u"SELECT isNull(l.lookup_full_desc, '') AS lfd, l.lookup_ref AS lr FROM lookup l, lookup_type "
     u"lt WHERE "
     u"l.lookup_type_ref = lt.lookup_type_ref AND lt.lookup_type_code = 'CTRY' AND (l.valid_to is "
     u"null OR l.valid_to "
     u"> getdate()) ORDER BY l.lookup_full_desc"},
    {"drop_down",
     u"SELECT lookup_ref, lookup_full_desc FROM lookup WHERE lookup_ref IN (13,14,15,16)  AND NOT  "
     u"lookup_code LIKE 'WWW%' ORDER BY lookup_full_desc"},
    {"tel_code", u"SELECT lookup_code FROM lookup WHERE lookup_ref = 9"},
    {"tel_code_stored",
     u"SELECT l.lookup_code AS lookup_code FROM lookup l, telephone t WHERE l.lookup_ref = t.type "
     u"AND t.telephone_ref =1"},
    {"tel_parts",
     u"SELECT isNull(std_code,'') + '|' + isNull(number,'') + '|' +  isNull(extension,'') + '|' +  "
     u"isNull(main_number,'') FROM telephone WHERE telephone_ref = 1"},
    {"salutation",
     u"SELECT value FROM app_profile WHERE section = 'LabelName' AND entry = 'Salutation'"},
    {"label", u"SELECT value FROM app_profile WHERE section = 'LabelName' AND entry = 'Label'"},
    {"merge_fields",
     u"SELECT m.merge_field , m.merge_description FROM web_mailmerge m JOIN "
     u"web_mailmerge_permission p ON "
     u"p.web_mailmerge_ref = m.web_mailmerge_ref AND web_mailmerge_group_ref = 1 ORDER BY "
     u"m.merge_description"},
    {"merge_sql",
     u"SELECT m.merge_field , m.merge_sql FROM web_mailmerge m JOIN web_mailmerge_permission p ON "
     u"p.web_mailmerge_ref = m.web_mailmerge_ref AND web_mailmerge_group_ref = 2 ORDER BY "
     u"m.merge_description"},
    {"email_owner",
     u"SELECT isNull(individual_ref,0), isNull(organisation_ref,0) FROM email WHERE email_ref= 1"},
    {"member_of_org", u"SELECT member_ref FROM member WHERE organisation_ref = 1"},
    {"member_of_ind", u"SELECT member_ref FROM member WHERE individual_ref = 1"},
    {"email_address", u"SELECT isNull(email_address,'') FROM email WHERE email_ref= 1"},
    {"email_ind", u"SELECT isNull(individual_ref,0) FROM email WHERE email_ref= 4"},
    {"return_address",
     u"SELECT display_name, building_number, building_name, address1, address2, address3, town, "
     u"county, postcode, "
     u"country FROM location l WHERE l.location_ref = 1"},
    {"programme",
     u"SELECT ip.value AS programmeValue, convert(varchar, ip.start_date, 106) AS programmeStart, "
     u"convert(varchar, "
     u"ip.end_date, 106) AS programmeEnd, ips.lookup_full_desc AS programmeStatus, "
     u"cgl.lookup_full_desc AS "
     u"programmeGrade, cp.description AS programmeName, cpu.lookup_full_desc AS programmeUnit FROM "
     u"cpd_programme cp, "
     u"ind_programme ip LEFT JOIN lookup ips ON ip.status = ips.lookup_ref LEFT JOIN cpd_grade cg "
     u"ON ip.grade_ref = "
     u"cg.grade_ref LEFT JOIN lookup cgl ON cg.grade_lookup_ref = cgl.lookup_ref, lookup cpu WHERE "
     u"cp.programme_ref = "
     u"ip.programme_ref AND cpu.lookup_ref = cp.unit AND ip.ind_prog_ref = 1"},
    {"periods",
     u"SELECT cp.period_ref AS periodRef, cp.description AS periodDesc, ip.value AS periodValue, "
     u"convert(varchar, "
     u"ip.start_date, 106) AS periodStart, convert(varchar, ip.end_date, 106) AS periodEnd, "
     u"cgl.lookup_full_desc AS "
     u"periodGrade, cc.description AS courseDesc, ic.value AS courseValue, ic.detail AS "
     u"courseDescription, "
     u"isNull(co.description, '') AS obj_desc, convert(varchar, ic.start_date, 106) AS "
     u"courseStart, convert(varchar, "
     u"ic.end_date, 106) AS courseEnd FROM ind_period ip  LEFT JOIN cpd_grade cg ON ip.grade_ref = "
     u"cg.grade_ref LEFT "
     u"JOIN lookup cgl ON cg.grade_lookup_ref = cgl.lookup_ref, cpd_period cp, ind_cpd ic LEFT "
     u"JOIN cpd_source cs ON "
     u"cs.ind_cpd_ref = ic.ind_CPD_ref LEFT JOIN cpd_object co ON co.object_ref = cs.object_ref, "
     u"cpd_course cc WHERE "
     u"cp.period_ref = ip.period_ref AND cc.course_ref = ic.course_ref AND ip.ind_period_ref = "
     u"ic.ind_period_ref AND "
     u"ip.ind_prog_ref = 1 ORDER BY ip.start_date asc, ip.end_date asc, ic.start_date asc, "
     u"ic.end_date asc"},
    {"dedupe_type",
     u"SELECT data_type FROM information_schema.columns WHERE table_name = 'individual' AND "
     u"column_name = 'surname'"},
    {"dedupe_search",
     u"SELECT member_ref,member.individual_ref FROM member INNER JOIN individual a0 ON "
     u"a0.individual_ref = "
     u"member.individual_ref INNER JOIN individual_loc a2 ON a2.individual_ref = "
     u"member.individual_ref INNER JOIN "
     u"location a3 ON a3.location_ref = a2.location_ref WHERE 1=1  AND a0.surname = 'hollis' AND "
     u"a3.postcode = 'LS1 "
     u"4AB'"},
    {"dedupe_email",
     u"SELECT member_ref,member.individual_ref FROM member INNER JOIN email a0 ON "
     u"a0.individual_ref = "
     u"member.individual_ref INNER JOIN lookup e ON e.lookup_ref = a0.type AND e.lookup_code not "
     u"like 'WWW%' WHERE "
     u"1=1  AND a0.email_address = 'margaret.hollis@example.org'"},
    {"dedupe_empty", u"SELECT member_ref,member.individual_ref FROM member WHERE 1=1 "},
    {"email_list",
     u"SELECT isNull(o.company_name + ' ', '') + isNull(i.forenames + ' ', '') + isNull(i.surname "
     u"+ ' ', '') + '(' + "
     u"e.email_address + ')' FROM email e LEFT JOIN individual i ON i.individual_ref = "
     u"e.individual_ref LEFT JOIN "
     u"organisation o ON o.organisation_ref = e.organisation_ref WHERE e.email_ref IN (1,2,5) "
     u"ORDER BY "
     u"isNull(i.surname, o.company_name)"},
    {"insert_and_get_id",
     u"SET NOCOUNT ON\r\nINSERT INTO LOCATION (display_name) VALUES ('x')\r\nSELECT "
     u"SCOPE_IDENTITY() as IDENT"},
};

class StatementTest : public SampleDbTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StatementTest, RunsOnTheEmbeddedEngine) {
  auto c = db::Open(db_.cs());
  try {
    auto rows = c->Open(GetParam().sql);
    while (!rows->Eof()) rows->MoveNext();
  } catch (const Error& e) {
    ADD_FAILURE() << ToUtf8(e.description);
  }
}

INSTANTIATE_TEST_SUITE_P(AllParts, StatementTest, ::testing::ValuesIn(kStatements),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vexlan256::testing
