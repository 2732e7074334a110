// Conversion of recognised records of older files (record versions 7 and 8): the faces, the
// coordinate system and the attribute values of the legacy manufacturing-feature object move into
// the record, the values the user had overridden become overrides, and the legacy object goes.
#include "ncfeat/NCFEAT_mfgftr.h"

#include "engine/DBC.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_legacy_feature.h"
#include "ncfeat/NCFEAT_logical_attr.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/NCFEAT_string_attr.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Log.h"
#include "sys/Mach.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>

namespace Vorn
{
namespace
{
// The order is fixed because convertCoordinateSystem reads the values by index: 0 to 2 are the
// direction that is negated into Z, 3 to 5 the direction that becomes X, 6 to 8 the origin.
const char* kCoordinateNames[9] = {"X_ORIENTATION_D", "Y_ORIENTATION_D", "Z_ORIENTATION_D",
                                   "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L",
                                   "X_POSITION",      "Y_POSITION",      "Z_POSITION"};

// Gives the word for a value type in the mismatch note that ZQ8ConvertAttributes logs; whatever is
// not an integer, double or string is reported as boolean.
const char* typeWord(Cam::IValue::ValueType type)
{
  switch (type)
  {
  case Cam::IValue::VT_INTEGER:
    return "integer";
  case Cam::IValue::VT_DOUBLE:
    return "double";
  case Cam::IValue::VT_USTRING:
    return "string";
  default:
    return "boolean";
  }
}

// Writes the attribute's own value, not its override level. False means that the value is missing
// or of another kind; the caller then tries to read a text as a flag or an enumeration, or logs a
// mismatch.
template <class Interface, class Value> bool setOwn(Cam::IAttribute* attribute, const Value& value)
{
  auto* typed = dynamic_cast<Interface*>(attribute->GetValue());
  if (!typed)
    return false;
  typed->SetValue(value);
  return true;
}

// The override level of the attribute takes the value the user had overridden in the older file.
void takeOverride(const NCFEAT_overridden_attr* legacy, Cam::IAttribute* attribute)
{
  auto*        overridable = dynamic_cast<Cam::IAttributeOverride*>(attribute);
  Cam::IValue* value       = overridable ? overridable->GetOverrideValue() : nullptr;
  if (!value)
    return;
  // The class of the legacy override decides which value is read, and it is written only when the
  // new override value is of the same kind. A differing kind leaves the override level untouched,
  // without a note.
  if (const auto* i = dynamic_cast<const NCFEAT_integer_attr*>(legacy))
  {
    if (auto* v = dynamic_cast<Cam::IValueInteger*>(value))
      v->SetValue(i->ask_value());
  }
  else if (const auto* d = dynamic_cast<const NCFEAT_double_attr*>(legacy))
  {
    if (auto* v = dynamic_cast<Cam::IValueDouble*>(value))
      v->SetValue(d->ask_value());
  }
  else if (const auto* l = dynamic_cast<const NCFEAT_logical_attr*>(legacy))
  {
    if (auto* v = dynamic_cast<Cam::IValueBool*>(value))
      v->SetValue(l->ask_value());
  }
  else if (const auto* s = dynamic_cast<const NCFEAT_string_attr*>(legacy))
  {
    if (auto* v = dynamic_cast<Cam::IValueUString*>(value))
      v->SetValue(UString(s->ask_value()));
  }
}

// A component of 1e19 or more in size counts as not usable. NaN fails as well, since each
// comparison with NaN is false.
bool finiteDirection(const double v[3])
{
  return std::fabs(v[0]) < 1e19 && std::fabs(v[1]) < 1e19 && std::fabs(v[2]) < 1e19;
}

bool ordinaryPoint(const double v[3])
{
  for (int i = 0; i < 3; ++i)
    if (MACH_classify_double(&v[i]) != MACH_REAL_NUMBER)
      return false;
  return true;
}
} // namespace

// The gate for the whole conversion: the pointer is asked for only once the tag is known to be
// loaded, and an object of another class gives null through the cast. Both ZQ8 methods return at
// once on null and leave the record as it is.
ILegacyManufacturingFeature* NCFEAT_mfgftr::legacyFeature() const
{
  const tag_t feature = ask_feature_tag();
  if (feature == NULL_TAG || TAG_ask_tag_loaded(feature) != 1)
    return nullptr;
  return dynamic_cast<ILegacyManufacturingFeature*>(TAG_ask_pointer_of_tag(feature));
}

// Has to run before ZQ8ConvertAttributes, which reads the links made here (the first face for the
// coordinate system, every link for attribute names) and ends by giving up the legacy object.
void NCFEAT_mfgftr::ZQ8ConvertEntities()
{
  const ILegacyManufacturingFeature* legacy = legacyFeature();
  if (!legacy)
    return;
  const tag_t body      = ask_feature_body_tag();
  const tag_t component = body != NULL_TAG ? OCC_ask_part_occurrence(body) : NULL_TAG;
  for (const tag_t face : legacy->ask_list_of_faces())
  {
    // When the record's body lies in a component, the legacy face is replaced by its occurrence
    // there, so that the links belong to the same occurrence as the body. A face without an
    // occurrence gives no link, and one that is already linked is not linked twice.
    const tag_t entity =
        component != NULL_TAG ? NCFEAT_ask_occurrence_of_entity(face, component) : face;
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(entity); link && !HasLink(link))
      InsertLink(link);
  }
  // The faces of a symbolic thread on the record's faces, as every record converts them.
  NCFEAT::ZQ8ConvertEntities();
}

