#pragma once
// Groups copied from a template group: which of the template's alternate groups of operations a
// new group keeps (the first whose rule holds for it), the listing of what was made, and which of
// the template's criteria apply to a group of another feature type.
#include "sys/Types.h"

#include <functional>
#include <vector>

class PARAM;
class OPR;

namespace Vorn
{
class FBM_geom;
}
namespace Vorn::Cam
{
class IAttribute;
class IFeature;
} // namespace Vorn::Cam

// Keeps the operations of the first alternate group of the template whose rule holds for the
// group (all of them when choose is false or the template has none; none when no rule holds).
void FBM_geom_apply_alternate_group(PARAM* group, PARAM* tmpl, bool show, bool choose);
// The group keeps exactly the operations given, in that order; the others are deleted.
void FBM_geom_keep_operations(PARAM* group, int count, OPR* const* operations);
// The listing lines of one operation made for the group.
void FBM_geom_write_operation_listing(OPR* operation);
// The template's criteria that apply to the group: all for the same feature type, else those the
// customer's matching exit names an attribute every feature of the group shares for.
void FBM_geom_ask_matching_criteria(PARAM* group, PARAM* tmpl,
                                    std::vector<Vorn::Cam::IAttribute*>& out);

// The group's criteria in their order (none without data), and criteria made the group's own as
// copies its data owns.
std::vector<Vorn::Cam::IAttribute*> FBM_geom_ask_criteria_of(const PARAM* group);
void FBM_geom_copy_criteria(PARAM* group, const std::vector<Vorn::Cam::IAttribute*>& criteria);
// Inserts (through insert) each existing feature that passes the group's part geometry, access
// direction and classification checks, printing why each other one was left out; whether any was.
bool FBM_geom_insert_checked_features(Vorn::FBM_geom* group, const std::vector<tag_t>& tags,
                                      const std::function<bool(Vorn::Cam::IFeature*)>& insert);

// An operation's place in the alternate groups of its template group.
bool FBM_geom_opr_is_ago_member(const OPR* operation, int index);

// The reader of feature geometry group templates' data in template sets, registered with the
// host while the library is loaded (off: removed).
void FBM_geom_register_template_data(bool on);
