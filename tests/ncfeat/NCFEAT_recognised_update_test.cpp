// Recognised records brought up to date through the part's update: the record searches its own
// faces again through the recogniser and takes over what the search measured; the records of the
// search never stay in the part. Also the coordinate system built from the engine's attributes.

#include "NcfeatTestSupport.h"

#include "cam/App.h"
#include "cam/CamSession.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vorn
{
namespace
{
constexpr double kMm = 0.001;

int countRecords(tag_t part)
{
  int n = 0;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId))
    n += TAG_ask_pointer_of_tag(tag) ? 1 : 0;
  return n;
}

// The engine as far as a blind hole goes: for every cylindrical face of the subset one record of
// the asked type, measured with the kernel: "DIAMETER", "DEPTH" (the cylinder's length along its
// axis), the direction into the material and the position at the hole's open end, in part units.
void measureHoles(tag_t part, double kernelPerPart, const CamTest::FakeFeatureRecognizer::Search& s,
                  std::vector<tag_t>& found)
{
  for (const tag_t face : s.faceSubset)
  {
    int    type = 0, sense = 0;
    double point[3], dir[3], box[6], radius = 0.0;
    if (VK_face_ask_data(face, &type, point, dir, box, &radius, nullptr, &sense) != 0 ||
        type != 4002)
      continue;
    NCFEAT_mfgftr* record =
        NCFEAT_mfgftrFactory::object(part, s.types.front(), {face}, s.bodies.front(), 1);
    const double depth = (box[5] - box[2]) / kernelPerPart;
    record->AddAttributeDoubleValue(UString("DIAMETER"), false, 2.0 * radius / kernelPerPart);
    record->AddAttributeDoubleValue(UString("DEPTH"), false, depth);
    // Fixture holes open upwards: the direction into the material runs down.
    const double down[3] = {0.0, 0.0, -1.0};
    const double top[3]  = {point[0] / kernelPerPart, point[1] / kernelPerPart,
                            box[5] / kernelPerPart};
    const char*  axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
      record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_ORIENTATION_D"), false,
                                      down[i]);
      record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_POSITION"), false, top[i]);
    }
    found.push_back(record->Tag());
  }
}

class RecognisedRecordUpdate : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    // Each record updates in the part's update itself, not deferred to the end of it.
    NCFEAT::SetUpdateInBulk(false);
    m_body = Vorn::Test::MakeBlindDrilledHole(kMm, {}, 10.0, 20.0).body;
    Kernel::SetBodyPart(m_body, m_part);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(m_body, faces);
    for (const tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        m_wall = face;
    ASSERT_NE(m_wall, NULL_TAG);
    m_recognizer.parametricTypes   = {"SIMPLE_HOLE"};
    m_recognizer.recognizeOnBodies = [this](const auto& search, std::vector<tag_t>& found)
    { measureHoles(m_part, kMm, search, found); };
    m_recognizer.Install();
  }

  void TearDown() override
  {
    NCFEAT::SetUpdateInBulk(true);
    Session::TearDown();
  }

  NCFEAT_mfgftr* recognise()
  {
    std::vector<tag_t>                     found;
    CamTest::FakeFeatureRecognizer::Search search;
    search.types      = {UString("SIMPLE_HOLE")};
    search.bodies     = {m_body};
    search.faceSubset = {m_wall};
    measureHoles(m_part, kMm, search, found);
    return OM::TagToTypedPointer<NCFEAT_mfgftr>(found.at(0));
  }

  // Cuts the top 5 mm off the block.
  void cutTop()
  {
    tag_t               tool  = NULL_TAG;
    const QB_AXIS2_sf_t basis = {{{0.0, 0.0, 35.0 * kMm}}, {{0.0, 0.0, 1.0}}, {{1.0, 0.0, 0.0}}};
    Vorn::Test::Check(QB_BODY_create_solid_block(0.2, 0.2, 0.02, &basis, &tool), "tool");
    QB_BODY_boolean_o_t options;
    QB_TRACK_r_t        tracking{};
    QB_boolean_r_t      results{};
    Vorn::Test::Check(QB_BODY_boolean_2(m_body, 1, &tool, &options, &tracking, &results), "cut");
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&results);
  }

  static double depthOf(const NCFEAT& record)
  {
    double depth = -1.0;
    record.ask_attribute_double_value(UString("DEPTH"), depth);
    return depth;
  }

  static void update(NCFEAT* record)
  {
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t                          m_body = NULL_TAG;
  tag_t                          m_wall = NULL_TAG;
};

