// The tool sweep record: a pocket block milled along its floor, its sweeps recorded and labelled
// with the block faces they lie on, through save, reload and rebuild.
#include "inprocess/Cam_ToolPathVolume.h"

#include "cam/ToolPath.h"
#include "inprocess/Cam_SIPW.h"
#include "inprocess/GeomAttr.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "support/CamFixture.h"
#include "support/SweepFixtures.h"
#include "volumes/Cam_VolumeFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace Vorn
{
namespace
{
using Cam::ToolPathVolume;
using Cam::SIPW::VERSION;

UString labelOf(tag_t face, VERSION v)
{
  UString text;
  Attr::GetUserAttribute(
      face, Cam::SIPW::MakeVersionedAttributeName(UString(Cam::SIPW::kNameOfProductFace), v),
      &text);
  return text;
}

UString sidOf(tag_t face)
{
  return ZOR_ask_sid_by_handle(Solid::ObjectOf(face));
}

std::string bytesOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Milled
{
  Vorn::Test::PocketSweeps sweeps;
  Vorn::Test::CamContext   cam;
  OPR*                     operation = nullptr;
};

// The block milled by one operation whose part geometry is the block.
Milled milledBlock(const char* name, bool toolAxis = true)
{
  Milled m;
  m.sweeps = Vorn::Test::MakePocketSweeps(name, toolAxis);
  Part::Context::SetWorkPart(m.sweeps.part);
  Vorn::Test::CamSetupSpec spec;
  spec.groups.push_back({"WORKPIECE", "MILL_geom", "", {}});
  spec.operations.push_back({"POCKET_MILLING", "PMOP", "", "", "WORKPIECE", "", {}});
  m.cam = Vorn::Test::BuildCamContext(spec, m.sweeps.part);
  EXPECT_TRUE(m.cam.Group("WORKPIECE")->set_tag_vla(3000, {m.sweeps.block}));
  m.operation = m.cam.Operation("POCKET_MILLING");
  return m;
}

// The faces of the record's bodies by their label number on the record.
std::map<int, tag_t> recordFaces(FEATURE_RECORD* record)
{
  std::map<int, tag_t> faces;
  for (tag_t body : Cam::SIPW::GetBodiesOfFeature(record))
  {
    std::vector<tag_t> list;
    VK_body_ask_faces_sm(body, list);
    for (tag_t face : list)
      if (FREF_face_label_s_t label; FREF_ask_face_label_of_face(face, &label))
        faces[label.label] = face;
  }
  return faces;
}

// What each face of the record is labelled with, by the kind of face: the block face it lies on
// and the words the label ends with.
struct Expected
{
  const char* words;
  int         count;
};

TEST(ToolPathVolume, PocketFacesAreLabelledWithTheBlockFaceAndHowTheyStandToTheAxis)
{
  Milled          m = milledBlock("sweep_pocket_v2");
  FEATURE_RECORD* record =
      ToolPathVolume::Create(m.operation, {m.sweeps.pocket, m.sweeps.chamfer}, VERSION::V2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Cam::SIPW::GetActiveMatchingScheme(record), VERSION::V2);
  EXPECT_EQ(Cam::SIPW::GetBestMatchingScheme(record), VERSION::V2);
  EXPECT_EQ(FREC_ask_displayed_legacy_name(record->Tag()), UString("Tool Path Volume"));

  const std::map<int, tag_t> faces = recordFaces(record);
  ASSERT_EQ(faces.size(), 12u); // two blocks of six faces, labelled 1 .. 12
  EXPECT_EQ(faces.begin()->first, 1);
  EXPECT_EQ(faces.rbegin()->first, 12);
  std::map<std::string, int> words;
  int                        unlabelled = 0;
  for (const auto& [n, face] : faces)
  {
    SCOPED_TRACE(n);
    EXPECT_TRUE(labelOf(face, VERSION::V0).empty()); // version 0 did not run
    EXPECT_TRUE(labelOf(face, VERSION::V1).empty());
    const UString label = labelOf(face, VERSION::V2);
    if (label.empty())
    {
      ++unlabelled;
      EXPECT_TRUE(Attr::UserName::Get(face).empty());
      continue;
    }
    const std::string text = label.str();
    words[text.substr(text.find(' ') + 1)]++;
    // The face shows the label in force as its name, in upper case.
    EXPECT_EQ(Attr::UserName::Get(face), label.to_upper());
  }
  EXPECT_EQ(words["Horizontal Plane"], 1); // the pocket floor
  EXPECT_EQ(words["Vertical Plane"], 4);   // the pocket walls
  EXPECT_EQ(words["Slanted Plane"], 1);    // the chamfer
  // The pocket sweep's top and the chamfer sweep's faces in the air lie on no block face.
  EXPECT_EQ(unlabelled, 6);

  // The floor's label names the pocket floor, the slanted one the chamfer.
  bool floorSeen = false, chamferSeen = false;
  for (const auto& [n, face] : faces)
  {
    const std::string text = labelOf(face, VERSION::V2).str();
    floorSeen   = floorSeen || text == sidOf(m.sweeps.pocketFloor).str() + " Horizontal Plane";
    chamferSeen = chamferSeen || text == sidOf(m.sweeps.chamferFace).str() + " Slanted Plane";
  }
  EXPECT_TRUE(floorSeen);
  EXPECT_TRUE(chamferSeen);
}

TEST(ToolPathVolume, VersionZeroRunsSchemesZeroAndTwoAndKeepsActiveZeroBestTwo)
{
  Milled          m      = milledBlock("sweep_pocket_v0");
  FEATURE_RECORD* record = ToolPathVolume::Create(m.operation, {m.sweeps.pocket}, VERSION::V0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Cam::SIPW::GetActiveMatchingScheme(record), VERSION::V0);
  EXPECT_EQ(Cam::SIPW::GetBestMatchingScheme(record), VERSION::V2);
  int labelled = 0;
  for (const auto& [n, face] : recordFaces(record))
  {
    const UString v0 = labelOf(face, VERSION::V0);
    EXPECT_TRUE(labelOf(face, VERSION::V1).empty());
    if (v0.empty())
    {
      EXPECT_TRUE(labelOf(face, VERSION::V2).empty());
      continue;
    }
    ++labelled;
    // Version 0 is the journal identifier alone; version 2 adds the words.
    EXPECT_EQ(v0.str().find(' '), std::string::npos) << v0.str();
    EXPECT_EQ(labelOf(face, VERSION::V2).str().rfind(v0.str() + " ", 0), 0u);
    // Version 0 is in force: the face shows it.
    EXPECT_EQ(Attr::UserName::Get(face), v0.to_upper());
  }
  EXPECT_EQ(labelled, 5);
}

TEST(ToolPathVolume, LabelsAndFaceReferencesSurviveSaveReloadAndRebuild)
{
  Milled          m      = milledBlock("sweep_reload");
  FEATURE_RECORD* record = ToolPathVolume::Create(m.operation, {m.sweeps.pocket}, VERSION::V2);
  ASSERT_NE(record, nullptr);
  std::map<int, std::string> before;
  for (const auto& [n, face] : recordFaces(record))
    before[n] = labelOf(face, VERSION::V2).str();
  const std::vector<tag_t> frefs = FREC_ask_body_tracking_data(record->Tag()).at(0).frefs;
  ASSERT_EQ(frefs.size(), 6u);

  // A rebuild makes the record's body anew: the labels come back on the new faces, numbered from
  // 1 again, and each face reference finds the face of its label.
  ASSERT_EQ(MODL_update_part(m.sweeps.part, nullptr, true), 0);
  std::map<int, tag_t> rebuilt = recordFaces(record);
  ASSERT_EQ(rebuilt.size(), 6u);
  EXPECT_EQ(rebuilt.begin()->first, 1);
  for (std::size_t i = 0; i < frefs.size(); ++i)
  {
    FREF_face_label_s_t label;
    ASSERT_TRUE(FREF_ask_label_of_fref(frefs[i], &label));
    EXPECT_EQ(FREF_ask_kt_eid_of_fref(frefs[i]), rebuilt.at(label.label));
  }
  // The rebuilt body carries the labels on its kernel faces; the host faces take them up again.
  for (const auto& [n, face] : rebuilt)
    EXPECT_EQ(labelOf(face, VERSION::V2).str(), before.at(n)) << n;

  const std::string path = ::testing::TempDir() + "sweep_reload.prt";
  PartFile::Save(m.sweeps.part, path);
  const tag_t loaded = PartFile::Load(path);
  tag_t       again  = NULL_TAG;
  for (tag_t frec : FREC_ask_frecs_of_part(loaded))
    if (dynamic_cast<ToolPathVolume*>(FREC_ask_parms_of_frec(frec)))
      again = frec;
  ASSERT_NE(again, NULL_TAG);
  FEATURE_RECORD* loadedRecord = FREC_ask_frec(again);
  EXPECT_EQ(Cam::SIPW::GetActiveMatchingScheme(loadedRecord), VERSION::V2);
  const auto* parms = dynamic_cast<ToolPathVolume*>(loadedRecord->Parms());
  ASSERT_NE(parms, nullptr);
  EXPECT_EQ(parms->GetNumberSolidBodies(), 1);
  EXPECT_NE(parms->GetOperation(), nullptr);
  const std::map<int, tag_t> reloaded = recordFaces(loadedRecord);
  ASSERT_EQ(reloaded.size(), 6u);
  for (const auto& [n, face] : reloaded)
    EXPECT_EQ(labelOf(face, VERSION::V2).str(), before.at(n)) << n;
}

TEST(ToolPathVolume, ASweepWithoutBodiesKeepsTheDiagnosticAndMakesNoBody)
{
  Milled          m      = milledBlock("sweep_empty");
  FEATURE_RECORD* record = ToolPathVolume::Create(m.operation, {}, VERSION::V2);
  ASSERT_NE(record, nullptr);
  const std::vector<FREC_diagnostic_t> diagnostics = FREC_ask_diagnostics(record->Tag());
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].code, 3935131);
  EXPECT_EQ(diagnostics[0].text,
            UString("Failed to generate sweep volume for operation POCKET_MILLING"));
  EXPECT_TRUE(Cam::SIPW::GetBodiesOfFeature(record).empty());
  EXPECT_TRUE(dynamic_cast<ToolPathVolume*>(record->Parms())->IsWithoutBody());
  // The history has nothing to build for it: an update leaves it in the part without failing.
  EXPECT_EQ(MODL_update_part(m.sweeps.part), 0);
  EXPECT_EQ(FEAT_ask_object_status(record->Tag()), FEAT_status_ok);
}

