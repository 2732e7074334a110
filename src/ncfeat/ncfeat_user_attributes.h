#pragma once
// User-attribute lookup of the NC feature records: the titled integer, real and string values that
// the host keeps on an entity (a face, a body, a part occurrence, a feature record), found by a
// title compared without regard to letter case. The records answer their source-attribute
// questions through these.
//
// Only the host's integer, real and string attributes count. The string attribute
// "CAM_FEATURE_NAME" carries a feature's name and is never listed as one of its attributes.
// Nothing here reports an error: a null or dead entity, a missing title or another type answers
// false or adds nothing.

#include "part/AttributeValue.h"
#include "part/UserAttribute.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <memory>
#include <vector>

namespace Vorn
{
// Title of the string attribute that names a feature.
inline constexpr const char* kNCFEAT_featureNameTitle = "CAM_FEATURE_NAME";

// The first integer, real or string attribute of the entity whose title equals name ignoring
// case, in the host's iteration order: its title and a copy of the attribute; false when none.
bool NCFEAT_find_user_attribute(tag_t entity, const UString& name, UString* title,
                                std::unique_ptr<Attr::Attr>* attribute);
// The attribute's value type (integer, double or string); false when not found.
bool NCFEAT_ask_user_attribute_type(tag_t entity, const UString& name,
                                    Cam::IValue::ValueType* type);
// The value when the attribute is found with that type; false and the value untouched otherwise.
bool NCFEAT_ask_user_attribute_int(tag_t entity, const UString& name, int* value);
bool NCFEAT_ask_user_attribute_double(tag_t entity, const UString& name, double* value);
bool NCFEAT_ask_user_attribute_string(tag_t entity, const UString& name, UString* value);
// True when the entity is a part occurrence that has the attribute with the wanted type set on
// itself (not inherited from its prototype).
bool NCFEAT_is_own_occurrence_user_attribute(tag_t entity, const UString& name,
                                             Cam::IValue::ValueType wanted);
// Appends the titles of the entity's integer, real and string attributes in iteration order,
// without the feature name.
void NCFEAT_ask_user_attribute_names(tag_t entity, std::vector<UString>& names);
// For a part occurrence: appends the titles of the attributes set on the occurrence itself, in
// iteration order, without the feature name; nothing for any other entity.
void NCFEAT_ask_occurrence_user_attribute_names(tag_t entity, std::vector<UString>& names);
} // namespace Vorn
