// The volume factory and its simple creators on real kernel bodies: which creator a feature type
// gets, the kept creator and the bodies it builds, what the creators hear through the update log,
// the factory's life in the host's transient collection (deletion, undo) and the unite of pieces.
#include "volumes/Cam_VolumeFactory.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/QBPlus.h"
#include "om/TransientObjects.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "sys/Error.h"
#include "volumes/Cam_FeatureVolumes.h"
#include "volumes/Cam_SteppedFeatureVolume.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using Cam::Feature;
using Cam::VolumeFactory;

namespace
{
constexpr double kPi = std::numbers::pi;

// The kernel measures in cubic metres whatever the part's units, so callers rescale the result.
// The sign is kept: a body turned inside out gives a negative amount, which the unite tests rely
// on.
double kernelVolume(int body)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  const QB_TOPOL_t             topol = static_cast<QB_TOPOL_t>(body);
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  return props.amount;
}

// Tag 0 is ruled out before the kernel is asked. A failed call counts as not alive, because the
// answer is read only when the call returned 0.
bool alive(int body)
{
  logical is = 0;
  return body != 0 && QB_ENTITY_is(static_cast<QB_ENTITY_t>(body), &is) == 0 && is;
}

QB_BOX_t boxOf(int body)
{
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(static_cast<QB_TOPOL_t>(body), &box), 0);
  return box;
}

// The expected values are in part units, smallest x, y, z first and then largest x, y, z. The
// scale turns them into kernel metres, and the tolerance is scaled too, so the check is equally
// strict in millimetre and inch parts.
void expectBox(int body, std::initializer_list<double> expected, double scale)
{
  const QB_BOX_t box = boxOf(body);
  int            i   = 0;
  for (double value : expected)
  {
    EXPECT_NEAR(box.coord[i], value * scale, 1e-6 * scale) << "box coordinate " << i;
    ++i;
  }
}

// Counts the bodies of the whole kernel session, not of one part, so tests compare a count taken
// before a step with one taken after it. The kernel allocates the array and the caller must free
// it.
int sessionBodies()
{
  int          n        = 0;
  QB_ENTITY_t* entities = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &n, &entities);
  QB_MEMORY_free(entities);
  return n;
}

// A cube with its sides along the axes, shifted along X only; both arguments are in metres. Two
// cubes of size 0.01 placed at 0 and 0.005 share half their volume.
QB_BODY_t block(double x, double size)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = x;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block(size, size, size, &basis, &body), 0);
  return body;
}

class VolumeFactoryTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    FeatureTestBase::SetUp();
    Cam::RegisterFeatureVolumeSchemas();
    Cam::RegisterFeatureVolumeEntry();
    // The second argument is the parent type. RING_POCKET reaches STEP through STEP1POCKET, so its
    // creator can be found only by climbing the tree. Both notch names hang under STEP1HOLE, which
    // leaves their spelling as the only difference between them.
    fake.DefineType("STEP2HOLE", "STEP1HOLE");
    fake.DefineType("STEP1POCKET", "STEP");
    fake.DefineType("RING_POCKET", "STEP1POCKET");
    fake.DefineType("HOLE_CORNER_NOTCH_STRAIGHT", "STEP1HOLE");
    fake.DefineType("corner_notch_straight_hole", "STEP1HOLE");
  }
  void TearDown() override
  {
    // A failed ASSERT leaves a test before its own reset, so the forced boolean outcome is cleared
    // here as well; otherwise it would spoil the unites of later tests.
    QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
    Cam::VolumeCalculatorEntries::Reset();
    // The kernel outlives the object-model session: the bodies the tests made go with them.
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    // The tags are copied out first because the kernel's array is freed before the bodies are
    // deleted.
    std::vector<tag_t> made(bodies, bodies + n);
    QB_MEMORY_free(bodies);
    QBPlus::DeleteBrevikEntityList(made);
    FeatureTestBase::TearDown();
  }

  // A feature of the type with the values, its frame at origin with X and Y as given.
  Feature* feature(const char* type, std::initializer_list<std::pair<const char*, double>> values,
                   Math::Point3 origin = {0, 0, 0}, Math::Vector3 x = {1, 0, 0},
                   Math::Vector3 y = {0, 1, 0}, OM::TaggedObject* owner = nullptr)
  {
    // Without an owner the feature goes to the fixture's part; a test that makes its own part has
    // to pass that part in.
    Feature* f = Cam::FeatureFactory::CreateFeature(owner ? owner : part());
    f->SetType(UString(type));
    for (const auto& [name, value] : values)
      EXPECT_TRUE(f->AddAttributeDoubleValue(UString(name), false, value));
    EXPECT_TRUE(f->SetCoordinateSystem(origin, x, y));
    return f;
  }
  static std::vector<int> volumeOf(const Feature* f)
  {
    return VolumeFactory::GetInstance()->CreateVolume(f);
  }
  static const char* creatorClass(const Feature* f)
  {
    // Tests that expect a creator run volumeOf first, so that there is a kept one to find. A null
    // answer becomes "none", which lets the string comparisons run without a null check.
    const Cam::FeatureVolumeCreator* creator = VolumeFactory::GetInstance()->FindCreator(f);
    return creator ? creator->ClassName() : "none";
  }
};
} // namespace

