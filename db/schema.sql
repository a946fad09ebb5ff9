-- vexlan256 database schema, in SQL Server's dialect. The same file sets up SQL Server
-- (sqlcmd -i schema.sql) and the embedded engine (vexlan256 init-db). Every column that
-- the library does not write itself is nullable or has a default, so that a row can be
-- inserted with only the columns the library names.

-- Contacts -----------------------------------------------------------------------------

CREATE TABLE individual (
  individual_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_status int NULL,
  title varchar(50) NULL,
  forenames varchar(100) NULL,
  initials varchar(20) NULL,
  surname varchar(100) NULL,
  honours varchar(50) NULL,
  known_as varchar(100) NULL,
  salutation varchar(255) NULL,
  label_name varchar(255) NULL,
  date_of_birth datetime NULL,
  gender varchar(10) NULL,
  comments varchar(2000) NULL,
  previous_surname varchar(100) NULL,
  overseas varchar(10) NULL,
  exclude_direct_m varchar(10) NULL,
  type int NULL,
  ni_number varchar(20) NULL,
  created datetime NULL DEFAULT getdate()
)
GO

CREATE TABLE organisation (
  organisation_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  type int NULL,
  company_name varchar(255) NULL,
  trading_as varchar(255) NULL,
  label_name varchar(255) NULL,
  overseas varchar(10) NULL,
  head_office varchar(10) NULL,
  comments varchar(2000) NULL,
  status int NULL,
  exclude_direct_m varchar(10) NULL,
  created datetime NULL DEFAULT getdate()
)
GO

CREATE TABLE member (
  member_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_ref int NULL,
  organisation_ref int NULL,
  account_name varchar(255) NULL,
  receipt_location int NULL,
  invoice_location int NULL,
  joined datetime NULL DEFAULT getdate()
)
GO

CREATE TABLE contact (
  contact_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  organisation_ref int NULL,
  individual_ref int NULL,
  job_title varchar(100) NULL,
  display_name varchar(255) NULL,
  contact_status int NULL,
  type int NULL,
  valid_from datetime NULL,
  valid_to datetime NULL,
  main_contact varchar(1) NULL,
  main_organisation varchar(1) NULL,
  exclude_direct_m varchar(1) NULL,
  rank smallint NULL
)
GO

CREATE TABLE location (
  location_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  display_name varchar(255) NULL,
  building_number varchar(20) NULL,
  building_name varchar(100) NULL,
  address1 varchar(100) NULL,
  address2 varchar(100) NULL,
  address3 varchar(100) NULL,
  town varchar(100) NULL,
  county varchar(100) NULL,
  postcode varchar(20) NULL,
  country varchar(100) NULL,
  country_ref int NULL,
  region1 int NULL,
  region2 smallint NULL
)
GO

CREATE TABLE individual_loc (
  ind_loc_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_ref int NULL,
  differentiator varchar(100) NULL,
  type int NULL,
  location_ref int NULL,
  valid_from datetime NULL,
  valid_to datetime NULL,
  main_location varchar(1) NULL,
  edit_link tinyint NULL,
  comments varchar(2000) NULL
)
GO

CREATE TABLE organisation_loc (
  org_loc_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  organisation_ref int NULL,
  differentiator varchar(100) NULL,
  type int NULL,
  location_ref int NULL,
  valid_from datetime NULL,
  valid_to datetime NULL,
  main_location varchar(1) NULL,
  edit_link tinyint NULL,
  comments varchar(2000) NULL
)
GO

CREATE TABLE contact_loc (
  cont_loc_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  contact_ref int NULL,
  differentiator varchar(100) NULL,
  type int NULL,
  location_ref int NULL,
  valid_from datetime NULL,
  valid_to datetime NULL,
  main_location varchar(1) NULL,
  edit_link tinyint NULL,
  comments varchar(2000) NULL
)
GO

