-- A small sample site: lookups, labels, settings, name templates, a few members with
-- addresses, a report with its parameters and page instances, mail-merge fields and one
-- development programme. References between rows are found by code, so the file works
-- whatever identities the database assigns.

INSERT INTO lookup_type (lookup_type_code, lookup_type_desc) VALUES
  ('CTRY', 'Countries'), ('ADDR', 'Address types'), ('TELT', 'Telephone types'),
  ('EMLT', 'E-mail types'), ('ORGT', 'Organisation types'), ('ORGS', 'Organisation statuses'),
  ('INDS', 'Individual statuses'), ('CONT', 'Contact types'), ('CPDU', 'Development units'),
  ('CPDS', 'Development statuses'), ('CPDG', 'Development grades')
GO

INSERT INTO lookup (lookup_type_ref, lookup_code, lookup_full_desc, sort_order, valid_to)
SELECT lt.lookup_type_ref, v.code, v.descr, v.sort_order, NULL
FROM lookup_type lt, (
  SELECT 'CTRY' AS type_code, 'UK' AS code, 'United Kingdom' AS descr, 1 AS sort_order
  UNION ALL SELECT 'CTRY', 'IE', 'Ireland', 2
  UNION ALL SELECT 'CTRY', 'FR', 'France', 3
  UNION ALL SELECT 'CTRY', 'DE', 'Germany', 4
  UNION ALL SELECT 'CTRY', 'US', 'United States', 5
  UNION ALL SELECT 'ADDR', 'HOME', 'Home', 1
  UNION ALL SELECT 'ADDR', 'WORK', 'Work', 2
  UNION ALL SELECT 'ADDR', 'INV', 'Invoice', 3
  UNION ALL SELECT 'TELT', 'TEL', 'Telephone', 1
  UNION ALL SELECT 'TELT', 'MOB', 'Mobile', 2
  UNION ALL SELECT 'TELT', 'FAX', 'Fax', 3
  UNION ALL SELECT 'TELT', 'FAXW', 'Work fax', 4
  UNION ALL SELECT 'EMLT', 'EML', 'E-mail', 1
  UNION ALL SELECT 'EMLT', 'EMLW', 'Work e-mail', 2
  UNION ALL SELECT 'EMLT', 'WWW', 'Web site', 3
  UNION ALL SELECT 'EMLT', 'WWWB', 'Blog', 4
  UNION ALL SELECT 'ORGT', 'LTD', 'Limited company', 1
  UNION ALL SELECT 'ORGT', 'CHAR', 'Charity', 2
  UNION ALL SELECT 'ORGT', 'PUB', 'Public body', 3
  UNION ALL SELECT 'ORGS', 'ACT', 'Active', 1
  UNION ALL SELECT 'ORGS', 'LAP', 'Lapsed', 2
  UNION ALL SELECT 'INDS', 'MEM', 'Member', 1
  UNION ALL SELECT 'INDS', 'STU', 'Student', 2
  UNION ALL SELECT 'CONT', 'STAFF', 'Staff', 1
  UNION ALL SELECT 'CONT', 'DIR', 'Director', 2
  UNION ALL SELECT 'CPDU', 'HRS', 'Hours', 1
  UNION ALL SELECT 'CPDU', 'PTS', 'Points', 2
  UNION ALL SELECT 'CPDS', 'INPR', 'In progress', 1
  UNION ALL SELECT 'CPDS', 'COMP', 'Completed', 2
  UNION ALL SELECT 'CPDG', 'MERIT', 'Merit', 1
  UNION ALL SELECT 'CPDG', 'PASS', 'Pass', 2
) v
WHERE lt.lookup_type_code = v.type_code
ORDER BY lt.lookup_type_ref, v.sort_order
GO

-- A country that no longer exists: kept for old addresses, not offered on forms.
INSERT INTO lookup (lookup_type_ref, lookup_code, lookup_full_desc, sort_order, valid_to)
SELECT lookup_type_ref, 'YU', 'Yugoslavia', 99, '20030204' FROM lookup_type WHERE lookup_type_code = 'CTRY'
GO

