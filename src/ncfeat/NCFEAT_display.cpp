// What an NC feature record shows: the bodies of the feature in the in-process workpiece (already
// machined, machined too much, not yet machined), its cut-volume shape, and its highlighting and
// temporary display. The bodies come from the cut-volume subsystem's calculators and volume
// factory; a calculator or factory that is not there gives no bodies. Preview bodies are the
// record's to delete: they are logged for deletion with the host's update, never deleted on the
// spot.
#include "ncfeat/NCFEAT.h"

#include "cam/CamgeomDisplay.h"
#include "engine/DBC.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "volumes/Cam_BodyVolume.h"

#include <algorithm>

namespace Vorn
{
namespace
{
// Palette indices of the preview bodies, brought to the displayed part's closest colour.
constexpr int kAlreadyMachinedPalette  = 126;
constexpr int kMachinedTooMuchPalette  = 148;
constexpr int kNotYetMachinedPalette   = 95;
constexpr int kDisplayVolumePalette    = 77;
constexpr int kPreviewTranslucency     = 30;
constexpr int kTempHighlightMode       = 2;
constexpr int kTempRemoveHighlightMode = 3;

const DSS_view_spec_t kAllViews{0, -1};

// Whether a preview body is kept with the part. In-process bodies may be stored on the record
// (m_ipwFeatureObjects is saved), so they go into the record's part and are measured in its
// units. The machined-too-much and not-yet-machined previews are listed only for the session
// (their lists are not saved): put into the part they would be saved with it and come back as
// bodies no record lists, hides or removes, so they stay out of every part.
enum class PreviewLife
{
  WithThePart,
  SessionOnly
};

// A preview body of the kernel body; 0 when the host cannot make one.
tag_t makePreviewBody(const NCFEAT* record, int kernelBody, int palette, const UString& name,
                      PreviewLife life)
{
  const tag_t body = Cam::FeatureUtils::CreateZqBody(
      static_cast<tag_t>(kernelBody), COLOR_ask_closest_color_in_displayed_part(palette),
      kPreviewTranslucency, true);
  if (body == NULL_TAG)
    return NULL_TAG;
  switch (life)
  {
  case PreviewLife::WithThePart:
    Kernel::SetBodyPart(body, PART_ask_part_of_object(record->Tag()));
    break;
  case PreviewLife::SessionOnly:
    break;
  }
  if (Solid::SolidEntity* entity = Solid::ObjectOf(body))
    entity->SetUserObjectName(name);
  return body;
}

// Logs each body for deletion; answers whether there was one.
bool logBodiesToDelete(const std::vector<tag_t>& bodies)
{
  bool any = false;
  for (const tag_t body : bodies)
    if (body != NULL_TAG)
    {
      Solid::ObjectOf(body);
      UPDATE_log_entity_to_delete(body);
      any = true;
    }
  return any;
}

std::vector<int> kernelBodiesOf(Cam::VolumeCalculatorEntries::Calculator calculator)
{
  return calculator ? calculator->CreateFeatureBodies() : std::vector<int>();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// In-process-workpiece bodies

std::vector<tag_t> NCFEAT::CalculateIpwFeatureZqBodies(bool flag)
{
  std::vector<tag_t> made;
  const PART_part*   part     = Part::GetPartOfObject(Tag());
  const UString      partName = part ? part->GetUserObjectName() : UString();
  for (const int kernelBody :
       kernelBodiesOf(Cam::VolumeCalculatorEntries::CreateAlreadyMachinedCalculator(this, flag)))
  {
    const UString name =
        UString::Format("%s_already_machined_in_%s_volume_%d", GetUserObjectName().utf8(),
                        partName.utf8(), static_cast<int>(made.size()) + 1);
    if (const tag_t body = makePreviewBody(this, kernelBody, kAlreadyMachinedPalette, name,
                                           PreviewLife::WithThePart))
      made.push_back(body);
  }
  return made;
}

std::vector<tag_t> NCFEAT::GetIpwFeatureZqBodies() const
{
  return OM_ask_links(this, m_ipwFeatureObjectsAttId);
}

void NCFEAT::SetIpwFeatureZqBodies(const std::vector<tag_t>& bodies)
{
  const std::vector<tag_t> old = GetIpwFeatureZqBodies();
  if (bodies.empty() && old.empty())
    return;
  // A body listed again stays: deleting it would leave the record without the body it was just
  // given.
  std::vector<tag_t> dropped;
  for (const tag_t body : old)
    if (std::find(bodies.begin(), bodies.end(), body) == bodies.end())
      dropped.push_back(body);
  logBodiesToDelete(dropped);
  OM_remove_all_links(this, m_ipwFeatureObjectsAttId);
  for (const tag_t body : bodies)
    if (body != NULL_TAG)
    {
      Solid::ObjectOf(body);
      const bool bResult = OM_add_link(this, m_ipwFeatureObjectsAttId, body);
      DBC_ASSERT(bResult);
    }
  std::vector<Cam::IInProcessFeature*> features;
  GetInProcessFeatures(features);
  for (Cam::IInProcessFeature* feature : features)
    feature->SetGeometryStatus(Cam::FTR_GEOMETRY_NOT_GENERATED);
}

// A body that cannot be measured adds nothing (its volume answers -1).
double NCFEAT::GetIpwDeltaSize() const
{
  double total = 0.0;
  for (const tag_t body : GetIpwFeatureZqBodies())
  {
    const double volume = Cam::GetBodyVolume(body);
    if (volume > 0.0)
      total += volume;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// Machined-too-much and not-yet-machined previews

std::vector<tag_t> NCFEAT::GetMachinedTooMuchBodies()
{
  std::vector<tag_t> made;
  for (const int kernelBody :
       kernelBodiesOf(Cam::VolumeCalculatorEntries::CreateMachinedTooMuchCalculator(this)))
  {
    const int     index = GetNumberMachinedTooMuchBodies();
    const UString name =
        UString::Format("%s_machined_too_much%d", GetUserObjectName().utf8(), index + 1);
    if (const tag_t body = makePreviewBody(this, kernelBody, kMachinedTooMuchPalette, name,
                                           PreviewLife::SessionOnly))
    {
      SetNumberMachinedTooMuchBodies(index + 1);
      SetMachinedTooMuchBody(index, Solid::ObjectOf(body));
      made.push_back(body);
    }
  }
  return made;
}

std::vector<tag_t> NCFEAT::GetNotYetMachinedBodies()
{
  std::vector<tag_t> made;
  for (const int kernelBody :
       kernelBodiesOf(Cam::VolumeCalculatorEntries::CreateNotYetMachinedCalculator(this)))
  {
    const int     index = GetNumberNotYetMachinedBodies();
    const UString name =
        UString::Format("%s_not_yet_machined%d", GetUserObjectName().utf8(), index + 1);
    if (const tag_t body = makePreviewBody(this, kernelBody, kNotYetMachinedPalette, name,
                                           PreviewLife::SessionOnly))
    {
      SetNumberNotYetMachinedBodies(index + 1);
      SetNotYetMachinedBody(index, Solid::ObjectOf(body));
      made.push_back(body);
    }
  }
  return made;
}

void NCFEAT::RemoveTemporaryBodies()
{
  bool changed = logBodiesToDelete(GetSolidBodiesRange());
  SetNumberSolidBodies(0);
  changed = logBodiesToDelete(m_machinedTooMuchBodies) || changed;
  SetNumberMachinedTooMuchBodies(0);
  changed = logBodiesToDelete(m_notYetMachinedBodies) || changed;
  SetNumberNotYetMachinedBodies(0);
  const std::vector<tag_t> ipw = GetIpwFeatureZqBodies();
  Cam::FeatureUtils::BlankZqBodies(ipw, true);
  if (changed || !ipw.empty())
    UPDATE_do_update();
}

// ---------------------------------------------------------------------------------------------
// Volumes

// The record's shape is the volume factory's, whatever calculator the base would use.
std::vector<int> NCFEAT::CalculateShape(Cam::IVolumeCalculator*) const
{
  return Cam::VolumeCalculatorEntries::CreateFeatureVolume(this);
}

void NCFEAT::CalculateVolumes(std::vector<tag_t>& bodies)
{
  if (GetNumberSolidBodies() == 0)
    CalculateDisplayVolume(nullptr,
                           COLOR_ask_closest_color_in_displayed_part(kDisplayVolumePalette),
                           kPreviewTranslucency);
  GetCutVolumes(bodies);
}

// ---------------------------------------------------------------------------------------------
// Highlighting and temporary display

void NCFEAT::highlight(const Display::IHighlightContext& context)
{
  if (GetLinkCount() == 0 || GetStatus() == kNotValid)
    return;
  try
  {
    context.Start();
    static const System::EnvironmentVariable showVolumes("TELV_CAM_SHOW_NCFEAT_VOLUMES");
    if (showVolumes.IsEnabled())
      RemoveTemporaryBodies();
    // A body the user cannot see in the work view would highlight nothing visible: its feature
    // geometry is drawn in the feature colour instead.
    const tag_t body = ask_feature_body_tag();
    if (body != NULL_TAG && (!Cam::FeatureUtils::IsLoaded(body) ||
                             ES_is_hidden_in_view(body, VIEW_ask_work_view_sequence())))
    {
      if (context.IsHighlight())
        temp_highlight(CCD_ask_ftr_geometry_color(), true);
      else if (context.IsUnhighlight())
        temp_unhighlight();
      return;
    }
    const std::vector<tag_t> faces = NcfeatGeometry::EntitiesOf(this);
    if (!faces.empty())
    {
      Display::IHighlighter* highlighter = context.GetHighlighter();
      for (const tag_t face : faces)
        DSS_HILT_highlight_in_context(highlighter, face);
      const tag_t volume = GetVolume();
      if (volume != NULL_TAG && FREC_ask_suppress_flag(volume) == 0)
        DSS_HILT_highlight_in_context(highlighter, volume);
      context.ReleaseHighlighter(highlighter);
    }
    HighlightCSys(context);
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
}

void NCFEAT::temp_highlight(int colour, bool withVectors)
{
  if (IsSuppressed())
    return;
  // Highlighting again replaces what is shown: a label no longer kept could never be removed.
  if (GetTemporaryDisplayLabel() != 0)
    DSS_TEMP_delete_by_label(GetTemporaryDisplayLabel(), &kAllViews, 1);
  SetTemporaryDisplayLabel(DSS_TEMP_new_label());
  std::vector<tag_t> entities;
  GetGeometry(entities);
  for (const tag_t entity : entities)
    CAMGEOM_display_entity(nullptr, nullptr, entity, colour, kTempHighlightMode);
  DSS_TEMP_end_label();
  if (!withVectors)
    return;
  if (GetDisplayHandle() != 0)
  {
    DSS_TEMP_delete_by_label(static_cast<int>(GetDisplayHandle()), &kAllViews, 1);
    SetDisplayHandle(0);
  }
  SetDisplayHandle(static_cast<unsigned>(DSS_TEMP_new_label()));
  DoDrawDirVectors(true);
  DSS_TEMP_end_label();
}

void NCFEAT::temp_unhighlight()
{
  if (IsSuppressed())
    return;
  std::vector<tag_t> entities;
  GetGeometry(entities);
  for (const tag_t entity : entities)
    CAMGEOM_display_entity(nullptr, nullptr, entity, 0, kTempRemoveHighlightMode);
  if (GetTemporaryDisplayLabel() != 0)
  {
    DSS_TEMP_delete_by_label(GetTemporaryDisplayLabel(), &kAllViews, 1);
    SetTemporaryDisplayLabel(0);
  }
  DoDrawDirVectors(false);
  if (GetDisplayHandle() != 0)
  {
    DSS_TEMP_delete_by_label(static_cast<int>(GetDisplayHandle()), &kAllViews, 1);
    SetDisplayHandle(0);
  }
}

bool NCFEAT::is_blanked()
{
  const tag_t body = ask_feature_body_tag();
  if (body != NULL_TAG && ES_is_blanked(body))
    return true;
  const std::vector<tag_t> faces = NcfeatGeometry::EntitiesOf(this);
  return !faces.empty() &&
         std::all_of(faces.begin(), faces.end(), [](tag_t face) { return ES_is_blanked(face); });
}
} // namespace Vorn