// ---- simple creators -------------------------------------------------------------------------

TEST_F(VolumeFactoryTest, CylinderRunsItsDepthDownTheFeatureZFromTheOriginInEitherUnit)
{
  for (const PART_units_t units : {PART_millimetres, PART_inches})
  {
    const tag_t inPart = PART_create_part(units == PART_inches ? "inch" : "mm", units);
    Part::Context::SetWorkPart(inPart);
    // Metres per part unit: 0.001 for millimetres, 0.0254 for inches. Dividing a kernel volume by
    // its cube gives part units again, so one set of expected numbers serves both parts.
    const double s    = PART_ask_part_to_kernel_scale(inPart);
    Feature*     hole = feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 10}, {"DEPTH", 20}}, {5, 6, 7},
                                {1, 0, 0}, {0, 1, 0}, OM::TagToTypedPointer<OM::TaggedObject>(inPart));
    const std::vector<int> bodies = volumeOf(hole);
    ASSERT_EQ(bodies.size(), 1u) << units;
    // Radius 5 and depth 20 give 25 * 20 * pi = 500 pi. The next check repeats this against a
    // written-out decimal, independent of kPi.
    EXPECT_NEAR(kernelVolume(bodies[0]) / (s * s * s), 500.0 * kPi, 1e-6);
    EXPECT_NEAR(kernelVolume(bodies[0]) / (s * s * s), 1570.80, 0.005);
    // The axis stands at (5, 6), so radius 5 spans x 0 to 10 and y 1 to 11. The depth of 20 runs
    // down from the origin's z of 7 to -13.
    expectBox(bodies[0], {0, 1, -13, 10, 11, 7}, s);
  }
}

TEST_F(VolumeFactoryTest, CylinderDepthsWithinTheToleranceOrRefusedByTheKernelMakeNothing)
{
  Feature*  flat   = feature("SIMPLE_HOLE", {{"DIAMETER", 10}, {"DEPTH", 0}});
  Feature*  up     = feature("SIMPLE_HOLE", {{"DIAMETER", 10}, {"DEPTH", -5}});
  const int before = sessionBodies();

  // The flat hole has to run before the negative one: the negative depth does reach the kernel and
  // logs the very error text that must still be absent here.
  EXPECT_TRUE(volumeOf(flat).empty());
  EXPECT_FALSE(reported("QB_ERROR_distance_le_0")) << "a depth of 0 never reaches the kernel";

  EXPECT_TRUE(volumeOf(up).empty());
  EXPECT_TRUE(reported("qbError != QB_ERROR_distance_le_0"));
  EXPECT_EQ(sessionBodies(), before);
}

TEST_F(VolumeFactoryTest, BlockRisesAlongZWithItsLengthAlongX)
{
  // X along the part's Y: the 100 mm side runs along the part's Y.
  Feature* face =
      feature("SURFACE_PLANAR_RECTANGULAR", {{"LENGTH", 100}, {"WIDTH", 80}, {"DEPTH", 1}},
              {50, 40, 20}, {0, 1, 0}, {-1, 0, 0});
  const std::vector<int> bodies = volumeOf(face);
  ASSERT_EQ(bodies.size(), 1u);
  // The factor 1e9 turns cubic metres into cubic millimetres: 100 * 80 * 1 = 8000.
  EXPECT_NEAR(kernelVolume(bodies[0]) * 1e9, 8000.0, 1e-6);
  // The origin is the centre of the base. Length 100 along Y gives 40 - 50 = -10 to 90, width 80
  // along X gives 50 - 40 = 10 to 90, and depth 1 rises from z 20 to 21.
  expectBox(bodies[0], {10, -10, 20, 90, 90, 21}, 0.001);

  Feature* narrow = feature("SURFACE_PLANAR", {{"LENGTH", 100}, {"DEPTH", 1}});
  EXPECT_TRUE(volumeOf(narrow).empty());
  // A missing attribute stops the body but not the creator: the type alone decides that one is
  // made and kept.
  const Cam::FeatureVolumeCreator* creator = VolumeFactory::GetInstance()->FindCreator(narrow);
  ASSERT_NE(creator, nullptr);
  EXPECT_TRUE(creator->GetAttributesRange().empty()) << "without WIDTH nothing is registered";
}