// The cut keeps the wall's tag; the update searches the wall again, takes the new depth and leaves
// none of the search's records behind. A second update finds the same hole: the status before the
// change comes back.
TEST_F(RecognisedRecordUpdate, RefindsTheHoleAfterTheBodyChanged)
{
  NCFEAT_mfgftr* hole = recognise();
  ASSERT_DOUBLE_EQ(depthOf(*hole), 20.0);
  ASSERT_EQ(countRecords(m_part), 1);

  cutTop();
  ASSERT_EQ(VK_face_ask_body_sm(m_wall), m_body) << "the cut keeps the wall's tag";
  System::StatusArea::Clear();
  update(hole);
  EXPECT_NEAR(depthOf(*hole), 15.0, 1e-9);
  EXPECT_EQ(hole->GetStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_EQ(System::StatusArea::Current(), "Feature successfully updated");
  EXPECT_EQ(countRecords(m_part), 1) << "the search's record is gone";
  ASSERT_EQ(m_recognizer.searches.size(), 1u);
  EXPECT_EQ(m_recognizer.searches[0].bodies, std::vector<tag_t>{m_body});
  EXPECT_EQ(m_recognizer.searches[0].faceSubset, std::vector<tag_t>{m_wall});
  EXPECT_FALSE(m_recognizer.searches[0].map);
  EXPECT_NE(std::find(m_recognizer.calls.begin(), m_recognizer.calls.end(), "reset"),
            m_recognizer.calls.end());

  // Updated in bulk, as the CAM application does: the record is marked out of date in the
  // update and searched when it ends; found unchanged, it gets its status before back.
  const int app = APP_ask_current_app_id();
  CAM_session_start();
  APP_set_current_app_id(16); // the CAM application
  NCFEAT::SetUpdateInBulk(true);
  update(hole);
  EXPECT_EQ(m_recognizer.searches.size(), 2u);
  EXPECT_EQ(hole->GetStatus(), NCFEAT::kChangedAndUpdated) << "previous status back";
  EXPECT_EQ(countRecords(m_part), 1);
  NCFEAT::SetUpdateInBulk(false);
  APP_set_current_app_id(app);
  CAM_session_end();
}

// The refresh after the update makes roles only for a type the engine gives sub-geometry.
TEST_F(RecognisedRecordUpdate, RolesOnlyForATypeWithSubGeometry)
{
  for (const bool withRoles : {false, true})
  {
    SCOPED_TRACE(withRoles ? "type with roles" : "type without roles");
    m_recognizer.DefineType("SIMPLE_HOLE", "");
    m_recognizer.types["SIMPLE_HOLE"].hasRoles = withRoles;
    NCFEAT_mfgftr* hole                        = recognise();
    m_recognizer.calls.clear();
    update(hole);
    const bool exported =
        std::any_of(m_recognizer.calls.begin(), m_recognizer.calls.end(),
                    [](const std::string& call) { return call.rfind("export ", 0) == 0; });
    EXPECT_EQ(exported, withRoles);
  }
}

// What the update makes of a record when the search cannot be made or finds nothing.
TEST_F(RecognisedRecordUpdate, StatusWithoutAFind)
{
  struct Case
  {
    const char* name;
    bool        recogniser, parametric, finds;
    int         status;
    size_t      searches;
  } cases[] = {
      {"hole filled", true, true, false, NCFEAT::kNotValid, 1},
      {"no recogniser", false, true, true, NCFEAT::kChangedOutOfDate, 0},
      {"type no longer parametric", true, false, true, NCFEAT::kChangedAndUpdated, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NCFEAT_mfgftr* hole = recognise();
    ASSERT_NE(hole->GetCoordinateSystem(), nullptr);
    m_recognizer.searches.clear();
    m_recognizer.parametricTypes =
        c.parametric ? std::vector<std::string>{"SIMPLE_HOLE"} : std::vector<std::string>{"POCKET"};
    auto measure = m_recognizer.recognizeOnBodies;
    if (!c.finds)
      m_recognizer.recognizeOnBodies = nullptr;
    if (!c.recogniser)
    {
      CAM_module_root::SetRecognizerFactory(nullptr);
      if (CAM_module_root* root = PART_ask_cam_module_root())
        root->ResetFeatureRecognizer();
    }
    update(hole);
    EXPECT_EQ(hole->GetStatus(), c.status);
    EXPECT_EQ(m_recognizer.searches.size(), c.searches);
    if (!c.parametric)
    {
      EXPECT_EQ(hole->Cam::FeatureUserDefined::GetCoordinateSystem(), nullptr);
    }
    if (!c.finds)
    {
      // Not valid: later updates only refresh, they search no more.
      update(hole);
      EXPECT_EQ(m_recognizer.searches.size(), c.searches);
      EXPECT_EQ(hole->GetStatus(), NCFEAT::kNotValid);
    }
    m_recognizer.recognizeOnBodies = measure;
    if (!c.recogniser)
      m_recognizer.Install();
  }
}

// A recogniser that fails after making records: the records go, the recogniser is reset, the error
// reaches the caller and the record keeps its status.
TEST_F(RecognisedRecordUpdate, FailingSearchLeavesNoRecords)
{
  NCFEAT_mfgftr* hole            = recognise();
  m_recognizer.recognizeOnBodies = [this](const auto& search, std::vector<tag_t>& found)
  {
    measureHoles(m_part, kMm, search, found);
    throw std::runtime_error("engine failed");
  };
  hole->SetStatus(NCFEAT::kChangedOutOfDate);
  UPDATE_log_object_to_update(hole);
  EXPECT_THROW(UPDATE_do_update(), std::runtime_error);
  UPDATE_do_update();
  EXPECT_EQ(countRecords(m_part), 1);
  EXPECT_EQ(m_recognizer.calls.back(), "reset");
  EXPECT_EQ(hole->GetStatus(), NCFEAT::kChangedOutOfDate);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// The coordinate system a recognised record builds from the engine's attributes: Z against the
// direction into the material, origin at the position, X the reference direction or any
// perpendicular; none without a complete direction and position or with a value that is no
// finite number, and none for a record that is never searched.
TEST_F(RecognisedRecordUpdate, CoordinateSystemFromTheEngineAttributes)
{
  const double nan = std::nan("");
  struct Case
  {
    const char* name;
    int         method;
    double      direction[3];
    double      position[3];
    bool        hasReference;
    double      reference[3];
    bool        made;
  } cases[] = {
      {"direction and position", 1, {0, 0, -1}, {5, 6, 7}, false, {}, true},
      {"with reference", 2, {-1, 0, 0}, {1, 2, 3}, true, {0, 1, 0}, true},
      {"non-finite position", 1, {0, 0, -1}, {nan, 0, 0}, false, {}, false},
      {"huge direction", 1, {0, 0, -1e20}, {0, 0, 0}, false, {}, false},
      {"never searched", 4, {0, 0, -1}, {0, 0, 0}, false, {}, false},
  };
  const char* axes[3] = {"X", "Y", "Z"};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NCFEAT_mfgftr* record =
        NCFEAT_mfgftrFactory::object(m_part, UString("SIMPLE_HOLE"), {m_wall}, m_body, c.method);
    for (int i = 0; i < 3; ++i)
    {
      const std::string axis = axes[i];
      record->AddAttributeDoubleValue(UString(axis + "_ORIENTATION_D"), false, c.direction[i]);
      record->AddAttributeDoubleValue(UString(axis + "_POSITION"), false, c.position[i]);
      if (c.hasReference)
        record->AddAttributeDoubleValue(UString(axis + "_ORIENTATION_L"), false, c.reference[i]);
    }
    CSYSTEM* csys = record->GetCoordinateSystem();
    ASSERT_EQ(csys != nullptr, c.made);
    if (!csys)
      continue;
    double m[9];
    csys->GetMatrix(m);
    const Math::Point3 origin = csys->GetOrigin();
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(origin.Data()[i], c.position[i], 1e-12);
      EXPECT_NEAR(m[6 + i], -c.direction[i], 1e-12) << "Z against the direction";
      if (c.hasReference)
      {
        EXPECT_NEAR(m[i], c.reference[i], 1e-12);
      }
    }
    EXPECT_NEAR(m[0] * m[6] + m[1] * m[7] + m[2] * m[8], 0.0, 1e-12) << "X perpendicular to Z";
  }

  // Only the position: no system.
  NCFEAT_mfgftr* record =
      NCFEAT_mfgftrFactory::object(m_part, UString("SIMPLE_HOLE"), {m_wall}, m_body, 1);
  for (const char* axis : axes)
    record->AddAttributeDoubleValue(UString(std::string(axis) + "_POSITION"), false, 1.0);
  EXPECT_EQ(record->GetCoordinateSystem(), nullptr);

  // On a body occurrence moved by (200, 0, 0) the values of the component are carried into the
  // assembly.
  const Vorn::Test::TwoOccurrences two = Vorn::Test::MakeTwoOccurrences(false, 200.0);
  const tag_t occurred                 = OCC_find_occurrence(two.occurrences[1], two.body.body);
  ASSERT_NE(occurred, NULL_TAG);
  NCFEAT_mfgftr* onOccurrence =
      NCFEAT_mfgftrFactory::object(two.assembly, UString("SIMPLE_HOLE"), {}, occurred, 1);
  for (int i = 0; i < 3; ++i)
  {
    onOccurrence->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_ORIENTATION_D"), false,
                                          i == 2 ? -1.0 : 0.0);
    onOccurrence->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_POSITION"), false,
                                          i == 2 ? 40.0 : 0.0);
  }
  CSYSTEM* carried = onOccurrence->GetCoordinateSystem();
  ASSERT_NE(carried, nullptr);
  const Math::Point3 at = carried->GetOrigin();
  EXPECT_NEAR(at.Data()[0], 200.0, 1e-9);
  EXPECT_NEAR(at.Data()[1], 0.0, 1e-9);
  EXPECT_NEAR(at.Data()[2], 40.0, 1e-9);
  double m[9];
  carried->GetMatrix(m);
  EXPECT_NEAR(m[8], 1.0, 1e-12);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// The engine with a direction filter: a cylinder is found from an end that opens onto the block's