TEST(ToolPathVolume, AFailedBuildUndoesToTheMarkAndLeavesThePartAsItWas)
{
  Milled m = milledBlock("sweep_failed");
  // A swept body that is gone by the time the record is built: nothing can be copied.
  const tag_t       gone   = m.sweeps.pocket;
  const std::string before = ::testing::TempDir() + "sweep_failed_before.prt";
  const std::string after  = ::testing::TempDir() + "sweep_failed_after.prt";
  QB_ENTITY_delete(1, &gone);
  UPDATE_do_update();
  PartFile::Save(m.sweeps.part, before);
  EXPECT_EQ(ToolPathVolume::Create(m.operation, {gone}, VERSION::V2), nullptr);
  PartFile::Save(m.sweeps.part, after);
  EXPECT_EQ(bytesOf(before), bytesOf(after));
  for (tag_t frec : FREC_ask_frecs_of_part(m.sweeps.part))
    EXPECT_EQ(dynamic_cast<ToolPathVolume*>(FREC_ask_parms_of_frec(frec)), nullptr);
}

TEST(ToolPathVolume, ANullOperationMakesNothingAndLeavesNoMark)
{
  const std::size_t marks = UNDO_ask_marks().size();
  EXPECT_EQ(ToolPathVolume::Create(nullptr, {}, VERSION::V2), nullptr);
  EXPECT_EQ(UNDO_ask_marks().size(), marks);
}