// Works out origin, X and Y from one of two sources, the nine legacy values or the first linked
// face, and then writes them into the transform the record already has or into a new one. Each
// early return leaves the record's system as it was.
void NCFEAT_mfgftr::convertCoordinateSystem(const ILegacyManufacturingFeature& legacy)
{
  double values[9];
  int    read = 0;
  // Reading stops at the first missing value, so read is 9 only when all nine are there. With
  // fewer, the rest of the array is not set and must not be used.
  while (read < 9 &&
         legacy.ask_attribute_double_value(UString(kCoordinateNames[read]), values[read]))
    ++read;
  const tag_t   part = PART_ask_part_of_object(Tag());
  Math::Point3  origin(0.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  if (read == 9)
  {
    double      d[3] = {values[0], values[1], values[2]};
    double      l[3] = {values[3], values[4], values[5]};
    double      p[3] = {values[6], values[7], values[8]};
    const tag_t body = ask_feature_body_tag();
    // The legacy values are carried through the body's occurrence, as the faces were. Directions
    // and the point need different calls because a position also takes up the translation.
    if (body != NULL_TAG && OCC_is_occurrence(body))
    {
      double out[3];
      OCC_transform_direction(body, d, out);
      std::copy(out, out + 3, d);
      OCC_transform_direction(body, l, out);
      std::copy(out, out + 3, l);
      OCC_transform_point(body, p, out);
      std::copy(out, out + 3, p);
    }
    // Unusable values never replace an existing system. A record without one goes on with the
    // defaults set above: origin at zero, X (1,0,0) and Y (0,1,0).
    if (!finiteDirection(d) || !finiteDirection(l) || !ordinaryPoint(p))
    {
      if (GetCsystem() != 0)
        return; // what the record already has stays
    }
    else
    {
      // Y is Z cross l, which keeps the system right-handed. With d (0,0,-1) and l (1,0,0), z is
      // (0,0,1) and Y becomes (0,1,0). If l is not square to z, X still follows l, and X cross Y
      // is only the part of z that is square to l.
      const Math::Vector3 z     = -Math::Vector3(d);
      Math::Vector3       cross = Math::Cross(z, Math::Vector3(l));
      origin                    = Math::Point3(p);
      // When l is zero or parallel to z there is no plane to build on, and the divisions below
      // would be by zero or nearly so. The default X and Y then stay, but the origin read from the
      // record is still used.
      if (cross.Length() > 1e-10)
      {
        x = Math::Vector3(l);
        x = x / x.Length();
        y = cross / cross.Length();
      }
    }
  }
  else
  {
    // The face stands in only for the types FACE and POCKET, in any letter case, only when the
    // record has no system yet, and only when there is a first link to read.
    const UString type = GetType().to_upper();
    if ((type != UString("FACE") && type != UString("POCKET")) || GetCsystem() != 0 ||
        GetEntityCount() == 0)
      return;
    int    kind = 0, sense = 1;
    double point[3], normal[3];
    if (VK_face_ask_data(GetEntity(0), &kind, point, normal, nullptr, nullptr, nullptr, &sense) !=
        0)
      return;
    // A negative sense turns the surface normal round before use: (0,0,1) with sense -1 becomes
    // (0,0,-1), and Z, taken against it below, is then (0,0,1).
    if (sense < 0)
      for (double& n : normal)
        n = -n;
    // The face's point comes in kernel units and the origin is wanted in part units, hence the
    // inverse scale: with a part-to-kernel scale of 0.001, a kernel coordinate of 0.05 becomes 50.
    const double f = 1.0 / PART_ask_part_to_kernel_scale(part);
    origin         = Math::Point3(point[0] * f, point[1] * f, point[2] * f);
    double across[3];
    if (VEC3_ask_perpendicular(normal, across) != 0)
      return;
    // Z runs against the face normal here too, and Y as Z cross X completes a right-handed system
    // around the perpendicular found above.
    const Math::Vector3 z = -Math::Vector3(normal);
    x                     = Math::Vector3(across);
    y                     = Math::Cross(z, x);
  }
  // The base class's getter is named outright because this class's own override can build a system
  // from attributes, while only one that already exists is wanted here. Its transform is changed
  // in place, so the record keeps the same system object.
  if (CSYSTEM* existing = Cam::FeatureUserDefined::GetCoordinateSystem())
    if (auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(existing->GetParms());
        parms && parms->GetXform() != NULL_TAG)
    {
      XFORM_set_point(parms->GetXform(), origin);
      XFORM_set_xy_directions(parms->GetXform(), x, y);
      existing->SetParms(parms);
      return;
    }
  const tag_t xform = XFORM_create_doubles(part, 0, origin, x, y, 1.0);
  SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(part, 2, xform)));
}