// ---- dispatch --------------------------------------------------------------------------------

TEST_F(VolumeFactoryTest, TypeNamesPickTheirCreator)
{
  struct Case
  {
    const char* type;
    const char* creator;
    // The expected stepped type as a number, 0 for the hole types and 1 for the pocket; -1 marks
    // rows whose creator is not a stepped one, which skips that check.
    int         steppedType;
  };
  const Case cases[] = {
      {"hole_round_straight", "Vorn::Cam::CylinderVolume", -1},
      {"Pocket_Round_Straight_Thread", "Vorn::Cam::CylinderVolume", -1},
      {"surface_planar", "Vorn::Cam::SurfaceRectangularVolume", -1},
      {"STEP1HOLE", "Vorn::Cam::SteppedFeatureVolume", 0},
      {"STEP2HOLE", "Vorn::Cam::SteppedFeatureVolume", 0},
      {"RING_POCKET", "Vorn::Cam::SteppedFeatureVolume", 1},
      // The notch test is on the name as written, before the type tree is asked.
      {"HOLE_CORNER_NOTCH_STRAIGHT", "none", -1},
      {"corner_notch_straight_hole", "Vorn::Cam::SteppedFeatureVolume", 0},
      {"BOX", "none", -1},
      {"STEP9HOLE", "none", -1}, // unknown to the engine
  };
  // Each row makes its own feature and so its own creator. Three of the ten rows expect "none",
  // which leaves the seven creators counted after the loop.
  for (const Case& c : cases)
  {
    Feature* f = feature(c.type, {{"DIAMETER", 10}, {"DEPTH", 20}});
    volumeOf(f);
    EXPECT_STREQ(creatorClass(f), c.creator) << c.type;
    if (c.steppedType >= 0)
    {
      EXPECT_EQ(static_cast<int>(dynamic_cast<Cam::SteppedFeatureVolume*>(
                                     VolumeFactory::GetInstance()->FindCreator(f))
                                     ->GetType()),
                c.steppedType)
          << c.type;
    }
  }
  // Types that get nothing leave no creator behind.
  EXPECT_EQ(VolumeFactory::GetInstance()->GetFeatureVolumeCreatorsRange().size(), 7u);

  // STEP1HOLE got a stepped creator in the table above. With the engine off and its types cleared
  // the same name gets none, so stepped types depend on the engine's type tree.
  fake.engine = false;
  fake.types.clear();
  Feature* noEngine = feature("STEP1HOLE", {{"DIAMETER_1", 10}, {"DEPTH", 20}});
  EXPECT_TRUE(volumeOf(noEngine).empty());
  EXPECT_STREQ(creatorClass(noEngine), "none");
}

TEST_F(VolumeFactoryTest, OneCreatorPerFeatureGivesFreshBodiesAndFollowsAChangedAttribute)
{
  Feature*               hole   = feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 10}, {"DEPTH", 20}});
  const std::vector<int> first  = volumeOf(hole);
  const std::vector<int> second = volumeOf(hole);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // Each call hands out a new body and leaves the earlier one alive, so a creator does not reuse
  // or delete what it gave out before.
  EXPECT_NE(first[0], second[0]);
  EXPECT_TRUE(alive(first[0]) && alive(second[0]));
  VolumeFactory* factory = VolumeFactory::GetInstance();
  ASSERT_EQ(factory->GetFeatureVolumeCreatorsRange().size(), 1u);

  Cam::FeatureVolumeCreator* creator  = factory->FindCreator(hole);
  Cam::IAttribute*           diameter = hole->GetAttributeByName(UString("DIAMETER"));
  const auto                 watched  = creator->GetAttributesRange();
  // The creator watches the two attributes it was built from, DIAMETER first and then DEPTH. The
  // range holds their base objects, hence the comparison through GetBaseOMObject.
  EXPECT_EQ(watched.size(), 2u);
  EXPECT_EQ(watched.front(), diameter->GetBaseOMObject());

  ASSERT_TRUE(Cam::SetDoubleAttributeValue(diameter, 12.0));
  // The changed value reaches the creator through the update, so this has to run before the next
  // volume is asked for. Diameter 12 then gives 6 * 6 * 20 * pi.
  UPDATE_do_update();
  const std::vector<int> third = volumeOf(hole);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_NEAR(kernelVolume(third[0]) * 1e9, 36.0 * 20.0 * kPi, 1e-6);
  EXPECT_EQ(factory->GetFeatureVolumeCreatorsRange().size(), 1u);
}