TEST(ToolPathVolume, ALegacyRecordGetsVersionZeroAndItsOldLabelsConverted)
{
  Milled          m      = milledBlock("sweep_legacy");
  FEATURE_RECORD* record = ToolPathVolume::Create(m.operation, {m.sweeps.pocket}, VERSION::V2);
  ASSERT_NE(record, nullptr);
  // As a record of before the schemes: no version attributes, the label as the face's name.
  Attr::RemoveUserAttribute(record->Tag(), UString(Cam::SIPW::kActiveVersionName), 3);
  Attr::RemoveUserAttribute(record->Tag(), UString(Cam::SIPW::kBestVersionName), 3);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(m.sweeps.pocket, faces);
  for (tag_t face : faces)
    for (VERSION v : Cam::SIPW::GetSupportedVersions())
      Attr::RemoveUserAttribute(
          face, Cam::SIPW::MakeVersionedAttributeName(UString(Cam::SIPW::kNameOfProductFace), v),
          5);
  Attr::UserName::Set(faces.front(), UString("OLD LABEL"));
  ASSERT_FALSE(Cam::SIPW::HasMatchingSchemes(record));

  ASSERT_EQ(MODL_update_part(m.sweeps.part, nullptr, true), 0);
  EXPECT_TRUE(Cam::SIPW::HasMatchingSchemes(record));
  EXPECT_EQ(Cam::SIPW::GetActiveMatchingScheme(record), VERSION::V0);
  EXPECT_EQ(Cam::SIPW::GetBestMatchingScheme(record), VERSION::V0);
  EXPECT_EQ(labelOf(faces.front(), VERSION::V0), UString("OLD LABEL"));
  EXPECT_TRUE(Attr::UserName::Get(faces.front()).empty());
}