-- Labels (text id 1). Areas: General and Update for the forms, Lookup for lookup values
-- by reference, MailMerge for the merge field list.
INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES
  ('General', 'Title', 1, 'Title:'),
  ('General', 'Forename', 1, 'First name(s):'),
  ('General', 'Surname', 1, 'Surname:'),
  ('General', 'Salutation', 1, 'Salutation:'),
  ('General', 'Honours', 1, 'Honours:'),
  ('General', 'DOB', 1, 'Date of birth:'),
  ('General', 'Gender', 1, 'Gender:'),
  ('General', 'Email', 1, 'E-mail:'),
  ('General', 'EmailType', 1, 'E-mail type:'),
  ('General', 'NiNumber', 1, 'NI number:'),
  ('General', 'Telephone', 1, 'Telephone:'),
  ('General', 'Fax', 1, 'Fax:'),
  ('General', 'Extension', 1, 'Ext:'),
  ('General', 'Differentiator', 1, 'Address name:'),
  ('General', 'Address1', 1, 'Address:'),
  ('General', 'Town', 1, 'Town:'),
  ('General', 'County', 1, 'County:'),
  ('General', 'PostCode', 1, 'Postcode:'),
  ('General', 'Country', 1, 'Country:'),
  ('General', 'NoCountryList', 1, '[Not Specified]'),
  ('General', 'CompanyName', 1, 'Company name:'),
  ('General', 'TradingName', 1, 'Trading as:'),
  ('General', 'Address2', 1, '[/BLANK]'),
  ('General', 'MainAddress', 1, 'Main address for [/VAR1]'),
  ('Update', 'Email', 1, 'Please keep your e-mail address up to date.'),
  ('MailMerge', 'FieldList', 1, 'Merge fields'),
  ('General', 'Email', 2, 'Courriel :'),
  ('General', 'Surname', 2, 'Nom :')
GO

-- A country shown under a label of its own (area Lookup, keyed by its reference).
INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text)
SELECT 'Lookup', CAST(l.lookup_ref AS varchar(10)), 1, 'United Kingdom (UK)'
FROM lookup l JOIN lookup_type lt ON lt.lookup_type_ref = l.lookup_type_ref
WHERE lt.lookup_type_code = 'CTRY' AND l.lookup_code = 'UK'
GO

INSERT INTO web_config (global_config, setting, description) VALUES
  ('globalShowLabel', 'false', 'label administration on'),
  ('globalLabelsMyIPOnly', 'true', 'label administration only for one caller address'),
  ('globalLablesIPAddress', '127.0.0.1', 'that caller address'),
  ('globalDisplayAsReadOnly', '0', '1: the display name is entered and compared'),
  ('globalEnablePaf', 'false', 'postcode lookup on the address form'),
  ('globalNewUpdate', '3', 'changed fields from which an address is replaced'),
  ('globalTelNoDisp', '1', '0: one telephone input, else dialling code and number'),
  ('globalEmailUpd', '1', '1: existing people may change their e-mail address'),
  ('globalTeleUpd', '1', '1: existing people may change their telephone numbers'),
  ('globalPortalEmailUpd', '1', '1: portal users may change their e-mail address')
GO

-- Address policy by type: home addresses are updated in place, work addresses replaced.
INSERT INTO web_config (global_config, setting, description)
SELECT 'globalLocationUpdate_' + CAST(l.lookup_ref AS varchar(10)),
       CASE l.lookup_code WHEN 'HOME' THEN '1' WHEN 'WORK' THEN '2' ELSE '0' END,
       'address policy for ' + l.lookup_full_desc
FROM lookup l JOIN lookup_type lt ON lt.lookup_type_ref = l.lookup_type_ref
WHERE lt.lookup_type_code = 'ADDR'
GO

INSERT INTO app_profile (section, entry, value) VALUES
  ('LabelName', 'Salutation', 'Dear <Title> <Surname>'),
  ('LabelName', 'KnownAs', '<Forename1>'),
  ('LabelName', 'Label', '<Title> <Initials> <Surname> <Honours>')
GO

-- People -----------------------------------------------------------------------------------

INSERT INTO individual (individual_status, title, forenames, initials, surname, honours, known_as, salutation,
                        label_name, date_of_birth, gender, overseas, exclude_direct_m, ni_number)