// Moves the values over in a fixed order: coordinate system, then each attribute's own value, then
// the user's override of it, and the legacy object goes last because every earlier step still
// reads from it.
void NCFEAT_mfgftr::ZQ8ConvertAttributes()
{
  ILegacyManufacturingFeature* legacy = legacyFeature();
  if (!legacy)
    return;
  convertCoordinateSystem(*legacy);

  // The names of the legacy object and of all linked geometry are put together. Sorting comes
  // before unique, which removes only neighbouring duplicates; without it a name held by both
  // would be converted twice.
  std::vector<UString> names = legacy->ask_attribute_names();
  for (int i = 0; i < GetEntityCount(); ++i)
    if (const tag_t link = GetEntity(i))
      NCFEAT_ask_user_attribute_names(link, names);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  const std::vector<NCFEAT_overridden_attr*> overridden = GetOverriddenAttrsRange();
  // Finds the legacy override for a name without regard to letter case; the first match answers,
  // and null means that the user had overridden nothing.
  const auto overrideOf = [&overridden](const UString& name) -> const NCFEAT_overridden_attr*
  {
    for (const NCFEAT_overridden_attr* entry : overridden)
      if (entry && UString(entry->ask_attr_name()).collate_i(name) == 0)
        return entry;
    return nullptr;
  };
  const std::string featureType = GetType().utf8();

  for (const UString& name : names)
  {
    int                    legacyType = -1;
    Cam::IValue::ValueType type       = Cam::IValue::VT_INTEGER;
    // The legacy object's type goes before that of the geometry. Its number is cast straight to
    // ValueType, so 0 to 3 must keep matching that enumeration. A name neither side can type is
    // passed over.
    if (legacy->ask_attribute_type(name, legacyType))
    {
      if (legacyType < 0 || legacyType > 3)
      {
        DBC_ASSERT(false);
        continue;
      }
      type = static_cast<Cam::IValue::ValueType>(legacyType);
    }
    else if (!ask_uda_attribute_type(name, type))
      continue;

    int     integer = 0;
    double  number  = 0.0;
    UString text;
    bool    logical = false;
    bool    has     = false;
    // The source attribute on the geometry wins, and the legacy value is asked only when there is
    // none. Flags come from the legacy object alone.
    switch (type)
    {
    case Cam::IValue::VT_INTEGER:
      has = ask_src_attribute_integer_value(name, integer) ||
            legacy->ask_attribute_integer_value(name, integer);
      break;
    case Cam::IValue::VT_DOUBLE:
      has = ask_src_attribute_double_value(name, number) ||
            legacy->ask_attribute_double_value(name, number);
      break;
    case Cam::IValue::VT_USTRING:
      has = ask_src_attribute_string_value(name, text) ||
            legacy->ask_attribute_string_value(name, text);
      break;
    default:
      has = legacy->ask_attribute_bool_value(name, logical);
      break;
    }
    if (!has)
      continue;

    // An attribute the record already has is filled in place. Otherwise one is created under the
    // transformed name and then given the plain name.
    Cam::IAttribute* attribute = GetAttributeByName(name);
    if (!attribute)
    {
      Cam::AttributeOverride* made = Cam::AttributeOverrideFactory::CreateAttribute(
          this, Cam::TransformAttributeName(name), type);
      DBC_ASSERT(made != nullptr);
      if (!made)
        continue;
      made->SetName(name);
      InsertAttribute(made);
      attribute = made;
    }
    const std::string listed = name.utf8();
    bool              set    = false;
    switch (type)
    {
    case Cam::IValue::VT_INTEGER:
      set = setOwn<Cam::IValueInteger>(attribute, integer);
      break;
    case Cam::IValue::VT_DOUBLE:
      // This continue goes on to the next name, so a NaN leaves the attribute's value as it is,
      // logs no mismatch and takes over no override. An empty text below is treated the same way.
      if (MACH_classify_double(&number) == MACH_REAL_NAN)
        continue;
      set = setOwn<Cam::IValueDouble>(attribute, number);
      break;
    case Cam::IValue::VT_USTRING:
      if (text.empty())
        continue;
      set = setOwn<Cam::IValueUString>(attribute, text);
      if (!set)
        if (auto* boolean = dynamic_cast<Cam::IValueBool*>(attribute->GetValue()))
        {
          // A flag an older release stored as its text.
          const UString upper = text.to_upper();
          // Letter case does not matter. Any other text leaves the flag alone, and in both cases
          // the continue below keeps the mismatch note from being logged.
          if (upper == UString("TRUE") || upper == UString("FALSE"))
          {
            const bool value = upper == UString("TRUE");
            boolean->SetValue(value);
            if (overrideOf(name))
              if (auto* overridable = dynamic_cast<Cam::IAttributeOverride*>(attribute))
                if (auto* o = dynamic_cast<Cam::IValueBool*>(overridable->GetOverrideValue()))
                  o->SetValue(!value);
          }
          continue;
        }
      // Only a recogniser can say that an integer attribute is an enumeration. Without one, or for
      // a plain integer, set stays false and the text is logged as a mismatch.
      if (!set && dynamic_cast<Cam::IValueInteger*>(attribute->GetValue()))
        if (const Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
          if (recognizer->IsEnumAttribute(this, name))
          {
            // An enumeration an older release stored as its literal becomes its number, held as
            // the user's own choice.
            RemoveAttributeByName(name);
            Cam::AttributeOverride* made = Cam::AttributeOverrideFactory::CreateAttribute(
                this, Cam::TransformAttributeName(name), Cam::IValue::VT_INTEGER);
            DBC_ASSERT(made != nullptr);
            if (!made)
              continue;
            made->SetName(name);
            InsertAttribute(made);
            int value = 0;
            // A literal the recogniser does not know leaves the new integer attribute with the
            // value it was created with.
            if (recognizer->GetEnumValue(this, name, text, value))
              setOwn<Cam::IValueInteger>(made, value);
            continue;
          }
      break;
    default:
      set = setOwn<Cam::IValueBool>(attribute, logical);
      break;
    }
    // A mismatch costs only this one attribute: it keeps its value, its override is not taken
    // over, and the conversion goes on with the next name.
    if (!set)
    {
      ERROR_note("Customization mismatch: attribute %s of feature type %s is not of type %s",
                 listed.c_str(), featureType.c_str(), typeWord(type));
      continue;
    }
    if (const NCFEAT_overridden_attr* entry = overrideOf(name))
      takeOverride(entry, attribute);
  }

  // The legacy object has given everything it held.
  if (auto* object = TAG_ask_pointer_of_tag(ask_feature_tag()))
    UPDATE_log_object_to_delete(object);
  // Done after the tag was used to find the object for deletion, so that the record does not go on
  // pointing at an object that is about to go.
  OM_vset_array_length(this, feature_frec_tagAttId, 0);
}
} // namespace Vorn