// top (z = 40 mm) or bottom (z = 0) along an allowed direction; its direction into the material
// is against that opening.
void measureOpenEnds(tag_t part, const CamTest::FakeFeatureRecognizer::Search& s,
                     std::vector<tag_t>& found)
{
  for (const tag_t face : s.faceSubset)
  {
    int    type = 0;
    double point[3], dir[3], box[6], radius = 0.0;
    if (VK_face_ask_data(face, &type, point, dir, box, &radius, nullptr, nullptr) != 0 ||
        type != 4002)
      continue;
    for (const Math::Vector3& z : s.directions)
    {
      const bool up = z.Z() >= 1.0 - s.tolerance, down = z.Z() <= -1.0 + s.tolerance;
      const bool open =
          (up && std::fabs(box[5] - 0.040) < 1e-9) || (down && std::fabs(box[2]) < 1e-9);
      if (!open)
        continue;
      NCFEAT_mfgftr* record =
          NCFEAT_mfgftrFactory::object(part, s.types.front(), {face}, s.bodies.front(), 1);
      const double at[3]   = {0.0, 0.0, up ? 40.0 : 0.0};
      const double into    = up ? -1.0 : 1.0;
      const char*  axes[3] = {"X", "Y", "Z"};
      for (int i = 0; i < 3; ++i)
      {
        record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_ORIENTATION_D"), false,
                                        i == 2 ? into : 0.0);
        record->AddAttributeDoubleValue(UString(std::string(axes[i]) + "_POSITION"), false, at[i]);
      }
      record->AddAttributeDoubleValue(UString("DIAMETER"), false, 2000.0 * radius);
      found.push_back(record->Tag());
    }
  }
}

