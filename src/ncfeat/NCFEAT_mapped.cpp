/*
 * Keeps a mapped feature record in step with its geometry by searching again and copying the best
 * find into itself. Creation stores the search method first, because setting the coordinate system
 * and updating both read it back. During an update the finds are temporary records: one is chosen
 * by direction, compared, copied if it differs, and then the whole set is logged for deletion. The
 * attribute queries put a filter in front of the base class's lookup.
 */
#include "ncfeat/NCFEAT_mapped.h"

#include "engine/DBC.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "ncfeat/ncfeat_post_create.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "sys/L10N.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <exception>

namespace Vorn
{
int             NCFEAT_mapped::ThisClassId = 0;
OM::AttributeId NCFEAT_mapped::m_sourceNameAttId;
OM::AttributeId NCFEAT_mapped::m_isThroughAttId;

namespace
{
enum : int
{
  kIdentification   = 0,
  kKnowledgeEngine  = 1,
  kOlderRecogniser  = 2,
  kOlderRecogniser2 = 3,
  kNotSearched      = 4,
};

// The vector starts as +Z, so it is defined even when GetDirection() writes nothing.
Math::Vector3 directionOf(const NCFEAT& record)
{
  Math::Vector3 direction(0.0, 0.0, 1.0);
  record.GetDirection(direction);
  return direction;
}
} // namespace

void NCFEAT_mapped::SetSourceName(const UString& name)
{
  OM__log(this);
  m_sourceName = name;
}

UString NCFEAT_mapped::GetSourceType() const
{
  return GetSourceName();
}

void NCFEAT_mapped::init_object(tag_t owner, const UString& type,
                                const std::vector<tag_t>& entities,
                                const std::vector<tag_t>& udaFeatures, tag_t body,
                                SearchMethod method, const UString& sourceName)
{
  // The base call stores the search method, which SetCsystem() reads through the base class, so it
  // has to come first.
  NCFEAT_mfgftr::init_object(owner, type, entities, body, method);
  SetSourceName(sourceName);
  SetCsystem(NULL_TAG);
  SetUdaFeatures(udaFeatures);
}

void NCFEAT_mapped::ZQ8ConvertAttributes()
{
  NCFEAT_mfgftr::ZQ8ConvertAttributes();
  if (OM_is_opt_att_present(this, m_isThroughAttId))
    OM_remove_opt_att(this, m_isThroughAttId);
}

void NCFEAT_mapped::SetCsystem(unsigned csys)
{
  // A real system goes straight to NCFEAT, past the recogniser check that the direct base class
  // makes for some search methods.
  if (csys != 0)
    NCFEAT::SetCsystem(csys);
  else
    NCFEAT_mfgftr::SetCsystem(0);
}

bool NCFEAT_mapped::HidesSourceAttribute(const UString& name) const
{
  // The lookup uses the upper-case, transformed form of the name, so callers may pass the name as
  // the geometry spells it.
  const Cam::IAttribute* own = GetAttributeByName(Cam::TransformAttributeName(name.to_upper()));
  return own && !dynamic_cast<const Cam::AttributeOverrideUserDefined*>(own);
}

bool NCFEAT_mapped::ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type)
{
  return !HidesSourceAttribute(name) && NCFEAT_mfgftr::ask_uda_attribute_type(name, type);
}

bool NCFEAT_mapped::ask_src_attribute_integer_value(const UString& name, int& value)
{
  return !HidesSourceAttribute(name) && NCFEAT_mfgftr::ask_src_attribute_integer_value(name, value);
}

bool NCFEAT_mapped::ask_src_attribute_double_value(const UString& name, double& value)
{
  return !HidesSourceAttribute(name) && NCFEAT_mfgftr::ask_src_attribute_double_value(name, value);
}

bool NCFEAT_mapped::ask_src_attribute_string_value(const UString& name, UString& value)
{
  // Clearing first means a hidden name returns false with an empty string; the integer and double
  // queries leave the caller's value alone in that case.
  value = UString();
  return !HidesSourceAttribute(name) && NCFEAT_mfgftr::ask_src_attribute_string_value(name, value);
}

void NCFEAT_mapped::ask_src_attribute_names(std::vector<UString>& names)
{
  // The base class fills a separate list, so the filter does not touch names the caller already
  // had.
  std::vector<UString> all;
  NCFEAT_mfgftr::ask_src_attribute_names(all);
  for (const UString& name : all)
    if (!HidesSourceAttribute(name))
      names.push_back(name);
}

