/*
 * Gives the machining library its entry points to the modelling history: making and building
 * records, undo marks, quiet work layer changes, and the diagnostics and tracked faces held on a
 * record. Functions that change a record fetch it through FREC_ask_frec_checked, while the ones
 * that list its data answer an empty list when there is no record. The work layer stack is one
 * static vector shared by all callers, so each push needs its own pop, in reverse order.
 */
#include "modl/CamRecords.h"

#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/Member.h"
#include "om/Object.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace Vorn;

tag_t CM_create_frec(int parmsClassId)
{
  return MODL_create_feature(Part::Context::GetCoreWorkPartTag(), parmsClassId, {});
}

tag_t CM_create_frec_in_part(tag_t objectInPart, int parmsClassId)
{
  return MODL_create_feature(PART_ask_part_of_object(objectInPart), parmsClassId, {});
}

void CM_create_frec_mbf(tag_t frec, int mode, void* data)
{
  CM_create_frec_mbf(frec, mode, data, false);
}

void CM_create_frec_mbf(tag_t frec, int, void*, bool rebuild)
{
  FREC_ask_frec_checked(frec);
  std::vector<MODL_update_failure_t> failures;
  MODL_update_part(PART_ask_part_of_object(frec), &failures, rebuild);
  // The update covers the whole part, so the list may hold failures of other records; those are
  // passed over here and only a failure of this record is raised. A failure without a code still
  // raises, as kErrorBuildFailed.
  for (const MODL_update_failure_t& failure : failures)
    if (failure.frec == frec)
      ERROR_RAISE(failure.code != 0 ? failure.code : Modl::kErrorBuildFailed, "%s: %s",
                  failure.name.c_str(), failure.message.c_str());
}

int UNDO_KT_set_mark(const char* name, UNDO_mark_visibility_t visibility, UNDO_mark_t* mark)
{
  return UNDO_set_mark(visibility, name, mark);
}

int UNDO_KT_undo_to_mark(UNDO_mark_t mark)
{
  return UNDO_undo_to_mark(mark);
}

int UNDO_KT_delete_to_mark(UNDO_mark_t mark)
{
  const std::vector<OM::MarkInfo> marks = UNDO_ask_marks();
  const auto                      at =
      std::find_if(marks.begin(), marks.end(), [&](const OM::MarkInfo& m) { return m.id == mark; });
  // The mark is looked up before anything is deleted, so an unknown mark leaves the others as they
  // are.
  if (at == marks.end())
    return OM::kErrorBadMark;
  // Latest first, so each deletion joins a step to one that is still there.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it)
  {
    const int code = UNDO_delete_mark(it->id);
    // With marks 1, 2 and 3 set and 2 asked for, 3 is deleted, then 2, and 1 stays. The first
    // deletion that fails ends the loop with its code.
    if (code != 0 || it->id == mark)
      return code;
  }
  return 0;
}

namespace
{
std::vector<int>& layerStack()
{
  static std::vector<int> stack;
  return stack;
}
} // namespace

void LAYER_push_work_layer_quiet(int layer)
{
  // The current layer must be saved before the new one is set, or the pop would bring back the
  // wrong layer.
  layerStack().push_back(LAYER_ask_global_work());
  LAYER_set_global_work(layer);
}

void LAYER_pop_work_layer_quiet()
{
  if (layerStack().empty())
    return;
  LAYER_set_global_work(layerStack().back());
  layerStack().pop_back();
}

void FREC_log_diagnostic(tag_t frec, int code, int severity, int kind, const UString& text)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  OM::Value       values, texts;
  // Both lists are copied, extended and set again as whole attributes. Each diagnostic adds three
  // integers and one text, and the reader relies on that ratio, so the two lists must grow
  // together.
  for (int v : r->m_diagnosticValues)
    values.items.emplace_back(v);
  for (const UString& t : r->m_diagnosticTexts)
    texts.items.emplace_back(t);
  for (int v : {code, severity, kind})
    values.items.emplace_back(v);
  texts.items.emplace_back(text);
  OM::SetAttributeValue(r, FEATURE_RECORD::m_diagnosticValuesAttId, values);
  OM::SetAttributeValue(r, FEATURE_RECORD::m_diagnosticTextsAttId, texts);
}

std::vector<FREC_diagnostic_t> FREC_ask_diagnostics(tag_t frec)
{
  std::vector<FREC_diagnostic_t> out;
  const FEATURE_RECORD*          r = FREC_ask_frec(frec);
  if (!r)
    return out;
  // Diagnostic i owns the values 3i to 3i + 2. A text without a full triple is left out: two texts
  // with five values give one diagnostic.
  for (std::size_t i = 0;
       i < r->m_diagnosticTexts.size() && 3 * i + 2 < r->m_diagnosticValues.size(); ++i)
    out.push_back({r->m_diagnosticValues[3 * i], r->m_diagnosticValues[3 * i + 1],
                   r->m_diagnosticValues[3 * i + 2], r->m_diagnosticTexts[i]});
  return out;
}

void FREC_add_body_tracking_data(tag_t frec, const std::vector<tag_t>& frefs, tag_t body)
{
  // Entries are appended, so a second call for the same body adds another entry instead of
  // replacing the first.
  FREC_ask_frec_checked(frec)->m_bodyTracking.emplace_back(body, frefs);
}

void FREC_delete_all_body_tracking_data(tag_t frec)
{
  FREC_ask_frec_checked(frec)->m_bodyTracking.clear();
}

std::vector<FREC_body_tracking_t> FREC_ask_body_tracking_data(tag_t frec)
{
  std::vector<FREC_body_tracking_t> out;
  if (const FEATURE_RECORD* r = FREC_ask_frec(frec))
    for (const auto& [body, frefs] : r->m_bodyTracking)
      out.push_back({body, frefs});
  return out;
}

std::vector<tag_t> FREC_ask_tracked_faces(tag_t frec)
{
  std::vector<tag_t> faces;
  for (const FREC_body_tracking_t& tracked : FREC_ask_body_tracking_data(frec))
    for (tag_t fref : tracked.frefs)
      faces.push_back(FREF_ask_kt_eid_of_fref(fref));
  return faces;
}

void ASSO_sort_ref_tags(const FREF_face_label_s_t&, tag_t* tags, int count)
{
  if (!tags || count < 2)
    return;
  struct Key
  {
    tag_t                 face;
    int                   type;
    std::array<double, 3> centre;
  };
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i)
  {
    double box[6] = {};
    int    type   = VK_face_ask_type(tags[i]);
    // A tag whose type or box cannot be read gets the type for no face, so it is sorted with the
    // tags that are no faces.
    if (type == VK_face_type_none ||
        VK_face_ask_data(tags[i], nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr) != 0)
      type = VK_face_type_none;
    keys.push_back({tags[i],
                    type,
                    {0.5 * (box[0] + box[3]), 0.5 * (box[1] + box[4]), 0.5 * (box[2] + box[5])}});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b)
                   {
                     if (a.type != b.type)
                       return a.type < b.type;
                     // Two faces of one type centred at (0, 0, 0) and (0, 0, 0.02) tie on x and y,
                     // and z puts the first one ahead.
                     for (int i = 0; i < 3; ++i)
                       if (std::fabs(a.centre[i] - b.centre[i]) > 1e-7)
                         return a.centre[i] < b.centre[i];
                     return false;
                   });
  for (int i = 0; i < count; ++i)
    tags[i] = keys[static_cast<std::size_t>(i)].face;
}