CREATE TABLE telephone (
  telephone_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_ref int NULL,
  organisation_ref int NULL,
  Contact_Ref int NULL,
  type int NULL,
  std_code varchar(20) NULL,
  number varchar(50) NULL,
  extension varchar(20) NULL,
  main_number varchar(1) NULL,
  comments varchar(255) NULL,
  valid_from datetime NULL,
  valid_to datetime NULL
)
GO

CREATE TABLE email (
  email_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_ref int NULL,
  organisation_ref int NULL,
  contact_ref int NULL,
  type int NULL,
  email_address varchar(255) NULL,
  main_email varchar(1) NULL,
  valid_from datetime NULL,
  valid_to datetime NULL
)
GO

-- Lookups, labels and settings -----------------------------------------------------------

CREATE TABLE lookup_type (
  lookup_type_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  lookup_type_code varchar(20) NULL,
  lookup_type_desc varchar(100) NULL
)
GO

CREATE TABLE lookup (
  lookup_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  lookup_type_ref int NULL,
  lookup_code varchar(20) NULL,
  lookup_full_desc varchar(255) NULL,
  sort_order int NULL,
  valid_from datetime NULL,
  valid_to datetime NULL
)
GO

CREATE TABLE web_text (
  web_text_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  web_text_area varchar(50) NULL,
  web_text_label varchar(100) NULL,
  text_id int NULL,
  web_text varchar(4000) NULL
)
GO

CREATE TABLE web_config (
  web_config_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  global_config varchar(100) NULL,
  setting varchar(255) NULL,
  description varchar(255) NULL
)
GO

CREATE TABLE app_profile (
  app_profile_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  section varchar(100) NULL,
  entry varchar(100) NULL,
  value varchar(255) NULL
)
GO

-- Mail merge ------------------------------------------------------------------------------

CREATE TABLE web_mailmerge (
  web_mailmerge_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  merge_field varchar(100) NULL,
  merge_description varchar(255) NULL,
  merge_sql varchar(4000) NULL
)
GO

CREATE TABLE web_mailmerge_permission (
  web_mailmerge_permission_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  web_mailmerge_ref int NULL,
  web_mailmerge_group_ref int NULL
)
GO

-- Development programmes (statements written by WordDoc) ---------------------------------

CREATE TABLE cpd_programme (
  programme_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  description varchar(255) NULL,
  unit int NULL
)
GO

CREATE TABLE cpd_period (
  period_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  programme_ref int NULL,
  description varchar(255) NULL
)
GO

CREATE TABLE cpd_grade (
  grade_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  grade_lookup_ref int NULL,
  description varchar(255) NULL
)
GO

CREATE TABLE cpd_course (
  course_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  description varchar(255) NULL
)
GO

CREATE TABLE cpd_object (
  object_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  description varchar(255) NULL
)
GO

CREATE TABLE ind_programme (
  ind_prog_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  individual_ref int NULL,
  programme_ref int NULL,
  value decimal(10,2) NULL,
  start_date datetime NULL,
  end_date datetime NULL,
  status int NULL,
  grade_ref int NULL
)
GO

CREATE TABLE ind_period (
  ind_period_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ind_prog_ref int NULL,
  period_ref int NULL,
  value decimal(10,2) NULL,
  start_date datetime NULL,
  end_date datetime NULL,
  grade_ref int NULL
)
GO

CREATE TABLE ind_cpd (
  ind_cpd_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ind_period_ref int NULL,
  course_ref int NULL,
  value decimal(10,2) NULL,
  detail varchar(1000) NULL,
  start_date datetime NULL,
  end_date datetime NULL
)
GO

CREATE TABLE cpd_source (
  cpd_source_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ind_cpd_ref int NULL,
  object_ref int NULL
)
GO

-- Reports ---------------------------------------------------------------------------------

CREATE TABLE report (
  report_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  report_name varchar(255) NULL,
  report_file_name_old varchar(255) NULL,
  report_file_name_new varchar(255) NULL,
  report_status int NULL DEFAULT 1,
  asp_file_name_new varchar(255) NULL,
  context_user varchar(255) NULL
)
GO

