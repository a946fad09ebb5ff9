-- Stored procedures of the report classes, in SQL Server's dialect. Each takes exactly
-- the parameters the library sends and returns exactly the columns it reads.
--
-- The library sends every text with its apostrophes doubled; each procedure that stores
-- a text undoes that (every '' back to ') before it writes, so that a text loaded and
-- saved again is stored as it was.

CREATE PROCEDURE usp_getReportPropsFromReportRef
  @ReportRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT report_name AS ReportName, report_file_name_old AS ReportFileNameOld,
         report_file_name_new AS ReportFileNameNew, report_status AS ReportStatus,
         asp_file_name_new AS ASPFileNameNew
  FROM report WHERE report_ref = @ReportRef
END
GO

CREATE PROCEDURE usp_getReportPageInstsRefFromReportRef
  @ReportRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT report_page_instance_ref AS ReportPageInstance_Ref
  FROM report_page_instance WHERE report_ref = @ReportRef
  ORDER BY report_page_instance_ref
END
GO

CREATE PROCEDURE usp_getReportDefParamPropsFromReportRef
  @ReportRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT report_parameter_definition_ref AS ReportParameterDefinition_REF, report_ref AS Report_REF,
         parameter_pass_name AS parameterpassname, parameter_name AS Parametername,
         parameter_default_value AS ParameterDefaultValue, parameter_value_type AS ParameterValueType,
         parameter_order AS ParameterOrder, parameter_prompt AS ParameterPrompt
  FROM report_parameter_definition WHERE report_ref = @ReportRef
  ORDER BY parameter_order, report_parameter_definition_ref
END
GO

CREATE PROCEDURE usp_getnextPageInstanceRefFromReportRef
  @ReportRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT isNull(max(page_report_ref), 0) AS maxPageReport_Ref
  FROM report_page_instance WHERE report_ref = @ReportRef
END
GO

CREATE PROCEDURE usp_updateReport
  @ReportRef int,
  @ReportName varchar(255),
  @ReportStatus int,
  @ContextUser varchar(255)
AS
BEGIN
  SET NOCOUNT ON
  UPDATE report SET report_name = REPLACE(@ReportName, '''''', ''''), report_status = @ReportStatus,
                    context_user = REPLACE(@ContextUser, '''''', '''')
  WHERE report_ref = @ReportRef
END
GO

CREATE PROCEDURE usp_getReportPageInstanceFromRptPgInstanceRef
  @PageInstanceRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT report_ref AS Report_REF, page_name AS PageName, page_report_ref AS PageReport_REF,
         page_report_status AS PageReportStatus
  FROM report_page_instance WHERE report_page_instance_ref = @PageInstanceRef
END
GO

CREATE PROCEDURE usp_insertNewPageInstance
  @ReportRef int,
  @PageName varchar(255),
  @PageReportRef int,
  @ContextUser varchar(255)
AS
BEGIN
  SET NOCOUNT ON
  INSERT INTO report_page_instance (report_ref, page_name, page_report_ref, page_report_status, context_user)
  VALUES (@ReportRef, REPLACE(@PageName, '''''', ''''), @PageReportRef, 1, REPLACE(@ContextUser, '''''', ''''))
  RETURN SCOPE_IDENTITY()
END
GO

CREATE PROCEDURE usp_updateReportPageInstance
  @ReportPageInstanceRef int,
  @PageName varchar(255),
  @PageReportRef int,
  @PageReportStatus int,
  @ContextUser varchar(255)
AS
BEGIN
  SET NOCOUNT ON
  UPDATE report_page_instance
  SET page_name = REPLACE(@PageName, '''''', ''''), page_report_ref = @PageReportRef,
      page_report_status = @PageReportStatus, context_user = REPLACE(@ContextUser, '''''', '''')
  WHERE report_page_instance_ref = @ReportPageInstanceRef
END
GO

CREATE PROCEDURE usp_getReportDefRefsFromReportRef
  @ReportRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT report_parameter_definition_ref AS ReportParameterDefinition_REF, parameter_name AS ParameterName,
         parameter_default_value AS ParameterDefaultValue, parameter_prompt AS ParameterPrompt,
         parameter_value_type AS ParameterValueType
  FROM report_parameter_definition WHERE report_ref = @ReportRef
  ORDER BY parameter_order, report_parameter_definition_ref
END
GO

CREATE PROCEDURE usp_getReportParameterPropsFromPageInstanceRef
  @PageInstanceRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT x.report_parameter_definition_ref AS ReportParameterDefinition_REF,
         rp.parameter_user_defined AS rpParameterUserDefined, rp.parameter_name AS rpParametername,
         rp.parameter_value AS rpparametervalue, rp.parameter_prompt AS ParameterPrompt,
         rp.parameter_value_type AS rpparameterValueType, rp.report_parameter_ref AS reportparameter_REF,
         rp.parameter_public AS parameterpublic
  FROM report_page_instance_parameter x
  JOIN report_parameter rp ON rp.report_parameter_ref = x.report_parameter_ref
  WHERE x.report_page_instance_ref = @PageInstanceRef
  ORDER BY x.report_page_instance_parameter_ref
END
GO

CREATE PROCEDURE usp_getReportDefParamPropsFromReportDefRef
  @ParameterDefinitionRef int
AS
BEGIN
  SET NOCOUNT ON
  SELECT parameter_name AS ParameterName, parameter_pass_name AS ParameterPassName,
         parameter_default_value AS ParameterDefaultValue, parameter_value_type AS ParameterValueType,
         parameter_order AS ParameterOrder, parameter_prompt AS ParameterPrompt
  FROM report_parameter_definition WHERE report_parameter_definition_ref = @ParameterDefinitionRef
END
GO

CREATE PROCEDURE usp_updateReportParameter
  @ParameterRef int,
  @ParameterName varchar(255),
  @ParameterValue varchar(255),
  @ParameterPrompt varchar(255),
  @ParameterUserDefined bit,
  @ParameterValueType int,
  @ParameterContextRef varchar(255),
  @ParameterPublic bit
AS
BEGIN
  SET NOCOUNT ON
  UPDATE report_parameter
  SET parameter_name = REPLACE(@ParameterName, '''''', ''''), parameter_value = REPLACE(@ParameterValue, '''''', ''''),
      parameter_prompt = REPLACE(@ParameterPrompt, '''''', ''''), parameter_user_defined = @ParameterUserDefined,
      parameter_value_type = @ParameterValueType, parameter_context_ref = REPLACE(@ParameterContextRef, '''''', ''''),
      parameter_public = @ParameterPublic
  WHERE report_parameter_ref = @ParameterRef
END
GO

CREATE PROCEDURE usp_insertNewReportParameter
  @ParameterName varchar(255),
  @ParameterValue varchar(255),
  @ParameterPrompt varchar(255),
  @ParameterUserDefined bit,
  @ParameterValueType int,
  @ParameterContextRef varchar(255),
  @ParameterPublic bit
AS
BEGIN
  SET NOCOUNT ON
  INSERT INTO report_parameter (parameter_name, parameter_value, parameter_prompt, parameter_user_defined,
                                parameter_value_type, parameter_context_ref, parameter_public)
  VALUES (REPLACE(@ParameterName, '''''', ''''), REPLACE(@ParameterValue, '''''', ''''), REPLACE(@ParameterPrompt, '''''', ''''),
          @ParameterUserDefined, @ParameterValueType, REPLACE(@ParameterContextRef, '''''', ''''), @ParameterPublic)
  RETURN SCOPE_IDENTITY()
END
GO

-- One link per page instance and parameter: a saved parameter replaces the page
-- instance's earlier link to the same parameter, or to the same definition. A link that
-- is already the one asked for is kept (only its user context is written), so that
-- saving what was loaded changes no row.
CREATE PROCEDURE usp_updateXrefReportParamTable
  @ReportPageInstanceRef int,
  @ReportParameterDefRef int,
  @ReportParameterRef int,
  @UserContext varchar(255)
AS
BEGIN
  SET NOCOUNT ON
  UPDATE report_page_instance_parameter SET user_context = REPLACE(@UserContext, '''''', '''')
  WHERE report_page_instance_ref = @ReportPageInstanceRef AND report_parameter_ref = @ReportParameterRef
    AND report_parameter_definition_ref = @ReportParameterDefRef
  DELETE FROM report_page_instance_parameter
  WHERE report_page_instance_ref = @ReportPageInstanceRef
    AND (report_parameter_ref = @ReportParameterRef
         OR (@ReportParameterDefRef > 0 AND report_parameter_definition_ref = @ReportParameterDefRef))
    AND report_page_instance_parameter_ref <> isNull((SELECT min(report_page_instance_parameter_ref)
      FROM report_page_instance_parameter
      WHERE report_page_instance_ref = @ReportPageInstanceRef AND report_parameter_ref = @ReportParameterRef
        AND report_parameter_definition_ref = @ReportParameterDefRef), 0)
  INSERT INTO report_page_instance_parameter (report_page_instance_ref, report_parameter_definition_ref,
                                              report_parameter_ref, user_context)
  SELECT @ReportPageInstanceRef, @ReportParameterDefRef, @ReportParameterRef, REPLACE(@UserContext, '''''', '''')
  WHERE NOT EXISTS (SELECT 1 FROM report_page_instance_parameter
    WHERE report_page_instance_ref = @ReportPageInstanceRef AND report_parameter_ref = @ReportParameterRef
      AND report_parameter_definition_ref = @ReportParameterDefRef)
END
GO
