#include "contacts/records/owner_kinds.hpp"

namespace vexlan256::records {

const OwnerKind Person{
    .linkTable = u"individual_loc",
    .ownerColumn = u"individual_ref",
    .linkKey = u"ind_loc_ref",
    .insertLinkHead =
        u"INSERT INTO individual_loc (individual_ref, differentiator, type, "
        u"location_ref, valid_from, main_location, edit_link, comments) VALUES (",
    .commentsAs = u"AS",
    .notMain = u"Null",
    .hasMember = true,
    .trapsInsert = true,
    .updateFindsLocation = false,
    .updateSqlAfterRun = false,
    .amendNumbersSteps = true,
    .amendNewBlankDisplay = false,
};

const OwnerKind Contact{
    .linkTable = u"contact_loc",
    .ownerColumn = u"contact_ref",
    .linkKey = u"cont_loc_ref",
    .insertLinkHead =
        u"INSERT INTO contact_loc (contact_ref,differentiator, type, location_ref, "
        u"valid_from, main_location, edit_link, comments) VALUES (",
    .commentsAs = u"AS",
    .notMain = u"Null",
    .hasMember = false,
    .trapsInsert = false,
    .updateFindsLocation = true,
    .updateSqlAfterRun = false,
    .amendNumbersSteps = false,
    .amendNewBlankDisplay = false,
};

const OwnerKind Organisation{
    .linkTable = u"organisation_loc",
    .ownerColumn = u"organisation_ref",
    .linkKey = u"org_loc_ref",
    .insertLinkHead =
        u"INSERT INTO organisation_loc (organisation_ref,differentiator, type, "
        u"location_ref, valid_from, main_location, edit_link, comments) VALUES (",
    .commentsAs = u"As",
    .notMain = u"'N'",
    .hasMember = true,
    .trapsInsert = false,
    .updateFindsLocation = false,
    .updateSqlAfterRun = true,
    .amendNumbersSteps = false,
    .amendNewBlankDisplay = true,
};

}  // namespace vexlan256::records