CREATE TABLE report_parameter_definition (
  report_parameter_definition_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  report_ref int NULL,
  parameter_pass_name varchar(255) NULL,
  parameter_name varchar(255) NULL,
  parameter_default_value varchar(255) NULL,
  parameter_value_type int NULL,
  parameter_order int NULL,
  parameter_prompt varchar(255) NULL
)
GO

CREATE TABLE report_page_instance (
  report_page_instance_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  report_ref int NULL,
  page_name varchar(255) NULL,
  page_report_ref int NULL,
  page_report_status int NULL DEFAULT 1,
  context_user varchar(255) NULL
)
GO

CREATE TABLE report_parameter (
  report_parameter_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  parameter_name varchar(255) NULL,
  parameter_value varchar(255) NULL,
  parameter_prompt varchar(255) NULL,
  parameter_user_defined bit NULL DEFAULT 0,
  parameter_value_type int NULL,
  parameter_context_ref varchar(255) NULL,
  parameter_public bit NULL DEFAULT 0
)
GO

CREATE TABLE report_page_instance_parameter (
  report_page_instance_parameter_ref int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  report_page_instance_ref int NULL,
  report_parameter_definition_ref int NULL,
  report_parameter_ref int NULL,
  user_context varchar(255) NULL
)
GO

-- Indexes -----------------------------------------------------------------------------------
-- Every statement of the library and the sample site finds its rows through a key or one
-- of these: a person or organisation by name (duplicate search), an address by postcode,
-- each link, member, e-mail and telephone row by its owner or its address, and a caption
-- by its area and label (every form reads one per caption its host has not cached).

CREATE INDEX ix_individual_name ON individual (surname, forenames)
GO
CREATE INDEX ix_organisation_name ON organisation (company_name)
GO
CREATE INDEX ix_member_individual ON member (individual_ref)
GO
CREATE INDEX ix_member_organisation ON member (organisation_ref)
GO
CREATE INDEX ix_contact_individual ON contact (individual_ref)
GO
CREATE INDEX ix_contact_organisation ON contact (organisation_ref)
GO
CREATE INDEX ix_location_postcode ON location (postcode)
GO
CREATE INDEX ix_individual_loc_owner ON individual_loc (individual_ref, main_location)
GO
CREATE INDEX ix_individual_loc_location ON individual_loc (location_ref)
GO
CREATE INDEX ix_organisation_loc_owner ON organisation_loc (organisation_ref, main_location)
GO
CREATE INDEX ix_organisation_loc_location ON organisation_loc (location_ref)
GO
CREATE INDEX ix_contact_loc_owner ON contact_loc (contact_ref, main_location)
GO
CREATE INDEX ix_contact_loc_location ON contact_loc (location_ref)
GO
CREATE INDEX ix_telephone_individual ON telephone (individual_ref)
GO
CREATE INDEX ix_telephone_organisation ON telephone (organisation_ref)
GO
CREATE INDEX ix_telephone_contact ON telephone (Contact_Ref)
GO
CREATE INDEX ix_email_individual ON email (individual_ref)
GO
CREATE INDEX ix_email_organisation ON email (organisation_ref)
GO
CREATE INDEX ix_email_contact ON email (contact_ref)
GO
CREATE INDEX ix_report_page_instance_report ON report_page_instance (report_ref)
GO
CREATE INDEX ix_report_page_instance_parameter_instance ON report_page_instance_parameter (report_page_instance_ref)
GO
CREATE INDEX ix_report_parameter_context ON report_parameter (parameter_context_ref)
GO
CREATE INDEX ix_ind_programme_individual ON ind_programme (individual_ref)
GO
CREATE INDEX ix_ind_period_programme ON ind_period (ind_prog_ref)
GO
CREATE INDEX ix_ind_cpd_period ON ind_cpd (ind_period_ref)
GO
CREATE INDEX ix_web_text_label ON web_text (web_text_area, web_text_label, text_id)
GO
