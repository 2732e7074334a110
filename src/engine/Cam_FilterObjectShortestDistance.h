#pragma once
// Vorn::Cam::FilterObjectShortestDistance: from a list of objects, keeps the operations whose tool
// path lies nearest to the tool path of the first reference operation, to pick the operation that
// should follow the reference with the shortest move.
//
// The reference position is where the reference's expanded tool path ends; the position of each
// operation of the list is where its expanded path starts. Both must have an available path. The
// reference position is taken out of the reference's component occurrence and into that of the
// first object of the list (the context), found from their part geometry, so operations in two
// components of an assembly compare in the context's component; without both occurrences the
// result is empty. Objects without a measurable path count as infinitely far: when none can be
// measured all of them are returned. Ties keep their input order. Without references, or for an
// empty list, the result is empty.
//
// The one-object form passes everything: the filter decides on a list as a whole, and tells the
// diagnostics callback of each object of the list it leaves out ("did not pass"). Made by
// FilterFactory::MakeFilter with kind 7, named "ObjectShortestDistanceFilter".

#include "fbm/Filter.h"
#include "fbm/IFilterReference.h"

#include <vector>

namespace Vorn::Cam
{
class FilterObjectShortestDistance : public Mfg::Core::Filter, public Mfg::Core::IFilterReference
{
public:
  FilterObjectShortestDistance();
  ~FilterObjectShortestDistance() override;

  void SetReferences(const std::vector<OM::Object*>& references) override;

protected:
  bool                     DoEvaluation(OM::Object* object) override;
  std::vector<OM::Object*> DoEvaluation(const std::vector<OM::Object*>& objects) override;

private:
  std::vector<OM::Object*> findNearest(const std::vector<OM::Object*>& objects) const;

  std::vector<OM::Object*> m_references;
};
} // namespace Vorn::Cam