// ---- life of the factory ---------------------------------------------------------------------

TEST_F(VolumeFactoryTest, DeletedFactoryTakesItsCreatorsAndGivesWayToANewOne)
{
  Feature*       hole    = feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 10}, {"DEPTH", 20}});
  VolumeFactory* factory = VolumeFactory::GetInstance();
  volumeOf(hole);
  // Tags are noted while the objects still exist. After the deletion the pointers may no longer be
  // used, and a tag that resolves to null is the proof that its object is gone.
  const tag_t oldTag     = factory->Tag();
  const tag_t creatorTag = factory->FindCreator(hole)->Tag();
  EXPECT_TRUE(OM_is_transient_object(factory));
  EXPECT_EQ(VolumeFactory::GetInstance(), factory);

  UPDATE_log_object_to_delete(factory);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(oldTag), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(creatorTag), nullptr);
  VolumeFactory* next = VolumeFactory::GetInstance();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next->Tag(), oldTag);
  EXPECT_TRUE(next->GetFeatureVolumeCreatorsRange().empty());
  EXPECT_EQ(OM_ask_transient_objects(), std::vector<tag_t>{next->Tag()});

  // The host's clean-up of its collection deletes the factory the same way.
  volumeOf(hole);
  const tag_t nextCreator = next->FindCreator(hole)->Tag();
  const tag_t nextTag     = next->Tag();
  // The answer is 1 although a creator goes too: the collection lists the factory alone, and the
  // creator is deleted along with it.
  EXPECT_EQ(OM_delete_transient_objects(), 1);
  EXPECT_EQ(TAG_ask_pointer_of_tag(nextCreator), nullptr);
  EXPECT_NE(VolumeFactory::GetInstance()->Tag(), nextTag);
}

TEST_F(VolumeFactoryTest, FactoryThatUndoBringsBackIsNotAnsweredAgain)
{
  Feature*       hole    = feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 10}, {"DEPTH", 20}});
  VolumeFactory* factory = VolumeFactory::GetInstance();
  volumeOf(hole);
  const tag_t oldTag = factory->Tag();
  UNDO_mark_t mark   = 0;
  // The mark is set once the factory and its creator exist, so undoing to it restores the deleted
  // factory rather than removing it.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "delete factory", &mark), 0);
  OM_delete_object(factory);
  // Asking between the deletion and the undo makes a second factory, created after the mark.
  // Neither it nor the restored one may be the answer afterwards.
  const tag_t during = VolumeFactory::GetInstance()->Tag();

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  auto* back = OM::TagToTypedPointer<VolumeFactory>(oldTag);
  ASSERT_NE(back, nullptr) << "undo brings the deleted factory back";
  // The restored factory lives again but is no longer in the transient collection, so GetInstance
  // passes it over and makes a new, empty one.
  EXPECT_FALSE(OM_is_transient_object(back));
  VolumeFactory* now = VolumeFactory::GetInstance();
  EXPECT_NE(now->Tag(), oldTag);
  EXPECT_NE(now->Tag(), during);
  EXPECT_TRUE(now->GetFeatureVolumeCreatorsRange().empty());
  EXPECT_EQ(now->CreateVolume(hole).size(), 1u);
}