VALUES
  (NULL, 'Mrs', 'Margaret Anne', 'M A', 'Hollis', NULL, 'Margaret', 'Dear Mrs Hollis', 'Mrs M A Hollis',
   '19610417', 'F', NULL, NULL, 'AB123456C'),
  (NULL, 'Mr', 'David', 'D', 'O''Connor', 'OBE', 'David', 'Dear Mr O''Connor', 'Mr D O''Connor OBE',
   '19581102', 'M', NULL, 'Y', NULL),
  (NULL, 'Dr', 'Priya', 'P', 'Raman', NULL, 'Priya', 'Dear Dr Raman', 'Dr P Raman', '19790730', NULL, NULL,
   NULL, 'CD654321A')
GO

INSERT INTO member (individual_ref, account_name) SELECT individual_ref, label_name FROM individual
GO

INSERT INTO organisation (type, company_name, trading_as, label_name, status, exclude_direct_m)
SELECT t.lookup_ref, v.name, v.name, v.name, s.lookup_ref, NULL
FROM (SELECT 'Hollis & Partners Ltd' AS name, 'LTD' AS type_code UNION ALL SELECT 'Leeds Heritage Trust', 'CHAR') v
JOIN lookup t ON t.lookup_code = v.type_code
JOIN lookup s ON s.lookup_code = 'ACT'
GO

INSERT INTO member (organisation_ref, account_name) SELECT organisation_ref, company_name FROM organisation
GO

-- Addresses as the site stores them: the house number is part of the first address line.
INSERT INTO location (display_name, building_number, building_name, address1, address2, town, county, postcode,
                      country, country_ref)
SELECT v.display_name, v.building_number, v.building_name, v.address1, v.address2, v.town, v.county, v.postcode,
       l.lookup_full_desc, l.lookup_ref
FROM (
  SELECT 1 AS n, '12 High St, Leeds, WEST YORKSHIRE' AS display_name, NULL AS building_number,
         'Rose House' AS building_name, '12 High St' AS address1, NULL AS address2, 'Leeds' AS town,
         'West Yorkshire' AS county, 'LS1 4AB' AS postcode
  UNION ALL SELECT 2, '3 Mill Lane, York, NORTH YORKSHIRE', NULL, NULL, '3 Mill Lane', 'Fulford', 'York',
         'North Yorkshire', 'YO10 4BD'
  UNION ALL SELECT 3, 'Unit 7 Canal Wharf, Leeds, WEST YORKSHIRE', NULL, NULL, 'Unit 7 Canal Wharf', 'Water Lane',
         'Leeds', 'West Yorkshire', 'LS11 5PS'
  UNION ALL SELECT 4, '40 Park Square, Leeds, WEST YORKSHIRE', NULL, NULL, '40 Park Square', NULL, 'Leeds',
         'West Yorkshire', 'LS1 2NP'
) v
JOIN lookup l ON l.lookup_code = 'UK'
ORDER BY v.n
GO

-- Margaret at home (location 1), David at home (2), Priya shares the Trust's office (4).
INSERT INTO individual_loc (individual_ref, differentiator, type, location_ref, valid_from, main_location,
                            edit_link, comments)
SELECT i.individual_ref, '', t.lookup_ref, loc.location_ref, getdate(), 'Y', v.edit_link, NULL
FROM (SELECT 'Hollis' AS surname, 'LS1 4AB' AS postcode, 'HOME' AS type_code, 1 AS edit_link
      UNION ALL SELECT 'O''Connor', 'YO10 4BD', 'HOME', 1
      UNION ALL SELECT 'Raman', 'LS1 2NP', 'WORK', 0) v
JOIN individual i ON i.surname = v.surname
JOIN location loc ON loc.postcode = v.postcode
JOIN lookup t ON t.lookup_code = v.type_code
GO

INSERT INTO organisation_loc (organisation_ref, differentiator, type, location_ref, valid_from, main_location,
                              edit_link, comments)
SELECT o.organisation_ref, 'Head office', t.lookup_ref, loc.location_ref, getdate(), 'Y', 1, NULL
FROM (SELECT 'Hollis & Partners Ltd' AS name, 'LS11 5PS' AS postcode
      UNION ALL SELECT 'Leeds Heritage Trust', 'LS1 2NP') v
JOIN organisation o ON o.company_name = v.name
JOIN location loc ON loc.postcode = v.postcode
JOIN lookup t ON t.lookup_code = 'WORK'
GO