OM::UpdateResult NCFEAT_mapped::update()
{
  if (BlockUpdate())
    return OM::UpdateResult::Updated;
  // A record that is not valid is not searched for again; it keeps that status and is just
  // refreshed.
  if (GetStatus() == kNotValid)
  {
    Refresh();
    return OM::UpdateResult::Unchanged;
  }
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
  {
    SetStatus(kChangedOutOfDate);
    return OM::UpdateResult::Updated;
  }

  // The exception is held so that the recogniser's Reset() still runs before it reaches the
  // caller.
  std::exception_ptr kept;
  std::vector<tag_t> found;
  try
  {
    std::vector<tag_t> faces;
    GetFaces(faces);
    const UString        type = GetName();
    std::vector<UString> mapping;
    recognizer->GetMappingFeatureTypes(mapping);
    if (faces.empty())
      SetStatus(kNotValid);
    else if (std::find(mapping.begin(), mapping.end(), type) == mapping.end())
      SetStatus(kChangedAndUpdated);
    else
    {
      recognizer->SetIgnoreExistingFeatures(true);
      recognizer->SetIgnoreWarnings(true);
      // Read before Copy() can change the record, since it serves both as the favourite direction
      // and as the yardstick for the finds.
      const Math::Vector3 own = directionOf(*this);
      recognizer->SetFavoriteFeatureDirection(own);
      int        colourValue = -1;
      // A COLOR of -1 counts as no colour, just like a missing attribute.
      const bool colour =
          ask_attribute_integer_value(UString("COLOR"), colourValue) && colourValue != -1;
      std::vector<tag_t> uda;
      GetUdaFeatures(uda);
      const int    n      = static_cast<int>(faces.size());
      const tag_t* search = faces.data();
      SearchMethod method = AskSearchMethod();
      switch (method)
      {
      case kIdentification:
        recognizer->IdentifyZqFeatures(n, search, {type}, {}, true, colour, true, found);
        // The second pass differs from the first in its last flag and runs when the first found
        // nothing.
        if (found.empty())
          recognizer->IdentifyZqFeatures(n, search, {type}, {}, true, colour, false, found);
        break;
      case kKnowledgeEngine:
        recognizer->RecognizeFeatures(n, search, {type}, {}, true, colour, !uda.empty(), UString(),
                                      found);
        break;
      case kOlderRecogniser:
      case kOlderRecogniser2:
        recognizer->RecognizeZqFeatures(n, search, {type}, {}, true, colour, found);
        break;
      case kNotSearched:
        break;
      default:
        DBC_ASSERT(false, "Unknown search method during update of mapped feature, please add.");
        // Treated as not searched, so the empty result below gives changed and updated instead of
        // not valid, which would end later searches.
        method = kNotSearched;
        break;
      }
      if (found.empty())
        SetStatus(method == kNotSearched ? kChangedAndUpdated : kNotValid);
      else
      {
        MFM_apply_post_create(found);
        const NCFEAT* chosen = nullptr;
        double        best   = 0.0;
        for (const tag_t tag : found)
        {
          const auto* candidate = OM::TagToTypedPointer<NCFEAT>(tag);
          if (!candidate)
            continue;
          const double along = Math::Dot(directionOf(*candidate), own);
          // The test for no choice yet is needed because best starts at 0. With own (0,0,1) and a
          // single find pointing to (0,0,-1), the product is -1 and would otherwise lose. Finds
          // giving 0, 1 and 1 leave the second one chosen.
          if (!chosen || along > best)
          {
            chosen = candidate;
            best   = along;
          }
        }
        if (chosen && IsEqual(static_cast<const Cam::IFeature*>(chosen)))
        {
          // An equal find means nothing really changed, so an out-of-date mark gives way to the
          // status before it; other statuses stay.
          if (GetStatus() == kChangedOutOfDate)
            SetStatus(GetPrevStatus());
        }
        else if (chosen)
        {
          Copy(static_cast<const Cam::TypedObject*>(chosen));
          SetStatus(kChangedAndUpdated);
        }
        // Has to follow Copy(), because chosen points to one of these records. Clearing the list
        // then keeps the handler below from discarding them twice.
        Discard(found);
        found.clear();
        mtStatusAreaImmediate(nat110("Feature successfully updated"));
      }
    }
  }
  catch (...)
  {
    // Records made before the failure would otherwise stay in the part as duplicates.
    Discard(found);
    kept = std::current_exception();
  }
  recognizer->Reset();
  if (kept)
    std::rethrow_exception(kept);
  Refresh();
  return OM::UpdateResult::Updated;
}

NCFEAT_mapped* NCFEAT_mappedFactory::object(tag_t owner, const UString& type,
                                            const std::vector<tag_t>& entities,
                                            const std::vector<tag_t>& udaFeatures, tag_t body,
                                            NCFEAT::SearchMethod method, const UString& sourceName)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_mapped>();
  record->init_object(owner, type, entities, udaFeatures, body, method, sourceName);
  return record;
}
} // namespace Vorn
