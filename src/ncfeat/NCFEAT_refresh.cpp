// What a record observes, brought up to date: the thread records of its faces (and the thread
// arcs that end on the feature), and the manufacturing information of its faces and edges. Users
// of the record are told when it observes less than before.
#include "kernel/EntityInterrogator.h"
#include "modl/FeatureRecord.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/Callback.h"
#include "part/Occurrence.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace Vorn
{
namespace
{
// Interrogator mode in which an arc answers its centre.
constexpr int kInterrogateArc = 7;
} // namespace

void NCFEAT::RefreshObservers()
{
  const std::set<OM::Object*> threads = CollectThreads();
  SetThreads(threads);
  if (!threads.empty())
  {
    std::vector<tag_t> faces;
    GetFaces(faces);
    Math::Vector3 direction;
    Math::Point3  origin;
    const bool    placed    = GetDirection(direction) && GetOrigin(origin);
    const tag_t   component = OCC_ask_part_occurrence(ask_feature_body_tag());
    for (const OM::Object* thread : threads)
    {
      std::vector<THD_arc_t> arcs;
      if (!placed || THD_ask_thread_arcs(thread->Tag(), &arcs) != 0)
        continue;
      for (const THD_arc_t& arc : arcs)
      {
        const tag_t edge = NCFEAT_ask_occurrence_of_entity(arc.edge, component);
        if (edge == NULL_TAG)
          continue;
        const auto interrogator =
            Cam::IEntityInterrogatorFactory::Create(edge, NULL_TAG, kInterrogateArc);
        double point[3] = {0.0, 0.0, 0.0};
        if (!interrogator || !interrogator->GetPosition(point))
          continue;
        // An arc at the feature's origin, where its faces end along the feature's direction,
        // belongs to the feature.
        const double along[3] = {direction.X(), direction.Y(), direction.Z()};
        double       extreme[3];
        if (!Cam::IEntityInterrogator::GetExtremePointOfEntities(faces, along, extreme))
          continue;
        const double gap =
            std::hypot(extreme[0] - origin.X(), extreme[1] - origin.Y(), extreme[2] - origin.Z());
        if (gap <= EQ_ask_number_tolerance() && !HasEntity(edge))
        {
          if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(edge))
            InsertLink(link);
          else
            InsertEntity(edge);
        }
      }
    }
  }

  const std::set<OM::Object*> before = GetPMI();
  const std::set<OM::Object*> now    = CollectPMI(false);
  SetPMI(now);
  const bool lost =
      std::any_of(before.begin(), before.end(),
                  [&now](OM::Object* object) { return now.find(object) == now.end(); });
  if (lost)
    if (const int reason = CALLBACK_ask_reason_number(CALLBACK_reason_feature_observes_less))
      CALLBACK_call_list(reason, this);
}
} // namespace Vorn