// Reversing asks the engine for the hole seen from the other side only. A through hole is found
// there and the record takes the reversed direction; a blind hole is not, and the record stays.
TEST_F(RecognisedRecordUpdate, FlipDirectionAsksForTheReversedDirectionOnly)
{
  struct Case
  {
    const char* name;
    bool        through;
    bool        reversed;
  } cases[] = {{"through hole", true, true}, {"blind hole", false, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t body = m_body, wall = m_wall;
    if (c.through)
    {
      body = Vorn::Test::MakeBlockWithThroughHole(kMm).body;
      Kernel::SetBodyPart(body, m_part);
      std::vector<tag_t> faces;
      VK_body_ask_faces_sm(body, faces);
      for (const tag_t face : faces)
        if (VK_face_ask_type(face) == 4002)
          wall = face;
    }
    m_recognizer.recognizeOnBodies = [this](const auto& search, std::vector<tag_t>& found)
    { measureOpenEnds(m_part, search, found); };
    std::vector<tag_t>                     first;
    CamTest::FakeFeatureRecognizer::Search search;
    search.types      = {UString("SIMPLE_HOLE")};
    search.bodies     = {body};
    search.faceSubset = {wall};
    search.directions = {Math::Vector3(0.0, 0.0, 1.0)};
    measureOpenEnds(m_part, search, first);
    auto* hole = OM::TagToTypedPointer<NCFEAT_mfgftr>(first.at(0));
    ASSERT_NE(hole->GetCoordinateSystem(), nullptr);
    const int records = countRecords(m_part);
    m_recognizer.searches.clear();

    int code = 0;
    try
    {
      hole->FlipDirection(false);
    }
    catch (const Error::Exception& e)
    {
      code = e.code();
    }
    ASSERT_EQ(m_recognizer.searches.size(), 1u);
    const auto& asked = m_recognizer.searches[0];
    ASSERT_EQ(asked.directions.size(), 1u);
    EXPECT_NEAR(asked.directions[0].Z(), -1.0, 1e-12) << "only the reversed direction";
    EXPECT_DOUBLE_EQ(asked.tolerance, 1e-6);
    EXPECT_EQ(code, c.reversed ? 0 : 3935108);
    double into = 0.0;
    ASSERT_TRUE(hole->ask_attribute_double_value(UString("Z_ORIENTATION_D"), into));
    EXPECT_EQ(into, c.reversed ? 1.0 : -1.0);
    EXPECT_EQ(countRecords(m_part), records) << "the search's records are gone";
    EXPECT_EQ(m_recognizer.calls.back(), "reset");
  }
}
} // namespace
} // namespace Vorn