UPDATE member SET receipt_location = (SELECT min(location_ref) FROM individual_loc il WHERE il.individual_ref = member.individual_ref),
                  invoice_location = (SELECT min(location_ref) FROM individual_loc il WHERE il.individual_ref = member.individual_ref)
WHERE individual_ref IS NOT NULL
GO

-- Priya works for the Trust: its main contact, her main organisation.
INSERT INTO contact (organisation_ref, individual_ref, job_title, display_name, contact_status, type, valid_from,
                     valid_to, main_contact, main_organisation, exclude_direct_m, rank)
SELECT o.organisation_ref, i.individual_ref, 'Education officer', i.label_name, NULL, t.lookup_ref, '20200106',
       NULL, 'Y', 'Y', 'N', 1
FROM organisation o, individual i, lookup t
WHERE o.company_name = 'Leeds Heritage Trust' AND i.surname = 'Raman' AND t.lookup_code = 'STAFF'
GO

INSERT INTO contact_loc (contact_ref, differentiator, type, location_ref, valid_from, main_location, edit_link,
                         comments)
SELECT c.contact_ref, '', t.lookup_ref, loc.location_ref, getdate(), 'Y', 0, NULL
FROM contact c, location loc, lookup t
WHERE loc.postcode = 'LS1 2NP' AND t.lookup_code = 'WORK'
GO

INSERT INTO telephone (individual_ref, organisation_ref, Contact_Ref, type, std_code, number, extension,
                       main_number, comments, valid_from)
SELECT v.individual_ref, v.organisation_ref, NULL, t.lookup_ref, v.std_code, v.number, v.extension, v.main_number,
       NULL, getdate()
FROM (
  SELECT (SELECT individual_ref FROM individual WHERE surname = 'Hollis') AS individual_ref,
         NULL AS organisation_ref, 'TEL' AS type_code, '0113' AS std_code, '496 0123' AS number,
         NULL AS extension, 'Y' AS main_number
  UNION ALL SELECT (SELECT individual_ref FROM individual WHERE surname = 'Hollis'), NULL, 'MOB', '07700',
         '900123', NULL, 'N'
  UNION ALL SELECT (SELECT individual_ref FROM individual WHERE surname = 'Hollis'), NULL, 'FAX', '0113',
         '496 0999', NULL, 'Y'
  UNION ALL SELECT NULL, (SELECT organisation_ref FROM organisation WHERE company_name = 'Leeds Heritage Trust'),
         'TEL', '0113', '496 0456', '21', 'Y'
) v
JOIN lookup t ON t.lookup_code = v.type_code
GO

INSERT INTO email (individual_ref, organisation_ref, contact_ref, type, email_address, main_email, valid_from)
SELECT v.individual_ref, v.organisation_ref, NULL, t.lookup_ref, v.address, 'Y', getdate()
FROM (
  SELECT (SELECT individual_ref FROM individual WHERE surname = 'Hollis') AS individual_ref,
         NULL AS organisation_ref, 'EML' AS type_code, 'margaret.hollis@example.org' AS address
  UNION ALL SELECT (SELECT individual_ref FROM individual WHERE surname = 'O''Connor'), NULL, 'EML',
         'd.oconnor@example.com'
  UNION ALL SELECT (SELECT individual_ref FROM individual WHERE surname = 'Raman'), NULL, 'EMLW',
         'priya.raman@heritage.example.org'
  UNION ALL SELECT NULL, (SELECT organisation_ref FROM organisation WHERE company_name = 'Leeds Heritage Trust'),
         'WWW', 'www.heritage.example.org'
  UNION ALL SELECT NULL, (SELECT organisation_ref FROM organisation WHERE company_name = 'Hollis & Partners Ltd'),
         'EMLW', 'office@hollis-partners.example.co.uk'
) v
JOIN lookup t ON t.lookup_code = v.type_code
GO

-- Reports ----------------------------------------------------------------------------------

INSERT INTO report (report_name, report_file_name_old, report_file_name_new, report_status, asp_file_name_new,
                    context_user)
VALUES ('Members by town', 'members_town.rpt', 'members_town_v2.rpt', 1, 'render_report.asp', 'admin'),
       ('Lapsed organisations', 'lapsed.rpt', 'lapsed_v2.rpt', 2, 'render_report.asp', 'admin')
GO

