#pragma once
// What the machining feature object model asks of the in-process workpiece subsystem: the
// operations of a setup in program order, the "Cutting Volume" modelling record of an in-process
// feature, the faces, workpiece body and blanking of such a record, and the tool-path volume of an
// operation.
//
// The in-process workpiece subsystem registers its implementations here when it is loaded; until
// it has, every call answers none (no operation, no record, no face), which the callers take as
// "nothing to do". Registering again replaces the entries; Reset empties them (library unload,
// tests).

#include "sys/Types.h"

#include <functional>
#include <vector>

class OPR;
class PARAM;
class SETUP;

namespace Vorn
{
class FEATURE_RECORD;
namespace OM
{
class Object;
}
} // namespace Vorn

namespace Vorn::Cam
{
class IFeature;

namespace IPWServices
{
struct Entries
{
  std::function<void(SETUP* setup, std::vector<OM::Object*>& operations)>   operations;
  std::function<void(OPR* operation, IFeature* feature)>                    toolPathVolume;
  std::function<FEATURE_RECORD*(const IFeature* feature, PARAM* operation)> createCutRecord;
  // Accessors of a cutting-volume record's parameters object.
  std::function<void(const OM::Object* parms, std::vector<tag_t>& faces)> faces;
  std::function<tag_t(const OM::Object* parms)>                           ipw;
  std::function<bool(const OM::Object* parms)>                            isBlanked;
  // The operation has an in-process workpiece whose 3D-grid record holds a facet body.
  std::function<bool(const OPR* operation)> gridHoldsFacetBody;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();
} // namespace IPWServices

namespace IPW
{
// The operations of the setup in program order (out cleared first). Contract check on a null
// setup, which gives none.
void GetOperations(SETUP* setup, std::vector<OM::Object*>& operations);
// Updates the operation's tool-path-volume record, or creates it in the feature's group.
// Contract check "pOperation" on a null operation, which does nothing.
void CreateOrUpdateToolPathVolume(OPR* operation, IFeature* feature);
// Whether the operation's 3D-grid in-process workpiece holds a facet body; false while no workpiece
// subsystem answers.
bool OperationGridHoldsFacetBody(const OPR* operation);
} // namespace IPW

// What the cut-volume record classes of the workpiece subsystem answer, reached through the
// registry (the classes themselves live in that subsystem).
namespace CutVolumeRecords
{
// The "Cutting Volume" modelling record of the feature for the operation, with its body and
// faces; null when it cannot be made.
FEATURE_RECORD* Create(const IFeature* feature, PARAM* operation);
// The accessors of a cut-volume record's parameters object.
void  GetFaces(const OM::Object* parms, std::vector<tag_t>& faces); // appended
tag_t GetIPW(const OM::Object* parms);                              // NULL_TAG for none
bool  GetIsBlanked(const OM::Object* parms);
} // namespace CutVolumeRecords
} // namespace Vorn::Cam
