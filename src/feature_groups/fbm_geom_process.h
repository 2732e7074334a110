#pragma once
// The module functions the feature groups share for their processes and template copies: the
// customer exits of a group, the move under a parent by name and the adoption of a template's
// rules, and how a feature process group reaches process generation.
#include "feature_groups/FBM_geom.h"
#include "process/Cam_FeatureProcessGeneration.h"
#include "sys/UString.h"

#include <string>

class PARAM;

// The group takes its template's adoption into the rule language (the host keeps no rules of its
// own on a template to copy); false when the template is not adopted.
bool FBM_geom_adopt_template_rules(PARAM* group, PARAM* tmpl);
// The move under a parent by name (FBM_geom.h) for a name held as a parameter text.
inline bool FBM_geom_reparent_by_name(Vorn::FBM_geom* group, PARAM* parent, const Vorn::UString& name)
{
  return Vorn::FBM_geom_reparent_by_name(group, parent, name.empty() ? nullptr : name.utf8());
}

namespace Vorn
{
// The update-notification switch of the group classes (on while the library is loaded, off while
// a process or a template copy is made); the scope restores the earlier value on every way out.
inline bool FBM_geom_ask_notify_on_update()
{
  return FBM_geom_ask_update_notification();
}
inline void FBM_geom_set_notify_on_update(bool on)
{
  FBM_geom_set_update_notification(on);
}
class FBM_geom_NotifyOff
{
public:
  FBM_geom_NotifyOff() : m_saved(FBM_geom_ask_notify_on_update())
  {
    FBM_geom_set_notify_on_update(false);
  }
  ~FBM_geom_NotifyOff() { FBM_geom_set_notify_on_update(m_saved); }
  FBM_geom_NotifyOff(const FBM_geom_NotifyOff&)            = delete;
  FBM_geom_NotifyOff& operator=(const FBM_geom_NotifyOff&) = delete;

private:
  bool m_saved;
};

// How a feature process group makes its generator: process generation's own unless replaced
// (tests put a recording double in; null restores the real one).
using FeatureProcessGenerationMaker =
    Cam::IFeatureProcessGeneration* (*)(const PARAM*                                group,
                                        Cam::FeatureProcessGeneration::LineCallback outputLine,
                                        Cam::FeatureProcessGeneration::LineCallback addLine);
void FBM_geom_set_generation_maker(FeatureProcessGenerationMaker maker);
// The listing file of the session's last feature process of a group (it stays for the user to
// read); empty before the first.
const std::string& FBM_geom_ask_process_listing_file();
} // namespace Vorn