INSERT INTO report_parameter_definition (report_ref, parameter_pass_name, parameter_name, parameter_default_value,
                                         parameter_value_type, parameter_order, parameter_prompt)
SELECT r.report_ref, v.pass_name, v.name, v.default_value, v.value_type, v.ord, v.prompt
FROM report r, (
  SELECT 'Members by town' AS report_name, 'town' AS pass_name, 'Town' AS name, 'Leeds' AS default_value,
         1 AS value_type, 1 AS ord, 'Town' AS prompt
  UNION ALL SELECT 'Members by town', 'from', 'JoinedFrom', '2020-01-01', 3, 2, 'Joined from'
  UNION ALL SELECT 'Members by town', 'max', 'MaxRows', '50', 2, 3, 'Largest number of rows'
  UNION ALL SELECT 'Lapsed organisations', 'since', 'LapsedSince', '2024-01-01', 3, 1, 'Lapsed since'
) v
WHERE r.report_name = v.report_name
ORDER BY r.report_ref, v.ord
GO

INSERT INTO report_page_instance (report_ref, page_name, page_report_ref, page_report_status, context_user)
SELECT report_ref, 'Leeds members', 1, 1, 'admin' FROM report WHERE report_name = 'Members by town'
UNION ALL SELECT report_ref, 'York members', 2, 2, 'admin' FROM report WHERE report_name = 'Members by town'
GO

-- The York page instance has its own saved value for Town.
INSERT INTO report_parameter (parameter_name, parameter_value, parameter_prompt, parameter_user_defined,
                              parameter_value_type, parameter_context_ref, parameter_public)
VALUES ('Town', 'York', 'Town', 0, 1, 'admin', 1)
GO

INSERT INTO report_page_instance_parameter (report_page_instance_ref, report_parameter_definition_ref,
                                            report_parameter_ref, user_context)
SELECT pi.report_page_instance_ref, d.report_parameter_definition_ref, rp.report_parameter_ref, 'admin'
FROM report_page_instance pi, report_parameter_definition d, report_parameter rp
WHERE pi.page_name = 'York members' AND d.parameter_name = 'Town' AND d.report_ref = pi.report_ref
  AND rp.parameter_value = 'York'
GO

-- Mail merge: group 1 (membership office) has every field, group 2 (events) two of them.
-- [/MEM] in a statement stands for the recipient's member number.
INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES
  ('[FIRSTNAME]', 'First name',
   'SELECT i.known_as FROM individual i JOIN member m ON m.individual_ref = i.individual_ref WHERE m.member_ref = [/MEM]'),
  ('[SALUTATION]', 'Salutation',
   'SELECT i.salutation FROM individual i JOIN member m ON m.individual_ref = i.individual_ref WHERE m.member_ref = [/MEM]'),
  ('[MEMBERNO]', 'Member number', 'SELECT member_ref FROM member WHERE member_ref = [/MEM]'),
  ('[ACCOUNT]', 'Account name', 'SELECT account_name FROM member WHERE member_ref = [/MEM]')
GO

INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref)
SELECT web_mailmerge_ref, 1 FROM web_mailmerge
UNION ALL SELECT web_mailmerge_ref, 2 FROM web_mailmerge WHERE merge_field IN ('[FIRSTNAME]', '[MEMBERNO]')
GO

-- Development programme ---------------------------------------------------------------------

INSERT INTO cpd_programme (description, unit)
SELECT 'Continuing professional development', lookup_ref FROM lookup WHERE lookup_code = 'HRS'
GO

INSERT INTO cpd_period (programme_ref, description)
SELECT programme_ref, v.d FROM cpd_programme, (SELECT 'Year one' AS d UNION ALL SELECT 'Year two') v
ORDER BY v.d
GO

INSERT INTO cpd_grade (grade_lookup_ref, description)
SELECT lookup_ref, lookup_full_desc FROM lookup WHERE lookup_code IN ('MERIT', 'PASS') ORDER BY lookup_ref
GO

INSERT INTO cpd_course (description) VALUES ('Conservation of historic buildings'), ('Archive handling'),
  ('Health and safety on site')
GO

INSERT INTO cpd_object (description) VALUES ('Keep skills current'), ('Prepare for chartership')
GO

