// Boxes around geometry and face colouring by the cut-volume face marks, on real kernel bodies:
// the block around entities of one body in millimetre and inch parts, the material of a pocket's
// box outside the part with its faces marked, and a modelled body's faces coloured in the display.
#include "volumes/Cam_VolumeCalculatorBoundingBox.h"

#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "volumes/Cam_FaceAnalysis.h"
#include "volumes/Cam_VolumeCalculatorColorFeatureBody.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <gtest/gtest.h>
#include <string>

using namespace Vorn;
namespace Factory = Vorn::Cam::VolumeCalculatorFactory;

namespace
{
// The helpers take s, the kernel metres in one part unit (0.001 for millimetres), so that tests
// can state sizes and expected boxes in part units while the bodies are built in metres.
class BoundingBoxTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    // TearDown resets the calculator entries, so this one has to be registered again before each
    // test.
    Cam::RegisterFaceAnalysisEntry();
    System::Log::ClearAll();
    System::ListingWindow::Clear();
    // The display recorder keeps what it has seen until it is cleared, so calls from an earlier
    // test would otherwise count in this one.
    Display::Recorder::Get().Clear();
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    OM::ResetSessionForTesting();
  }

  // A block of the given size (part units) whose low corner is at the point.
  static tag_t Block(double s, const double corner[3], const double size[3])
  {
    QB_AXIS2_sf_t basis{};
    // The kernel places a block by the middle of its base, so x and y move by half the size while
    // z is taken as it is: corner 5 with size 40 gives a centre at 25.
    basis.location.coord[0]      = (corner[0] + size[0] / 2) * s;
    basis.location.coord[1]      = (corner[1] + size[1] / 2) * s;
    basis.location.coord[2]      = corner[2] * s;
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    tag_t body                   = NULL_TAG;
    EXPECT_EQ(QB_BODY_create_solid_block(size[0] * s, size[1] * s, size[2] * s, &basis, &body), 0);
    return body;
  }
  // Gives six values in part units, low x, y, z and then high x, y, z; the tests index them in
  // that order.
  static std::vector<double> BoxOf(tag_t entity, double s)
  {
    QB_BOX_t b{};
    EXPECT_EQ(QB_TOPOL_find_box(entity, &b), 0);
    std::vector<double> out;
    for (const double c : b.coord)
      out.push_back(c / s);
    return out;
  }
  static double Volume(tag_t body, double s)
  {
    QB_TOPOL_eval_mass_props_o_t options;
    QB_MASS_PROPS_r_t            props{};
    const QB_TOPOL_t             topol = body;
    EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
    // A volume scales with the cube of the length unit, so the kernel amount is divided by s three
    // times.
    return props.amount / (s * s * s);
  }
  static std::vector<tag_t> Faces(tag_t body)
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    return faces;
  }
};

TEST_F(BoundingBoxTest, BlockAroundEntitiesOfOneBodyInEitherUnit)
{
  // The same numbers are used in both units, so a length that missed its scaling would be wrong in
  // at least one round.
  for (const bool inch : {false, true})
  {
    SCOPED_TRACE(inch);
    Part::Context::SetWorkPart(
        PART_create_part(inch ? "box_in" : "box_mm", inch ? PART_inches : PART_millimetres));
    // The scale belongs to the work part, so the part has to be created and set before this is
    // asked.
    const double s         = PART_ask_part_to_kernel_scale(Part::Context::GetCoreWorkPartTag());
    const double corner[3] = {5, -3, 2}, size[3] = {40, 20, 10};
    const tag_t  body = Block(s, corner, size);
    // Two faces of the body: the top and the face at the low x end span the whole box.
    tag_t top = NULL_TAG, side = NULL_TAG;
    for (const tag_t face : Faces(body))
    {
      // The block spans x 5 to 45 and z 2 to 12. Only the top face has its low z above 3, and only
      // the low x end has its high x below 6.
      const std::vector<double> b = BoxOf(face, s);
      if (b[2] > corner[2] + 1)
        top = face;
      if (b[3] < corner[0] + 1)
        side = face;
    }
    ASSERT_NE(top, NULL_TAG);
    ASSERT_NE(side, NULL_TAG);
    auto calculator = Factory::CreateBoundingBoxCalculator({top, side});
    EXPECT_STREQ(calculator->GetName(), "BoundingBox");
    const std::vector<int> blocks = calculator->CreateFeatureBodies();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(static_cast<tag_t>(blocks[0]), body);
    const std::vector<double> got  = BoxOf(static_cast<tag_t>(blocks[0]), s);
    // High corner: 5 + 40 = 45, -3 + 20 = 17 and 2 + 10 = 12. The top gives the full x and y
    // range, and the side face adds the z range down to 2.
    const std::vector<double> want = {5, -3, 2, 45, 17, 12};
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    EXPECT_NEAR(Volume(static_cast<tag_t>(blocks[0]), s), 8000.0, 1e-6);
  }
}

// A calculator that answers the block around its first input body, moved by its transform.
class BlockOfBody : public Cam::VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return checkBodies(); }
  const char* GetName() const override { return "BlockOfBody"; }