TEST_F(VolumeFactoryTest, AbstractOperationsAndNullArgumentsAreReported)
{
  EXPECT_TRUE(VolumeFactory::GetInstance()->CreateVolume(nullptr).empty());
  EXPECT_TRUE(VolumeFactory::GetInstance()->CreateVolumes(nullptr).empty());
  EXPECT_TRUE(reported("VolumeFactory::CreateVolumes - invalid argument"));

  Feature* hole = feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 10}, {"DEPTH", 20}});
  // The plain creator class does not offer the volume interface, so it can serve below as the
  // object behind a bare implementation.
  Cam::FeatureVolumeCreator* plain = Cam::FeatureVolumeCreatorFactory::Create(hole);
  EXPECT_EQ(Cam::Schema::GetInterface<Cam::IFeatureVolume>(plain), nullptr);
  // Only the two object accessors are overridden, so CreateVolume runs the interface's own
  // version, which throws. The message names the class of the object returned here, which is why
  // one has to be set before the call.
  struct Bare : Cam::IFeatureVolume
  {
    OM::Object*       object = nullptr;
    const OM::Object* GetBaseOMObject() const override { return object; }
    OM::Object*       GetBaseOMObject() override { return object; }
  } bare;
  bare.object = plain;
  try
  {
    bare.CreateVolume();
    ADD_FAILURE() << "an abstract operation returned";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 580203);
    EXPECT_NE(e.message().find("IFeatureVolume::CreateVolume"), std::string::npos);
    EXPECT_NE(e.message().find("Vorn::Cam::FeatureVolumeCreator"), std::string::npos);
  }
}

// ---- unite -----------------------------------------------------------------------------------

TEST_F(VolumeFactoryTest, UniteBodiesKeepsTheFirstBodyOfTheResult)
{
  const int a = static_cast<int>(block(0.0, 0.01));
  // Tag 0 stands for no body: the other operand comes back untouched, and two zeros give 0.
  EXPECT_EQ(Cam::VolumeCreator::UniteBodies(0, 0), 0);
  EXPECT_EQ(Cam::VolumeCreator::UniteBodies(a, 0), a);
  EXPECT_EQ(Cam::VolumeCreator::UniteBodies(0, a), a);

  const int overlapping = static_cast<int>(block(0.005, 0.01));
  const int united      = Cam::VolumeCreator::UniteBodies(a, overlapping);
  EXPECT_EQ(united, a);
  // Two 10 mm cubes set 5 mm apart fill 15 * 10 * 10 = 1500 cubic millimetres, or 1.5e-6 cubic
  // metres. The result keeps the target's tag.
  EXPECT_NEAR(kernelVolume(united), 1.5e-6, 1e-12);

  const int apart  = static_cast<int>(block(0.1, 0.01));
  // Counted with the target and the far cube both present. They do not touch, so the unite yields
  // two pieces; keeping only the first leaves at least one body fewer.
  const int before = sessionBodies();
  const int split  = Cam::VolumeCreator::UniteBodies(united, apart);
  EXPECT_EQ(split, united);
  EXPECT_LE(sessionBodies(), before - 1) << "no second result body is left behind";
}

TEST_F(VolumeFactoryTest, UniteReportedAsFailedIsTriedOnceMoreWithTheToolTurned)
{
  const int a = static_cast<int>(block(0.0, 0.01));
  const int b = static_cast<int>(block(0.005, 0.01));
  // A kernel that keeps answering "unite failed": the unite turns the tool once and gives up.
  const int failed[] = {QB_boolean_report_unite_failed};
  // Nothing is lost by it: the target and the tool come back as they stand.
  QB_TEST_force_boolean_outcome(100, QB_boolean_result_failed, 1, failed);
  EXPECT_EQ(Cam::VolumeCreator::UniteBodies(std::vector<int>{a}, b), (std::vector<int>{a, b}));
  QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
  // A negative volume shows an odd number of turns; a second turn would have made it positive
  // again.
  EXPECT_LT(kernelVolume(b), 0.0) << "the tool was turned inside out once";
  EXPECT_NEAR(kernelVolume(a), 1e-6, 1e-12) << "the target stands as it was";
  // A fresh tool is needed because b is now inside out, and the outcome has to be forced again
  // after the reset above.
  const int c = static_cast<int>(block(0.005, 0.01));
  QB_TEST_force_boolean_outcome(100, QB_boolean_result_failed, 1, failed);
  // This overload can return a single tag, so where the vector form gave back both bodies it
  // answers with the target alone.
  EXPECT_EQ(Cam::VolumeCreator::UniteBodies(a, c), a) << "one body asked for: the target kept";
  QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
}
