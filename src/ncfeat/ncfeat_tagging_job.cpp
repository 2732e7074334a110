/*
 * Walks a whole part for the host program: one pass turns tagged faces into machining features,
 * the other prints the feature records to the listing window. Both C entries pass their loop as a
 * lambda to guarded, which turns an exception into an error report and -1. Listing goes record by
 * record through listRecord, which gets the text of attribute values from attributeText and a word
 * per face from faceKind.
 */
#include "ncfeat/ncfeat_tagging_job.h"

#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/Cam_StandardFeatureFactory.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Vorn
{
namespace
{
const char* faceKind(tag_t face)
{
  switch (VK_face_ask_type(face))
  {
  case 4001:
    return "plane";
  case 4002:
    return "cylinder";
  case 4003:
    return "cone";
  default:
    return "face";
  }
}

// The attribute supplies only the name and the value type; the value itself is asked from the
// record. "(none)" means there is no value object or its type has no case here, "(not set)" that
// the record did not answer for that name and type.
std::string attributeText(const NCFEAT& record, const Cam::IAttribute& attribute)
{
  const UString      name  = attribute.GetName();
  const Cam::IValue* value = attribute.GetValue();
  char               text[64];
  if (!value)
    return "(none)";
  switch (value->GetType())
  {
  case Cam::IValue::VT_INTEGER:
  {
    int v = 0;
    if (!record.ask_attribute_integer_value(name, v))
      return "(not set)";
    std::snprintf(text, sizeof text, "%d", v);
    return text;
  }
  case Cam::IValue::VT_DOUBLE:
  {
    double v = 0.0;
    if (!record.ask_attribute_double_value(name, v))
      return "(not set)";
    // %g keeps six significant digits, so 0.12345678 is listed as 0.123457.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  case Cam::IValue::VT_USTRING:
  {
    UString v;
    return record.ask_attribute_string_value(name, v) ? "\"" + v.str() + "\"" : "(not set)";
  }
  case Cam::IValue::VT_BOOL:
  {
    bool v = false;
    return record.ask_attribute_bool_value(name, v) ? (v ? "TRUE" : "FALSE") : "(not set)";
  }
  case Cam::IValue::VT_POINT3:
  case Cam::IValue::VT_VECTOR3:
    return "(vector)";
  }
  return "(none)";
}

void listRecord(const NCFEAT& record)
{
  base_ListWin_OutputLine(("Feature " + record.GetUserObjectName().str()).c_str());
  base_ListWin_OutputString("  type", record.GetType().utf8());
  base_ListWin_OutputString("  status", record.GetStatusText().c_str());
  base_ListWin_OutputString("  source", record.GetSourceType().utf8());
  Math::Point3  origin;
  Math::Vector3 direction;
  // Both calls must succeed, otherwise the whole line is left out and no unfilled coordinates are
  // printed.
  if (record.GetOrigin(origin) && record.GetDirection(direction))
  {
    // Rounding noise and negative zeros would only make equal places read apart.
    auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
    char text[160];
    std::snprintf(text, sizeof text, "  origin (%g, %g, %g) direction (%g, %g, %g)",
                  clean(origin.X()), clean(origin.Y()), clean(origin.Z()), clean(direction.X()),
                  clean(direction.Y()), clean(direction.Z()));
    base_ListWin_OutputLine(text);
  }
  std::vector<Cam::IAttribute*> attributes;
  record.GetAttributes(attributes);
  for (const Cam::IAttribute* attribute : attributes)
    if (attribute)
      base_ListWin_OutputLine(
          ("  attribute " + attribute->GetName().str() + " = " + attributeText(record, *attribute))
              .c_str());
  std::vector<tag_t> faces;
  record.GetFaces(faces);
  // A plane and a cylinder give "  faces 2: plane cylinder"; a record without faces still gets the
  // line "  faces 0:".
  std::string line = "  faces " + std::to_string(faces.size()) + ":";
  for (const tag_t face : faces)
    line += std::string(" ") + faceKind(face);
  base_ListWin_OutputLine(line.c_str());
}

} // namespace

// Runs outside guarded, so an exception from the record or the listing reaches the caller.
void ListMachiningFeatureRecord(const NCFEAT& record)
{
  listRecord(record);
}

namespace
{
// Keeps exceptions thrown by the job from crossing the C entries. Error::Exception reports itself;
// anything else is first converted, with the file and line of this handler and not of the throw.
// Since -1 marks failure, a job must return a count of zero or more.
template <class Job> int guarded(Job job)
{
  try
  {
    return job();
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
} // namespace
} // namespace Vorn

extern "C" int MF_make_tagged_features(unsigned part)
{
  using namespace Vorn;
  return guarded(
      [part]
      {
        int made = 0;
        for (const tag_t body : Kernel::AskPartBodies(part))
        {
          std::vector<tag_t> faces;
          VK_body_ask_faces_sm(body, faces);
          for (const tag_t face : faces)
          {
            UString type;
            // The order of the tests matters: type is filled by the lookup, and MakeFeature runs
            // only for a non-empty string. A face counts only when MakeFeature yields a result, so
            // three tagged faces with one refused return 2.
            if (NCFEAT_ask_user_attribute_string(face, UString(kNCFEAT_featureNameTitle), &type) &&
                !type.empty() && Cam::StandardFeatureFactory::MakeFeature(face, type, {}, nullptr))
              ++made;
          }
        }
        return made;
      });
}

extern "C" int MF_list_machining_features(unsigned part)
{
  using namespace Vorn;
  return guarded(
      [part]
      {
        int listed = 0;
        // A tag that does not resolve to an NCFEAT is skipped and not counted.
        for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
          if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
          {
            listRecord(*record);
            ++listed;
          }
        return listed;
      });
}