protected:
  std::vector<int> doCreateFeatureBodies() override
  {
    const std::vector<tag_t> block =
        makeResultList(createBoundingBoxBody(getBodies().front(), getTransform()));
    // The base class returns ints while the block helper gives tags, so the list is converted
    // element by element.
    return {block.begin(), block.end()};
  }
};

TEST_F(BoundingBoxTest, BlockOfABodyIsMovedByTheTransform)
{
  Part::Context::SetWorkPart(PART_create_part("cylinder", PART_millimetres));
  QB_AXIS2_sf_t basis{};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  tag_t cylinder               = NULL_TAG;
  // Radius 5 mm and height 10 mm, standing on the origin.
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.005, 0.01, &basis, &cylinder), 0);
  const QB_VECTOR_t shift{{0.1, 0.0, 0.0}};
  QB_TRANSF_t       transform = NULL_TAG;
  ASSERT_EQ(QB_TRANSF_create_translation(&shift, &transform), 0);
  BlockOfBody calculator;
  calculator.AddBody(cylinder);
  // The cylinder itself stays at the origin; only the calculator is told of the shift of 100 mm.
  calculator.SetTransform(transform);
  const std::vector<int> blocks = calculator.CreateFeatureBodies();
  ASSERT_EQ(blocks.size(), 1u);
  const std::vector<double> got  = BoxOf(static_cast<tag_t>(blocks[0]), 0.001);
  // The box of the cylinder, -5 to 5 in x and y and 0 to 10 in z, moved by 100 in x.
  const std::vector<double> want = {95, -5, 0, 105, 5, 10};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9) << i;
  // 10 x 10 x 10 = 1000, where the cylinder has only about 785, so the result is a true block and
  // not a moved copy.
  EXPECT_NEAR(Volume(static_cast<tag_t>(blocks[0]), 0.001), 1000.0, 1e-6);
}

TEST_F(BoundingBoxTest, EntitiesOfTwoBodiesOrNoneGiveNoBlock)
{
  Part::Context::SetWorkPart(PART_create_part("two", PART_millimetres));
  const double corner[3] = {0, 0, 0}, other[3] = {100, 0, 0}, size[3] = {10, 10, 10};
  const tag_t  first = Block(0.001, corner, size), second = Block(0.001, other, size);
  // Each face is valid by itself; it is the mix of two owning bodies that must be refused.
  auto calculator = Factory::CreateBoundingBoxCalculator({Faces(first)[0], Faces(second)[0]});
  calculator->SetLogProgress(true);
  EXPECT_TRUE(calculator->CreateFeatureBodies().empty());
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("All selected geometry must come from the same body"), std::string::npos)
      << log;
  // An empty list of entities also ends in an empty result, without an exception.
  EXPECT_TRUE(Factory::CreateBoundingBoxCalculator({})->CreateFeatureBodies().empty());
}

TEST_F(BoundingBoxTest, PocketFacesGiveThePocketOutsideThePartMarkedOpenOnTop)
{
  Part::Context::SetWorkPart(PART_create_part("pocket", PART_millimetres));
  // A plate 100 x 80 x 20 with a pocket 20 x 20, 10 deep, cut from its top.
  const double        plateCorner[3] = {-50, -40, 0}, plateSize[3] = {100, 80, 20};
  // The cutting block runs from z = 10 to 40 while the plate ends at z = 20, so it cuts 10 deep
  // and stands well clear of the top.
  const double        cutCorner[3] = {-10, -10, 10}, cutSize[3] = {20, 20, 30};
  const tag_t         plate = Block(0.001, plateCorner, plateSize);
  tag_t               cut   = Block(0.001, cutCorner, cutSize);
  QB_BODY_boolean_o_t subtract;
  subtract.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t result{};
  ASSERT_EQ(QB_BODY_boolean_2(plate, 1, &cut, &subtract, &tracking, &result), 0);
  // The tracking and result structures own memory allocated by the kernel, which these two calls
  // release.
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&result);
  std::vector<tag_t> pocket;
  for (const tag_t face : Faces(plate))
  {
    const std::vector<double> b = BoxOf(face, 0.001);
    // Keeps faces lying within 10 of the axis in x and y, with 0.5 to spare. The plate's own faces
    // reach out to 40 or 50, and so does its top around the opening.
    if (b[0] > -10.5 && b[3] < 10.5 && b[1] > -10.5 && b[4] < 10.5)
      pocket.push_back(face);
  }
  // Four walls and the floor; the pocket has no face at its mouth.
  ASSERT_EQ(pocket.size(), 5u);
  // Measured after the cut, 160000 - 4000 = 156000, to show later that the calculator worked
  // without changing the plate.
  const double plateVolume = Volume(plate, 0.001);

  auto calculator = Factory::CreateBoundingBoxFeatureCalculator(pocket, plate, {0, 0, 1});
  EXPECT_STREQ(calculator->GetName(), "BoundingBoxFeature");
  const std::vector<int> bodies = calculator->CreateFeatureBodies();
  ASSERT_EQ(bodies.size(), 1u);
  const tag_t volume = static_cast<tag_t>(bodies[0]);
  // The box of the pocket faces is 20 x 20 x 10 = 4000 and lies wholly in the empty space, so
  // nothing is taken off it.
  EXPECT_NEAR(Volume(volume, 0.001), 4000.0, 1e-6);
  EXPECT_NEAR(Volume(plate, 0.001), plateVolume, 1e-6); // the part is left as it was
  int open = 0, closed = 0;
  for (const tag_t face : Faces(volume))
  {
    bool isOpen = false;
    // The mark must exist on each face, closed ones included; a face without a mark would fail
    // here.
    ASSERT_TRUE(Cam::VolumeCalculatorBase::getFaceOpen(face, isOpen));
    const std::vector<double> b = BoxOf(face, 0.001);
    // Only the top face has its low z at 20. The walls reach down to 10 and the floor lies at 10,
    // so these five are closed.
    EXPECT_EQ(isOpen, b[2] > 19.5) << "face at z " << b[2];
    (isOpen ? open : closed) += 1;
  }
  EXPECT_EQ(open, 1);
  EXPECT_EQ(closed, 5);

  auto none = Factory::CreateBoundingBoxFeatureCalculator({}, plate, {0, 0, 1});
  none->SetLogProgress(true);
  EXPECT_TRUE(none->CreateFeatureBodies().empty());
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("No geometry (faces) selected"), std::string::npos) << log;
}

