// The concrete and abstract classes of schema "Vorn::Cam::FeatureStandard" (version 10) below its
// root FeatureStandard: holes, threads, bosses, grooves, chamfers and the obsolete hole classes
// that older parts still hold. Only the two threaded bases store anything of their own: the
// reference to the separate thread object of older files.
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_BackChamferHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_BossThread.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_FeatureBoss.h"
#include "foundation/Cam_FeatureBossThread.h"
#include "foundation/Cam_FeatureHole.h"
#include "foundation/Cam_FeatureHoleThread.h"
#include "foundation/Cam_FeatureMixinThread.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_GrooveFeature.h"
#include "foundation/Cam_GrooveRadial.h"
#include "foundation/Cam_HoleBlind.h"
#include "foundation/Cam_HoleBlindThread.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"

namespace Vorn::Cam
{
namespace
{
// Both threaded bases pass this same value: their single rows agree in name, flags, type and
// target class, and differ only in the owning class and the number, 2101 against 2301.
constexpr std::uint32_t kThreadedChecksum = 0x18658503;
}

// The registration is a function-local static, so the first call builds it and later calls return
// the same object.
const Schema::SchemaRegistration& RegisterFeatureStandardFamilySchema()
{
  using namespace OM;
  // The root comes first because classes below name it as their parent. Its registration, also a
  // static, is thus completed before this one and destroyed after it. The returned reference isn't
  // needed here.
  RegisterFeatureStandardSchema();
  // The row binds the member to its stored attribute, a reference to a FeatureMixinThread. Its
  // number is the class number plus one: 2100 gives 2101.
  static const AttributeDescription kHoleThreadRows[] = {
      Schema::Row<&FeatureHoleThread::m_threadFeature>(
          FeatureHoleThread::m_threadFeatureAttId, "m_threadFeature", 2101, 0x604000,
          TypeWord(kTypeReference), kRefWordReference, FeatureMixinThread::kClassName),
  };
  // Bosses need a row of their own, since FeatureBossThread descends from FeatureBoss and shares
  // no thread member with FeatureHoleThread.
  static const AttributeDescription kBossThreadRows[] = {
      Schema::Row<&FeatureBossThread::m_threadFeature>(
          FeatureBossThread::m_threadFeatureAttId, "m_threadFeature", 2301, 0x604000,
          TypeWord(kTypeReference), kRefWordReference, FeatureMixinThread::kClassName),
  };
  constexpr const char*                   kStandard = FeatureStandard::kClassName;
  // Schema name and version are those of the root's registration, so both describe one schema.
  // Each parent from this list stands before its children, and the numbers ascend; keep both when
  // adding a class. For example, HoleBlindThread (3100) leads to FeatureHoleThread (2100),
  // FeatureHole (2000) and then the root (500), and gets its thread reference from row 2101
  // without a row of its own.
  static const Schema::SchemaRegistration registration(
      FeatureStandard::kSchemaName, FeatureStandard::kSchemaVersion,
      {Schema::Describe<FeatureMixinThread>(1000, 0x0, kStandard),
       Schema::Describe<FeatureHole>(2000, 0x0, kStandard),
       Schema::Describe<FeatureHoleThread>(2100, 0x0, kHoleThreadRows, FeatureHole::kClassName,
                                           kThreadedChecksum),
       Schema::Describe<FeatureBoss>(2200, kClassAbstract, kStandard),
       Schema::Describe<FeatureBossThread>(2300, kClassAbstract, kBossThreadRows,
                                           FeatureBoss::kClassName, kThreadedChecksum),
       Schema::Describe<HoleBlind>(3000, 0x0, FeatureHole::kClassName),
       Schema::Describe<HoleBlindThread>(3100, 0x0, FeatureHoleThread::kClassName),
       Schema::Describe<Boss>(3200, 0x0, FeatureBoss::kClassName),
       Schema::Describe<BossThread>(3300, 0x0, FeatureBossThread::kClassName),
       Schema::Describe<HoleThrough>(3400, 0x0, FeatureHole::kClassName),
       Schema::Describe<HoleThroughThread>(3500, 0x0, FeatureHoleThread::kClassName),
       Schema::Describe<GrooveFeature>(3550, 0x0, kStandard),
       Schema::Describe<Groove>(3600, 0x0, GrooveFeature::kClassName),
       Schema::Describe<CenterHole>(3700, 0x0, kStandard),
       Schema::Describe<ChamferHole>(3800, 0x0, kStandard),
       Schema::Describe<GrooveRadial>(3900, 0x0, GrooveFeature::kClassName),
       Schema::Describe<BackChamferHole>(4000, 0x0, ChamferHole::kClassName),
       Schema::Describe<BackBoreHole>(4100, 0x0, FeatureHole::kClassName)});
  // Covers only the classes listed above; the root stays in its own registration.
  return registration;
}

} // namespace Vorn::Cam