INSERT INTO ind_programme (individual_ref, programme_ref, value, start_date, end_date, status, grade_ref)
SELECT i.individual_ref, p.programme_ref, 35, '20240101', '20251231', s.lookup_ref, g.grade_ref
FROM individual i, cpd_programme p, lookup s, cpd_grade g
WHERE i.surname = 'Raman' AND s.lookup_code = 'INPR' AND g.description = 'Merit'
GO

INSERT INTO ind_period (ind_prog_ref, period_ref, value, start_date, end_date, grade_ref)
SELECT ip.ind_prog_ref, cp.period_ref, v.value, v.start_date, v.end_date, g.grade_ref
FROM ind_programme ip, cpd_period cp, cpd_grade g, (
  SELECT 'Year one' AS d, 20 AS value, '20240101' AS start_date, '20241231' AS end_date, 'Merit' AS grade
  UNION ALL SELECT 'Year two', 15, '20250101', '20251231', 'Pass'
) v
WHERE cp.description = v.d AND g.description = v.grade
ORDER BY v.start_date
GO

INSERT INTO ind_cpd (ind_period_ref, course_ref, value, detail, start_date, end_date)
SELECT per.ind_period_ref, c.course_ref, v.value, v.detail, v.start_date, v.end_date
FROM ind_period per, cpd_period cp, cpd_course c, (
  SELECT 'Year one' AS period, 'Conservation of historic buildings' AS course, 12 AS value,
         'Three-day course, York' AS detail, '20240304' AS start_date, '20240306' AS end_date
  UNION ALL SELECT 'Year one', 'Archive handling', 8, 'Evening classes', '20240910', '20241126'
  UNION ALL SELECT 'Year two', 'Health and safety on site', 15, 'Site induction and refresher', '20250203',
         '20250204'
) v
WHERE per.period_ref = cp.period_ref AND cp.description = v.period AND c.description = v.course
ORDER BY v.start_date
GO

INSERT INTO cpd_source (ind_cpd_ref, object_ref)
SELECT ic.ind_cpd_ref, o.object_ref FROM ind_cpd ic, cpd_object o
WHERE ic.detail = 'Three-day course, York' AND o.description = 'Prepare for chartership'
GO

-- Mail merge: names, addresses and organisations ---------------------------------------------
-- Group 1 may also use a person's full name and main address and an organisation's name
-- and head-office address (a person's organisation is the one they are a contact of); group 3 (organisation mailings) has the organisation fields
-- with the member number and account name. The organisation's name has its own caption.
INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES
  ('[FULLNAME]', 'Full name',
   'SELECT i.forenames + '' '' + i.surname FROM individual i JOIN member m ON m.individual_ref = i.individual_ref WHERE m.member_ref = [/MEM]'),
  ('[ADDRESS]', 'Address',
   'SELECT l.display_name FROM location l JOIN individual_loc il ON il.location_ref = l.location_ref JOIN member m ON m.individual_ref = il.individual_ref WHERE m.member_ref = [/MEM] AND il.main_location = ''Y'''),
  ('[COMPANY]', 'Organisation name',
   'SELECT o.company_name FROM organisation o JOIN member m ON m.organisation_ref = o.organisation_ref WHERE m.member_ref = [/MEM] UNION ALL SELECT o.company_name FROM organisation o JOIN contact c ON c.organisation_ref = o.organisation_ref JOIN member m ON m.individual_ref = c.individual_ref WHERE m.member_ref = [/MEM]'),
  ('[ORGADDRESS]', 'Organisation address',
   'SELECT l.display_name FROM location l JOIN organisation_loc ol ON ol.location_ref = l.location_ref JOIN member m ON m.organisation_ref = ol.organisation_ref WHERE m.member_ref = [/MEM] AND ol.main_location = ''Y'' UNION ALL SELECT l.display_name FROM location l JOIN organisation_loc ol ON ol.location_ref = l.location_ref JOIN contact c ON c.organisation_ref = ol.organisation_ref JOIN member m ON m.individual_ref = c.individual_ref WHERE m.member_ref = [/MEM] AND ol.main_location = ''Y''')
GO

INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref)
SELECT web_mailmerge_ref, 1 FROM web_mailmerge WHERE merge_field IN ('[FULLNAME]', '[ADDRESS]', '[COMPANY]', '[ORGADDRESS]')
UNION ALL SELECT web_mailmerge_ref, 3 FROM web_mailmerge
WHERE merge_field IN ('[COMPANY]', '[ORGADDRESS]', '[MEMBERNO]', '[ACCOUNT]')
GO

INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES
  ('MailMerge', '[COMPANY]', 1, 'Company or organisation name')
GO

-- Development statement: more courses for the sample programme (a dozen in its two
-- periods), some with an objective ---------------------------------------------------------

INSERT INTO cpd_course (description) VALUES ('Timber frame repair'), ('Lime mortars'),
  ('Stone masonry survey'), ('Listed building consent'), ('Project management basics'),
  ('Recording historic interiors'), ('Drainage of old buildings'), ('Mentoring new staff'),
  ('Fire safety in heritage sites')
GO

INSERT INTO ind_cpd (ind_period_ref, course_ref, value, detail, start_date, end_date)
SELECT per.ind_period_ref, c.course_ref, v.value, v.detail, v.start_date, v.end_date
FROM ind_period per, cpd_period cp, cpd_course c, (
  SELECT 'Year one' AS period, 'Timber frame repair' AS course, 6 AS value,
         'Workshop, Weald museum' AS detail, '20240415' AS start_date, '20240416' AS end_date
  UNION ALL SELECT 'Year one', 'Lime mortars', 4, 'Practical day', '20240520', '20240520'
  UNION ALL SELECT 'Year one', 'Stone masonry survey', 5, 'Field visit, Ripon', '20240611', '20240612'
  UNION ALL SELECT 'Year one', 'Listed building consent', 3, 'Seminar', '20241001', '20241001'
  UNION ALL SELECT 'Year two', 'Project management basics', 10, 'Online, six sessions', '20250303',
         '20250407'
  UNION ALL SELECT 'Year two', 'Recording historic interiors', 6, 'Photography and drawing', '20250512',
         '20250513'
  UNION ALL SELECT 'Year two', 'Drainage of old buildings', 3, 'Lecture', '20250618', '20250618'
  UNION ALL SELECT 'Year two', 'Mentoring new staff', 4, 'Peer group', '20250902', '20251125'
  UNION ALL SELECT 'Year two', 'Fire safety in heritage sites', 5, 'Site visit, Harrogate', '20251014',
         '20251014'
) v
WHERE per.period_ref = cp.period_ref AND cp.description = v.period AND c.description = v.course
ORDER BY v.start_date
GO

INSERT INTO cpd_source (ind_cpd_ref, object_ref)
SELECT ic.ind_cpd_ref, o.object_ref FROM ind_cpd ic, cpd_object o
WHERE (ic.detail = 'Field visit, Ripon' AND o.description = 'Keep skills current')
   OR (ic.detail = 'Peer group' AND o.description = 'Prepare for chartership')
GO

-- Reports with saved page instances ---------------------------------------------------------
-- Two more reports whose page instances have saved values for their parameters: a date, a
-- date and time, texts with apostrophes (stored as they read, single), and "[/NULL]" for a
-- value the render page is not to receive. The "Lapsed" page instance saved only one value,
-- so it loads the other two as their definitions' defaults.

INSERT INTO report (report_name, report_file_name_old, report_file_name_new, report_status, asp_file_name_new,
                    context_user)
VALUES ('Events by date', 'events.rpt', 'events_v2.rpt', 1, 'render_events.asp', 'events office'),
       ('Renewals due', 'renewals.rpt', 'renewals_v2.rpt', 1, 'render_renewals.asp', 'membership office')
GO

INSERT INTO report_parameter_definition (report_ref, parameter_pass_name, parameter_name, parameter_default_value,
                                         parameter_value_type, parameter_order, parameter_prompt)
SELECT r.report_ref, v.pass_name, v.name, v.default_value, v.value_type, v.ord, v.prompt
FROM report r, (
  SELECT 'Events by date' AS report_name, 'type' AS pass_name, 'EventType' AS name, 'All' AS default_value,
         3 AS value_type, 1 AS ord, 'Type of event' AS prompt
  UNION ALL SELECT 'Events by date', 'start', 'StartDate', '01/01/2026', 6, 2, 'From date'
  UNION ALL SELECT 'Events by date', 'venue', 'Venue', '[/NULL]', 3, 3, 'Venue'
  UNION ALL SELECT 'Renewals due', 'grade', 'Grade', 'Full', 3, 1, 'Membership grade'
  UNION ALL SELECT 'Renewals due', 'due', 'DueBy', '31/12/2026 17:00:00', 2, 2, 'Due by'
  UNION ALL SELECT 'Renewals due', 'region', 'Region', 'King''s Lynn', 3, 3, 'Member''s region'
) v
WHERE r.report_name = v.report_name
ORDER BY r.report_ref, v.ord
GO