TEST_F(BoundingBoxTest, FacesAreColouredByTheirOpenAndFloorMarks)
{
  const tag_t part = PART_create_part("colour", PART_millimetres);
  Part::Context::SetWorkPart(part);
  const tag_t block =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 40, 20, 10});
  ASSERT_EQ(MODL_update_part(part), 0);
  const tag_t              body  = FREC_ask_body_of_frec(block);
  const std::vector<tag_t> faces = Faces(body);
  ASSERT_EQ(faces.size(), 6u);
  // The colour calculator is given the object that refers to the block's body, not the body's tag.
  auto* reference = OM_ask_object_of_tag(BREF_ask_bref_of_frec(block));
  ASSERT_NE(reference, nullptr);
  // Runs the colouring once, checks what is the same for any marks, and returns the colour numbers
  // that were asked for, in the order of the faces. It can be called again after the marks change
  // because it clears the recorder first.
  auto colour = [&]
  {
    Display::Recorder::Get().Clear();
    auto calculator = Factory::CreateColorFeatureBodyCalculator({0, 0, 1}, {reference});
    EXPECT_STREQ(calculator->GetName(), "ColorFeatureBody");
    // No body is made, so an empty list is the normal outcome here; the effect is read from the
    // recorder and the faces.
    EXPECT_TRUE(calculator->CreateFeatureBodies().empty());
    const auto& recorder = Display::Recorder::Get();
    EXPECT_EQ(recorder.attributeSeries.size(), 1u);
    // An EXPECT does not stop the test, so the size is checked again before the first element is
    // read.
    if (recorder.attributeSeries.size() == 1u)
    {
      EXPECT_EQ(recorder.attributeSeries[0].count, 6);
      EXPECT_FALSE(recorder.attributeSeries[0].open);
      EXPECT_EQ(recorder.attributeSeries[0].coloured, faces);
    }
    EXPECT_EQ(recorder.regenerated, faces);
    for (const tag_t face : faces)
      EXPECT_EQ(ES_ask_translucency(face), 25);
    return recorder.closestColourAsks;
  };
  // Without marks every face is closed and a wall.
  EXPECT_EQ(colour(), std::vector<int>(6, 253));
  // The number asked for is mapped to the nearest colour of the displayed part, so the face is
  // compared with the mapped value and not with 253 itself.
  for (const tag_t face : faces)
    EXPECT_EQ(ES_ask_color(face), COLOR_ask_closest_color_in_displayed_part(253));

  using Base = Cam::VolumeCalculatorBase;
  // The marks overlap to give each combination once: face 0 is floor and open (233), face 1 floor
  // only (228), face 2 open only (223).
  Base::setFaceAttribute({faces[0], faces[1]}, Base::getFaceRoleAttribute(), Base::kRoleFloor);
  Base::setFaceAttribute({faces[0], faces[2]}, Base::getFaceOpenAttribute(), 1);
  // An explicit closed mark must give the same 253 as the unmarked faces 4 and 5.
  Base::setFaceAttribute({faces[3]}, Base::getFaceOpenAttribute(), 0);
  EXPECT_EQ(colour(), (std::vector<int>{233, 228, 223, 253, 253, 253}));

  // No reference colours nothing.
  Display::Recorder::Get().Clear();
  EXPECT_TRUE(
      Factory::CreateColorFeatureBodyCalculator({0, 0, 1}, {})->CreateFeatureBodies().empty());
  EXPECT_TRUE(Display::Recorder::Get().attributeSeries.empty());
}
} // namespace