TEST(ToolPathVolume, VersionReadersFollowTheStoredValue)
{
  Milled          m      = milledBlock("sweep_versions");
  FEATURE_RECORD* record = ToolPathVolume::Create(m.operation, {m.sweeps.pocket}, VERSION::V2);
  ASSERT_NE(record, nullptr);
  const struct
  {
    int     stored;
    VERSION read;
  } cases[] = {{1, VERSION::V1}, {0, VERSION::V0}, {7, VERSION::V2}, {-4, VERSION::V0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.stored);
    Attr::SetUserAttribute(record->Tag(), UString(Cam::SIPW::kBestVersionName), c.stored);
    EXPECT_EQ(Cam::SIPW::GetBestMatchingScheme(record), c.read);
  }
  Attr::RemoveUserAttribute(record->Tag(), UString(Cam::SIPW::kBestVersionName), 3);
  EXPECT_EQ(Cam::SIPW::GetBestMatchingScheme(record), VERSION::V0); // bodies, no attribute

  // Version 2 numbers faces in one order whatever order the kernel gives them in.
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(m.sweeps.pocket, faces);
  std::vector<tag_t>          reversed(faces.rbegin(), faces.rend()), none;
  Cam::SIPW::MatchingSchemeV2 v2(VERSION::V2);
  v2.SortFacesForLabeling(record, faces);
  v2.SortFacesForLabeling(record, reversed);
  v2.SortFacesForLabeling(record, none);
  EXPECT_EQ(faces, reversed);
  EXPECT_TRUE(none.empty());

  // A record without bodies reads as the newest version.
  FEATURE_RECORD* empty = ToolPathVolume::Create(m.operation, {}, VERSION::V0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Cam::SIPW::GetActiveMatchingScheme(empty), VERSION::V2);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// The tool-path calculator writes each swept face's tool axis through the writer this subsystem
// registered: a flat mill moved once along x sweeps faces that all read back +z.
TEST(ToolPathVolume, EachSweptFaceReadsBackTheToolAxisOfItsMotion)
{
  const tag_t part = PART_create_part("swept_axis", PART_millimetres);
  Part::Context::SetWorkPart(part);
  Vorn::Test::CamSetupSpec spec;
  spec.tools.push_back({"MILL_D10", 1, 0, "", {{}, {{1000, 10.0}, {1001, 30.0}}, {}}});
  spec.operations.push_back({"SLOT_MILLING", "PMOP", "", "", "", "MILL_D10", {}});
  const Vorn::Test::CamContext cam       = Vorn::Test::BuildCamContext(spec, part);
  OPR*                         operation = cam.Operation("SLOT_MILLING");
  PATH_entity*                 path      = PATH_ud_entityFactory::object(part, 2, false);
  PATH_motion_record_s         move;
  move.end = {-25.0, 0.0, 15.0};
  path->add_event(PATH_create_motion(part, 1, move));
  move.end = {25.0, 0.0, 15.0};
  path->add_event(PATH_create_motion(part, 2, move));
  ASSERT_TRUE(OPR_set_tool_path(operation, path));

  const std::vector<int> bodies = Cam::VolumeFactory::GetInstance()->CreateVolumes(operation);
  ASSERT_FALSE(bodies.empty());
  for (int body : bodies)
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(static_cast<tag_t>(body), faces);
    ASSERT_FALSE(faces.empty());
    for (tag_t face : faces)
      EXPECT_TRUE(::GeomAttr::GetVectorAttributeValue(face, Cam::SIPW::kToolAxisOfMotion)
                      .Equals(Math::Vector3(0.0, 0.0, 1.0), 1e-9));
  }
}
} // namespace
} // namespace Vorn