INSERT INTO report_page_instance (report_ref, page_name, page_report_ref, page_report_status, context_user)
SELECT r.report_ref, v.page_name, v.page_ref, v.status, r.context_user
FROM report r, (
  SELECT 'Events by date' AS report_name, 'Spring talks' AS page_name, 1 AS page_ref, 1 AS status
  UNION ALL SELECT 'Events by date', 'Members'' evenings', 2, 1
  UNION ALL SELECT 'Renewals due', 'Due this year', 1, 1
  UNION ALL SELECT 'Renewals due', 'Lapsed', 2, 2
) v
WHERE r.report_name = v.report_name
ORDER BY r.report_ref, v.page_ref
GO

-- Saved values: page instance, definition name, value, public. Each name and value pair
-- is used once, so the links below find their rows by it.
INSERT INTO report_parameter (parameter_name, parameter_value, parameter_prompt, parameter_user_defined,
                              parameter_value_type, parameter_context_ref, parameter_public)
SELECT d.parameter_name, v.value, d.parameter_prompt, 0, d.parameter_value_type, pi.context_user, v.is_public
FROM report_page_instance pi, report_parameter_definition d, (
  SELECT 'Spring talks' AS page_name, 'EventType' AS name, 'Talk' AS value, 1 AS is_public, 1 AS ord
  UNION ALL SELECT 'Spring talks', 'StartDate', '01/03/2026', 1, 2
  UNION ALL SELECT 'Spring talks', 'Venue', '[/NULL]', 0, 3
  UNION ALL SELECT 'Members'' evenings', 'EventType', 'Evening', 1, 4
  UNION ALL SELECT 'Members'' evenings', 'StartDate', '15/09/2026', 1, 5
  UNION ALL SELECT 'Members'' evenings', 'Venue', 'O''Neill Hall', 1, 6
  UNION ALL SELECT 'Due this year', 'Grade', 'Fellow', 1, 7
  UNION ALL SELECT 'Due this year', 'DueBy', '30/06/2026 12:00:00', 1, 8
  UNION ALL SELECT 'Due this year', 'Region', 'St Helen''s', 1, 9
  UNION ALL SELECT 'Lapsed', 'Grade', 'Student', 0, 10
) v
WHERE pi.page_name = v.page_name AND d.report_ref = pi.report_ref AND d.parameter_name = v.name
ORDER BY v.ord
GO

INSERT INTO report_page_instance_parameter (report_page_instance_ref, report_parameter_definition_ref,
                                            report_parameter_ref, user_context)
SELECT pi.report_page_instance_ref, d.report_parameter_definition_ref, rp.report_parameter_ref, pi.context_user
FROM report_page_instance pi, report_parameter_definition d, report_parameter rp, (
  SELECT 'Spring talks' AS page_name, 'EventType' AS name, 'Talk' AS value, 1 AS ord
  UNION ALL SELECT 'Spring talks', 'StartDate', '01/03/2026', 2
  UNION ALL SELECT 'Spring talks', 'Venue', '[/NULL]', 3
  UNION ALL SELECT 'Members'' evenings', 'EventType', 'Evening', 4
  UNION ALL SELECT 'Members'' evenings', 'StartDate', '15/09/2026', 5
  UNION ALL SELECT 'Members'' evenings', 'Venue', 'O''Neill Hall', 6
  UNION ALL SELECT 'Due this year', 'Grade', 'Fellow', 7
  UNION ALL SELECT 'Due this year', 'DueBy', '30/06/2026 12:00:00', 8
  UNION ALL SELECT 'Due this year', 'Region', 'St Helen''s', 9
  UNION ALL SELECT 'Lapsed', 'Grade', 'Student', 10
) v
WHERE pi.page_name = v.page_name AND d.report_ref = pi.report_ref AND d.parameter_name = v.name
  AND rp.parameter_name = v.name AND rp.parameter_value = v.value
ORDER BY v.ord
GO
