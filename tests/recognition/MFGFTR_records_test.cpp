// The manufacturing-feature records of the oldest part files: written into a part file as the
// host's loader would find them, reloaded, queried, compared and measured again when the model's
// history changes the faces they name.
#include "recognition/MFGFTR.h"

#include "cam/Cobj.h"
#include "feature_groups/FBM_geom_names.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "process/Cam_AttributeValue.h"
#include "support/KernelFixtures.h"
#include "support/ModelFixtures.h"
#include "support/PartFileDoctor.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using Cam::IValue;
namespace VT = ::Vorn::Test;

// The class id picks which record class the factory makes; a ferrowin record comes back through
// the same base pointer. The part is bound by init_object before the name is set, and the record
// starts without items, which callers append with addItem.
MFGFTR* makeRecord(tag_t part, const char* name, bool ferrowin = false)
{
  auto* record = dynamic_cast<MFGFTR*>(OM::ObjectFactory::CreateObject(
      ferrowin ? MFGFTR_ferrowin::ThisClassId : MFGFTR::ThisClassId, 1, nullptr));
  record->init_object(part);
  record->SetName(UString(name));
  return record;
}

// Items stand in the record in the order of the calls. Tests rely on that order, both when they
// read an item by index and when two items hold the same attribute name.
MFGFTR_item* addItem(MFGFTR* record, tag_t face, int faceType = 0)
{
  auto* item = dynamic_cast<MFGFTR_item*>(
      OM::ObjectFactory::CreateObject(MFGFTR_item::ThisClassId, 1, nullptr));
  item->init_object(record->Tag());
  // The present count is the index of the new item: a record with one item takes the next at index
  // 1.
  Cam::Schema::SetReferenceElement(record, MFGFTR::itemsAttId,
                                   Cam::Schema::GetArrayCount(record, MFGFTR::itemsAttId), item);
  item->set_face_tag(face);
  item->set_face_type(faceType);
  return item;
}

// The value object is created under the record's tag, while the item holds the name, the
// measurement code and the reference to it. Setting a name the item already has replaces the
// value.
void setDouble(MFGFTR* record, MFGFTR_item* item, const char* name, int code, double value)
{
  item->set_attribute(UString(name), code, IValue::VT_DOUBLE,
                      COBJ_doubleFactory::object(record->Tag(), value));
}

// Starting from NaN makes a failed lookup fail the caller's comparison too, since NaN is neither
// equal nor near to any number. EXPECT is used because an ASSERT cannot return from a function
// that has a result.
double storedDouble(const MFGFTR* record, const char* name)
{
  double value = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(record->ask_attribute_double_value(UString(name), value)) << name;
  return value;
}

// The faces of a body whose surface is of the kernel class, with the surface's location.
struct SurfaceFace
{
  tag_t  face = NULL_TAG;
  double location[3]{};
};
// Surfaces other than cylinders and cones would come back with a zero location, as a basis is read
// for those two classes alone.
std::vector<SurfaceFace> facesOfClass(tag_t body, int surfaceClass)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  EXPECT_EQ(QB_BODY_ask_faces(body, &n, &faces), QB_ERROR_no_errors);
  std::vector<SurfaceFace> found;
  for (int i = 0; i < n; ++i)
  {
    QB_SURF_t surf = NULL_TAG;
    int       kind = 0;
    // A face whose surface cannot be asked is passed over like one of another class, so callers
    // check how many faces they got before they index them.
    if (QB_FACE_ask_surf(faces[i], &surf) != QB_ERROR_no_errors ||
        QB_ENTITY_ask_class(surf, &kind) != QB_ERROR_no_errors || kind != surfaceClass)
      continue;
    SurfaceFace   f{faces[i], {}};
    QB_AXIS2_sf_t basis{};
    if (kind == QB_CLASS_cyl)
    {
      QB_CYL_sf_t cyl{};
      QB_CYL_ask(surf, &cyl);
      basis = cyl.basis_set;
    }
    else if (kind == QB_CLASS_cone)
    {
      QB_CONE_sf_t cone{};
      QB_CONE_ask(surf, &cone);
      basis = cone.basis_set;
    }
    // The kernel works in metres and the tests in millimetres: a hole axis at 0.030 is kept as
    // 30.0, the figure the tests look for.
    for (int k = 0; k < 3; ++k)
      f.location[k] = basis.location.coord[k] * 1000.0;
    found.push_back(f);
  }
  // The array belongs to the kernel and must go back through its own free; the tags needed have
  // been copied by now.
  QB_MEMORY_free(faces);
  return found;
}

// The base feature's body also carries the walls of the holes cut into it, so it is the one to
// search for cylinders and cones.
tag_t bodyOf(const VT::ModelFixture& m)
{
  return FREC_ask_body_of_frec(m.base);
}

// A file left by an earlier run is removed, so a load cannot quietly read old data if the save
// wrote nothing.
std::string tempPath(const char* name)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "mfgftr";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::filesystem::remove(path);
  return path;
}

// A wrong count is recorded as a failure but does not stop the test. With no record the result is
// null, which callers must check before use; with several it is the first.
MFGFTR* onlyRecordOf(tag_t part, int classId = MFGFTR::ThisClassId)
{
  const std::vector<tag_t> records = PART_cycle_objects(part, classId);
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? nullptr : OM::TagToTypedPointer<MFGFTR>(records.front());
}

// The index is checked by at(), which throws when the record has fewer items instead of reading
// past the end.
MFGFTR_item* itemOf(const MFGFTR* record, int i)
{
  return OM::TagToTypedPointer<MFGFTR_item>(record->ask_mfgftr_items().at(i));
}

TEST(MFGFTR_names, AttributeNamesCompareIgnoringCaseAfterTheirLastColon)
{
  struct Case
  {
    const char* a;
    const char* b;
    bool        same;
  };
  // "A:B:DEPTH" and "X:depth" are cut to DEPTH and depth, which match. "DEPTH:" leaves an empty
  // text, which differs from DEPTH but equals what "" and ":" leave. A space does not separate, so
  // "HOLE DEPTH" stays whole.
  for (const Case& c : {Case{"DEPTH", "depth", true}, Case{"HOLE:DEPTH", "Depth", true},
                        Case{"A:B:DEPTH", "X:depth", true}, Case{"DEPTH:", "DEPTH", false},
                        Case{"HOLE DEPTH", "DEPTH", false}, Case{"", ":", true}})
    EXPECT_EQ(FBM_geom_is_same_attr_name(UString(c.a), UString(c.b)), c.same)
        << c.a << " / " << c.b;
  // With checking on, a null name is reported and answered with false. The reports are cleared
  // first so that the single one counted comes from this call.
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  const UString name("DEPTH");
  EXPECT_FALSE(FBM_geom_is_same_attr_name(nullptr, &name));
  EXPECT_EQ(System::Assert::Reports().size(), 1u);
  // The level is a global, so it is put back for the tests that follow.
  MACH__checking_level = 0;
}

// A simple hole's record is stored, reloaded and measured again when the history lengthens the
// hole: by 0.5 it follows, by 1e-11 it keeps what it holds; the new value is saved.
TEST(MFGFTR_records, SimpleHoleDepthFollowsTheHistoryThroughSaveAndReload)
{
  VT::ModelFixture m   = VT::MakeBlindDrilledPart("legacy_simple", 20.0);
  const auto       cyl = facesOfClass(bodyOf(m), QB_CLASS_cyl);
  ASSERT_EQ(cyl.size(), 1u);
  MFGFTR*      record = makeRecord(m.part, "SIMPLE_HOLE");
  MFGFTR_item* item   = addItem(record, cyl[0].face, 1);
  // DIAMETER is set before DEPTH, which puts DEPTH at index 1 of the item; the check on the value
  // object further down depends on this.
  setDouble(record, item, "DIAMETER", 1, 10.0);
  setDouble(record, item, "DEPTH", 2, 20.0);
  const std::string path = tempPath("simple.prt");
  PartFile::Save(m.part, path);

  const tag_t part = PartFile::Load(path);
  MFGFTR*     read = onlyRecordOf(part);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName().str(), "SIMPLE_HOLE");
  EXPECT_DOUBLE_EQ(storedDouble(read, "DEPTH"), 20.0);
  EXPECT_EQ(read->ask_list_of_faces().size(), 1u);
  // The features come in history order, the base body first and the hole second.
  const std::vector<tag_t> frecs = FREC_ask_frecs_of_part(part);
  ASSERT_EQ(frecs.size(), 2u);
  const tag_t hole = frecs[1];

  FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDepth, 20.5);
  // The test does not queue the record itself: the change in the history has to do that. The
  // values are read after both the model update and the object update have run.
  VT::UpdateOrThrow(part);
  UPDATE_do_update();
  EXPECT_NEAR(storedDouble(read, "DEPTH"), 20.5, 1e-9);
  EXPECT_NEAR(storedDouble(read, "DIAMETER"), 10.0, 1e-9);
  EXPECT_EQ(read->ask_list_of_faces(),
            std::vector<tag_t>{facesOfClass(FREC_ask_body_of_frec(frecs[0]), QB_CLASS_cyl)[0].face})
      << "the item follows the wall the history made again";
  const MFGFTR_item* first = itemOf(read, 0);
  EXPECT_EQ(first->ask_num_attributes(), 2) << "the values were replaced, not added";
  // A new value means a new value object, so the tag tells whether the update wrote anything, even
  // where the numbers would look the same.
  const tag_t depthValue = first->ask_value(1)->Tag();

  // The step of 1e-11 is far above the spacing of doubles near 20.5, about 3.6e-15, so the hole's
  // depth really changes and it is the tolerance that holds the record back.
  FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDepth, 20.5 + 1e-11);
  VT::UpdateOrThrow(part);
  UPDATE_do_update();
  EXPECT_EQ(first->ask_value(1)->Tag(), depthValue) << "a change below 1e-10 is none";

  const std::string again = tempPath("simple_again.prt");
  PartFile::Save(part, again);
  const MFGFTR* reread = onlyRecordOf(PartFile::Load(again));
  ASSERT_NE(reread, nullptr);
  EXPECT_NEAR(storedDouble(reread, "DEPTH"), 20.5, 1e-9);
}

// A countersink's record: the hole depth is the cone's length plus the cylinder's, the angle
// the cone's included angle. The other product's record with the same data never changes.
TEST(MFGFTR_records, CountersinkMeasuredFromItsConeAndCylinderOtherProductsRecordLeftAlone)
{
  VT::ModelFixture m        = VT::MakePlateWithHoles("legacy_csink");
  const auto       cones    = facesOfClass(bodyOf(m), QB_CLASS_cone);
  tag_t            cylinder = NULL_TAG;
  // The plate has several holes. The cylinder wanted lies under the cone and is told from the
  // others by its axis at x = 30.
  for (const SurfaceFace& f : facesOfClass(bodyOf(m), QB_CLASS_cyl))
    if (std::fabs(f.location[0] - 30.0) < 1e-6)
      cylinder = f.face;
  ASSERT_EQ(cones.size(), 1u);
  ASSERT_NE(cylinder, NULL_TAG);

  std::vector<MFGFTR*> records;
  // Both records get the same faces, names and values, so the class is the one thing that can make
  // their results differ.
  for (const bool ferrowin : {false, true})
  {
    MFGFTR*      record = makeRecord(m.part, "COUNTER_SUNK_HOLE", ferrowin);
    MFGFTR_item* sink   = addItem(record, cones[0].face, 2);
    addItem(record, cylinder, 1);
    // The four values sit on the cone's item and carry the same code 2, yet an angle, diameters
    // and a depth are expected back. For this record name the measurement therefore goes by
    // attribute name and not by code.
    for (const char* name : {"C-SINK DIAMETER", "C-SINK ANGLE", "HOLE DIAMETER", "HOLE DEPTH"})
      setDouble(record, sink, name, 2, 0.0);
    records.push_back(record);
  }
  const std::string path = tempPath("csink.prt");
  PartFile::Save(m.part, path);
  const tag_t          part = PartFile::Load(path);
  std::vector<MFGFTR*> read;
  // Asking for the base class also returns records of the derived class, hence two.
  for (const tag_t tag : PART_cycle_objects(part, MFGFTR::ThisClassId))
    read.push_back(OM::TagToTypedPointer<MFGFTR>(tag));
  ASSERT_EQ(read.size(), 2u);
  // Nothing in the history changes after the load, so the records are queued by hand. Both are
  // queued, otherwise the zeros of the second would merely show that it was not updated.
  for (MFGFTR* record : read)
    UPDATE_log_object_to_update(record);
  UPDATE_do_update();

  // The order in which the part lists the two records is not relied on.
  const bool    firstIsOurs = dynamic_cast<MFGFTR_ferrowin*>(read[0]) == nullptr;
  const MFGFTR* ours        = firstIsOurs ? read[0] : read[1];
  const MFGFTR* theirs      = firstIsOurs ? read[1] : read[0];
  // 90 degrees from diameter 20 down to 10: the cone spans 5, the cylinder the other 15.
  EXPECT_NEAR(storedDouble(ours, "HOLE DEPTH"), 20.0, 1e-9);
  EXPECT_NEAR(storedDouble(ours, "C-SINK ANGLE"), 90.0, 1e-9);
  EXPECT_NEAR(storedDouble(ours, "HOLE DIAMETER"), 10.0, 1e-9);
  // The cone runs from diameter 20 to 10, and the check accepts a diameter measured anywhere
  // between those ends.
  const double sinkDiameter = storedDouble(ours, "C-SINK DIAMETER");
  EXPECT_TRUE(sinkDiameter >= 10.0 - 1e-9 && sinkDiameter <= 20.0 + 1e-9) << sinkDiameter;
  // Exact comparison is right here, because an untouched value must still be the 0.0 that was
  // written.
  for (const char* name : {"C-SINK DIAMETER", "C-SINK ANGLE", "HOLE DIAMETER", "HOLE DEPTH"})
    EXPECT_EQ(storedDouble(theirs, name), 0.0) << name;
}

// Gives each test a fresh plate with holes and the list of its cylinder faces. Tests may use
// indices 0 to 2 without checking, as SetUp asserts at least three; a failure there keeps the test
// body from running.
class MFGFTR_queries : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_model = VT::MakePlateWithHoles("legacy_queries");
    m_faces = facesOfClass(bodyOf(m_model), QB_CLASS_cyl);
    ASSERT_GE(m_faces.size(), 3u);
  }
  // Done here so that the global checking level is reset even when an ASSERT leaves a test early.
  void TearDown() override { MACH__checking_level = 0; }

  VT::ModelFixture         m_model;
  std::vector<SurfaceFace> m_faces;
};

TEST_F(MFGFTR_queries, NamesTypesAndValuesAcrossItems)
{
  // Both items carry "B" with different values, 1.0 and 3.0, so an answer shows which item it was
  // read from.
  MFGFTR*      record = makeRecord(m_model.part, "STEP_HOLE");
  MFGFTR_item* a      = addItem(record, m_faces[0].face, 1);
  MFGFTR_item* b      = addItem(record, m_faces[1].face, 2);
  setDouble(record, a, "B", 1, 1.0);
  setDouble(record, b, "A", 1, 2.0);
  setDouble(record, b, "B", 1, 3.0);
  a->set_attribute(UString("COUNT"), 9, IValue::VT_INTEGER,
                   COBJ_integerFactory::object(record->Tag(), 4));
  b->set_attribute(UString("THRU"), 9, IValue::VT_BOOL,
                   COBJ_boolFactory::object(record->Tag(), true));
  b->set_attribute(UString("NOTE"), 9, IValue::VT_USTRING,
                   COBJ_stringFactory::object(record->Tag(), UString("Deburr")));

  // Six attributes give five names, as the shared "B" is listed once. The names are sorted: "A"
  // comes first although "B" was set before it.
  const std::vector<UString> names = record->ask_attribute_names();
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0].str(), "A");
  EXPECT_EQ(names[1].str(), "B");
  EXPECT_EQ(storedDouble(record, "b"), 1.0) << "the first item that has it answers";
  int type = -1;
  EXPECT_TRUE(record->ask_attribute_type(UString("thru"), type));
  EXPECT_EQ(type, IValue::VT_BOOL);
  int count = 0;
  EXPECT_TRUE(record->ask_attribute_integer_value(UString("COUNT"), count));
  EXPECT_EQ(count, 4);
  bool thru = false;
  EXPECT_TRUE(record->ask_attribute_bool_value(UString("THRU"), thru));
  EXPECT_TRUE(thru);
  UString note;
  EXPECT_TRUE(record->ask_attribute_string_value(UString("note"), note));
  EXPECT_EQ(note.str(), "Deburr");
  // The name exists but holds a string. A typed query fails on another type and does not convert.
  double wrongType = 0.0;
  EXPECT_FALSE(record->ask_attribute_double_value(UString("NOTE"), wrongType));
  EXPECT_FALSE(record->has_attribute(UString("DEPTH")));

  // Set twice under names differing in case: one entry, the new value, the old value deleted.
  const tag_t old = a->ask_value(0)->Tag();
  // The item keeps two entries, B and COUNT. The new code 7 is dropped in favour of the 1 set
  // first.
  setDouble(record, a, "b", 7, 5.0);
  EXPECT_EQ(a->ask_num_attributes(), 2);
  EXPECT_EQ(a->ask_base_attribute(0), 1) << "the measurement code stays";
  EXPECT_EQ(storedDouble(record, "B"), 5.0);
  // The replaced value is gone at once, without an update run; a tag whose object is deleted
  // resolves to null.
  EXPECT_EQ(TAG_ask_pointer_of_tag(old), nullptr);
  // With the first item's "B" removed, the lookup goes on to the second item and finds its 3.0.
  a->remove_attribute(UString("B"));
  EXPECT_EQ(a->ask_num_attributes(), 1);
  EXPECT_EQ(storedDouble(record, "B"), 3.0);

  EXPECT_EQ(record->ask_item_type(m_faces[1].face), 2);
  // The third cylinder belongs to no item, which is answered with null and not reported as an
  // error.
  EXPECT_EQ(record->ask_item(m_faces[2].face), nullptr);
  EXPECT_TRUE(record->IsEntityMember(m_faces[0].face));
  EXPECT_FALSE(record->IsEntityMember(m_faces[2].face));
  int    n     = 0;
  tag_t* faces = nullptr;
  record->ask_list_of_faces(&n, &faces);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(faces[0], m_faces[0].face);
  // This overload hands out an allocated array that the caller must free; the overload returning a
  // vector needs no such care.
  SM_free(faces);

  // The converter of older NC feature records reads the record through its interface.
  const auto* legacy =
      dynamic_cast<const ILegacyManufacturingFeature*>(static_cast<OM::Object*>(record));
  // The detour over OM::Object makes the cast a run-time lookup, as it is for a reader that holds
  // nothing more than an object.
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->ask_list_of_faces().size(), 2u);

  // Deleting the record deletes its items and their values.
  const tag_t itemTag = a->Tag(), valueTag = b->ask_value(0)->Tag();
  // Logging queues the deletion and the update carries it out. Tags were kept for the check
  // because pointers to the deleted objects would dangle.
  UPDATE_log_object_to_delete(record);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(itemTag), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(valueTag), nullptr);
}

TEST_F(MFGFTR_queries, EqualRecordsAgreeWithinOneTenBillionth)
{
  // Varies the depth, the note and the second face, so that each unequal pair below differs from
  // the base in a single respect.
  const auto make = [&](double depth, const char* note, tag_t secondFace)
  {
    MFGFTR*      record = makeRecord(m_model.part, "SIMPLE_HOLE");
    MFGFTR_item* item   = addItem(record, m_faces[0].face, 1);
    addItem(record, secondFace, 1);
    setDouble(record, item, "DEPTH", 2, depth);
    item->set_attribute(UString("NOTE"), 9, IValue::VT_USTRING,
                        COBJ_stringFactory::object(record->Tag(), UString(note)));
    return record;
  };
  const tag_t   f1   = m_faces[1].face;
  const MFGFTR* base = make(20.0, "deburr", f1);
  // Two differences at once still count as equal: 1e-11 is below the tolerance of 1e-10, and texts
  // compare without regard to case. The next line's 1e-9 is ten times the tolerance.
  EXPECT_TRUE(base->IsEqual(make(20.0 + 1e-11, "DEBURR", f1)));
  EXPECT_FALSE(base->IsEqual(make(20.0 + 1e-9, "deburr", f1)));
  EXPECT_FALSE(base->IsEqual(make(20.0, "ream", f1)));
  EXPECT_FALSE(base->IsEqual(make(20.0, "deburr", m_faces[2].face)));
  // Ordered comparisons with NaN are false, so a check for a difference above the tolerance passes
  // it while a check for one within the tolerance would not. Rewriting the comparison the other
  // way round would break this case.
  EXPECT_TRUE(make(std::numeric_limits<double>::quiet_NaN(), "deburr", f1)->IsEqual(base))
      << "a value that is no number is not compared";
}

// Records the host loaded damaged or short: queries answer nothing (reported when checking is
// on), and the update measures nothing and leaves the record as it was.
TEST_F(MFGFTR_queries, EmptyOrShortRecordsAnswerNothingAndUpdateLeavesThemAlone)
{
  MACH__checking_level = 1;
  // Cleared so that the first report examined below stems from the queries on the empty record.
  System::Assert::ClearReports();
  MFGFTR* empty = makeRecord(m_model.part, "SIMPLE_HOLE");
  EXPECT_TRUE(empty->ask_attribute_names().empty());
  EXPECT_FALSE(empty->has_attribute(UString("DEPTH")));
  EXPECT_TRUE(empty->ask_list_of_faces().empty());
  // A record counts as suppressed when its faces are all asleep; having no faces at all must not
  // satisfy that.
  EXPECT_FALSE(empty->IsSuppressed());
  EXPECT_TRUE(empty->IsFullyLoaded());
  const std::vector<System::Assert::Report> reports = System::Assert::Reports();
  ASSERT_FALSE(reports.empty());
  // The report holds the failed condition and the message, joined by a line break.
  EXPECT_EQ(reports[0].text, "num_items > 0\nManufacturing feature has no items in it");

  // A counterbore needs three items; with one the update leaves it as it was.
  MFGFTR*      shortRecord = makeRecord(m_model.part, "COUNTER_BORE_HOLE");
  MFGFTR_item* item        = addItem(shortRecord, m_faces[0].face, 1);
  setDouble(shortRecord, item, "HOLE DEPTH", 2, 1.0);
  // The empty and the short record go through one update run, which has to get past both without
  // throwing.
  for (MFGFTR* record : {empty, shortRecord})
    UPDATE_log_object_to_update(record);
  EXPECT_NO_THROW(UPDATE_do_update());
  EXPECT_EQ(storedDouble(shortRecord, "HOLE DEPTH"), 1.0);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// A record of another name is measured by the codes its double values carry, face by face: on a
// cone 0, 2 and 3, on a cylinder 1 and 2; a value of another type or code is left alone. A record
// whose faces are all asleep is not measured.
TEST_F(MFGFTR_queries, OtherNamesAreMeasuredByTheirCodesAndSleepingRecordsNot)
{
  const auto cones = facesOfClass(bodyOf(m_model), QB_CLASS_cone);
  ASSERT_EQ(cones.size(), 1u);
  tag_t cylinder = NULL_TAG;
  for (const SurfaceFace& f : m_faces)
    if (std::fabs(f.location[0] - 30.0) < 1e-6)
      cylinder = f.face;
  ASSERT_NE(cylinder, NULL_TAG);

  // This name has no measurement of its own, unlike the hole names used elsewhere, so the codes
  // decide.
  MFGFTR*      record = makeRecord(m_model.part, "TAPERED_ENTRY");
  MFGFTR_item* sink   = addItem(record, cones[0].face, 2);
  MFGFTR_item* wall   = addItem(record, cylinder, 1);
  // Values that should be measured start at 0.0 and those that should be left alone at -1.0, so a
  // wrongly written or skipped value shows.
  setDouble(record, sink, "ANGLE", 3, 0.0);
  setDouble(record, sink, "SINK LENGTH", 2, 0.0);
  // Code 1 gives the diameter on a cylinder but is not answered on a cone, so this value must
  // stay.
  setDouble(record, sink, "WRONG FACE", 1, -1.0);
  setDouble(record, wall, "BORE", 1, 0.0);
  setDouble(record, wall, "LENGTH", 2, 0.0);
  setDouble(record, wall, "UNKNOWN", 7, -1.0);
  // Code 2 is one the cylinder does answer; the string type alone keeps this value from being
  // overwritten.
  wall->set_attribute(UString("TEXT"), 2, IValue::VT_USTRING,
                      COBJ_stringFactory::object(record->Tag(), UString("as written")));

  MFGFTR*      sleeping = makeRecord(m_model.part, "SIMPLE_HOLE");
  MFGFTR_item* asleep   = addItem(sleeping, m_faces[0].face, 1);
  setDouble(sleeping, asleep, "DEPTH", 2, 0.0);
  // The state is set on the face, and the record derives its own from it. The other record stays
  // awake because its cone face is still alive.
  PART_set_entity_state(m_faces[0].face, PART_state_asleep);
  EXPECT_TRUE(sleeping->IsSuppressed());
  EXPECT_FALSE(record->IsSuppressed());

  for (MFGFTR* r : {record, sleeping})
    UPDATE_log_object_to_update(r);
  UPDATE_do_update();
  EXPECT_NEAR(storedDouble(record, "ANGLE"), 90.0, 1e-9);
  EXPECT_NEAR(storedDouble(record, "SINK LENGTH"), 5.0, 1e-9);
  EXPECT_EQ(storedDouble(record, "WRONG FACE"), -1.0);
  EXPECT_NEAR(storedDouble(record, "BORE"), 10.0, 1e-9);
  // The cylinder's own length is 15. The countersink record of the same hole reports a depth of 20
  // because it adds the cone's 5; measuring by codes looks at one face at a time.
  EXPECT_NEAR(storedDouble(record, "LENGTH"), 15.0, 1e-9);
  EXPECT_EQ(storedDouble(record, "UNKNOWN"), -1.0);
  UString text;
  EXPECT_TRUE(record->ask_attribute_string_value(UString("TEXT"), text));
  EXPECT_EQ(text.str(), "as written");
  EXPECT_EQ(storedDouble(sleeping, "DEPTH"), 0.0);
  PART_set_entity_state(m_faces[0].face, PART_state_alive);
}

// A wall the history takes away (its hole suppressed) leaves its item without face: the record
// stays with its values and measures nothing.
TEST_F(MFGFTR_queries, AWallTheHistoryTakesAwayLeavesTheItemWithoutFace)
{
  tag_t simple = NULL_TAG;
  // The plain hole has its axis at x = -30, so adding 30 brings the wanted location to zero.
  for (const SurfaceFace& f : m_faces)
    if (std::fabs(f.location[0] + 30.0) < 1e-6)
      simple = f.face;
  ASSERT_NE(simple, NULL_TAG);
  MFGFTR*      record = makeRecord(m_model.part, "SIMPLE_HOLE");
  MFGFTR_item* item   = addItem(record, simple, 1);
  // The stored 3.0 is deliberately not the hole's real depth of 20: it shows first that the value
  // is kept, then that it is measured.
  setDouble(record, item, "DEPTH", 2, 3.0);

  SUP_set_suppress_frec(m_model.features[0], true);
  VT::UpdateOrThrow(m_model.part);
  UPDATE_do_update();
  // The item itself survives with a null face, and the list of faces leaves such an item out.
  EXPECT_EQ(item->ask_face_tag(), NULL_TAG);
  EXPECT_TRUE(record->ask_list_of_faces().empty());
  EXPECT_EQ(storedDouble(record, "DEPTH"), 3.0);

  // Brought back, the wall is taken up again when the record next updates.
  SUP_set_suppress_frec(m_model.features[0], false);
  VT::UpdateOrThrow(m_model.part);
  // The suppression reached the record without help, whereas here the test queues the record by
  // hand.
  UPDATE_log_object_to_update(record);
  UPDATE_do_update();
  ASSERT_NE(item->ask_face_tag(), NULL_TAG);
  EXPECT_NEAR(storedDouble(record, "DEPTH"), 20.0, 1e-9);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// Files of older writers name the records by their old schema and class names and load as
// records; a file whose record is damaged is refused with the part file's error and loads nothing.
TEST_F(MFGFTR_queries, OlderNamesLoadAndADamagedRecordIsRefused)
{
  MFGFTR*      record = makeRecord(m_model.part, "SIMPLE_HOLE");
  MFGFTR_item* item   = addItem(record, m_faces[0].face, 1);
  setDouble(record, item, "DEPTH", 2, 20.0);
  const std::string path = tempPath("older.prt");
  PartFile::Save(m_model.part, path);
  // SQL's substr counts from one, so starting at 7 drops the six characters of a leading "Vorn::".
  // The WHERE clause still sees the old schema value, as an UPDATE evaluates it before assigning.
  VT::DoctorPartFile(path, "UPDATE classes SET schema = 'MFGFTR', name = substr(name, 7)"
                           " WHERE schema = 'Vorn::MFGFTR';");
  const MFGFTR* read = onlyRecordOf(PartFile::Load(path));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(storedDouble(read, "DEPTH"), 20.0);
  EXPECT_EQ(read->ask_item_type(read->ask_list_of_faces().at(0)), 1);

  const std::string damaged = tempPath("damaged.prt");
  PartFile::Save(m_model.part, damaged);
  // The stored attribute gets another type and a text that does not fit, while the rest of the
  // file stays readable; the loader must notice this by itself.
  VT::DoctorPartFile(damaged, "UPDATE attributes SET type = 13, value = 'x' WHERE number = 2005;");
  // Parts from the earlier steps are still open, so the count is compared with its value before
  // the load and not with a fixed number.
  const std::size_t parts = PART_cycle_parts_in_world().size();
  try
  {
    PartFile::Load(damaged);
    // Reached when no exception comes; without it a load that succeeds would pass unnoticed.
    ADD_FAILURE() << "a damaged record loaded";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Part::kErrorDamaged) << e.what();
  }
  // A refused load must not leave a half-built part in the session.
  EXPECT_EQ(PART_cycle_parts_in_world().size(), parts);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// An older recognised NC feature record points to a legacy record in its feature record list: on
// loading it takes over the legacy record's faces, coordinate values and attribute values, and the
// legacy record goes with its items and values.
TEST(MFGFTR_conversion, AnOlderRecognisedRecordTakesOverTheLegacyRecord)
{
  OM::ResetSessionForTesting();
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.DefineType(
      "SIMPLE_HOLE", "",
      {{"DIAMETER", IValue::VT_DOUBLE, true}, {"DEPTH", IValue::VT_DOUBLE, true}});
  // The recogniser is a fake, but its attributes come from the product's own factory with the
  // declared value type, so the conversion has real attributes to fill.
  recognizer.makeAttribute = [](OM::TaggedObject* root, const auto& member)
  {
    return Cam::AttributeOverrideFactory::CreateAttribute(root, UString(member.name.c_str()),
                                                          IValue::ValueType(member.valueType));
  };
  recognizer.Install();
  const tag_t part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  const tag_t body = VT::MakeBlindDrilledHole(0.001, {}, 10.0, 20.0).body;
  // The body is placed in the part so that it is saved along with the records that refer to its
  // wall.
  Kernel::SetBodyPart(body, part);
  const auto walls = facesOfClass(body, QB_CLASS_cyl);
  ASSERT_EQ(walls.size(), 1u);

  MFGFTR*      legacy = makeRecord(part, "SIMPLE_HOLE");
  MFGFTR_item* item   = addItem(legacy, walls[0].face, 1);
  // The two orientation triples, (0, 0, -1) and (1, 0, 0), are perpendicular unit vectors and so
  // can make a frame. The last two names are the attributes defined for the type above.
  const struct
  {
    const char* name;
    double      value;
  } values[] = {{"X_ORIENTATION_D", 0.0}, {"Y_ORIENTATION_D", 0.0}, {"Z_ORIENTATION_D", -1.0},
                {"X_ORIENTATION_L", 1.0}, {"Y_ORIENTATION_L", 0.0}, {"Z_ORIENTATION_L", 0.0},
                {"X_POSITION", 0.0},      {"Y_POSITION", 0.0},      {"Z_POSITION", 40.0},
                {"DIAMETER", 10.0},       {"DEPTH", 20.0}};
  for (const auto& v : values)
    setDouble(legacy, item, v.name, 9, v.value);
  NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::object(part, UString("SIMPLE_HOLE"), {}, body, 1);
  // This tag is the link the conversion follows. The test gives the newer record no face of its
  // own, so the face found after loading must come from the legacy record.
  record->set_feature_tag(legacy->Tag());
  // Older records that hold the user's overrides are the ones converted on loading.
  auto* overridden = Cam::Schema::NewObject<NCFEAT_double_attr>();
  // The 12.5 differs from the legacy 10.0 on purpose, so the diameter read at the end shows which
  // of the two it came from.
  overridden->set_attr_name("DIAMETER");
  overridden->set_value(12.5);
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId, OM::Value{{OM::Scalar{overridden->Tag()}}});
  const std::string path = tempPath("older_recognised.prt");
  PartFile::Save(part, path);
  // The file is made to look older by its class names, schema name and schema version. The legacy
  // record's classes are left as saved, since the condition matches the NCFEAT schema alone.
  VT::DoctorPartFile(path, "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT',"
                           " schema_version = 7 WHERE schema = 'Vorn::NCFEAT';");

  // Dropping the session first ensures that what is checked below was read from the file and is
  // not left over in memory.
  OM::ResetSessionForTesting();
  CamTest::FakeFeatureRecognizer::MakeWorkPart();
  const tag_t loaded = PartFile::Load(path);
  // Runs what loading has queued before records are counted, as deletions take effect in an
  // update.
  UPDATE_do_update();
  const std::vector<tag_t> records = PART_cycle_objects(loaded, NCFEAT_mfgftr::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* converted = OM::TagToTypedPointer<NCFEAT_mfgftr>(records[0]);
  ASSERT_EQ(converted->GetEntityCount(), 1);
  // 4002 is the type of a cylindrical face: the drilled wall, taken over from the legacy item.
  EXPECT_EQ(VK_face_ask_type(converted->GetEntity(0)), 4002);
  double diameter = 0.0, depth = 0.0;
  // The attribute's own level is read here and holds the legacy 10.0, not the override of 12.5.
  EXPECT_TRUE(Cam::AttributeValue::ReadLevel<Cam::IValueDouble>(
      Cam::AttributeValue::OwnLevel(converted->GetAttributeByName(UString("DIAMETER"))), diameter));
  EXPECT_TRUE(converted->ask_attribute_double_value(UString("DEPTH"), depth));
  EXPECT_EQ(diameter, 10.0);
  EXPECT_EQ(depth, 20.0);
  EXPECT_TRUE(PART_cycle_objects(loaded, MFGFTR::ThisClassId).empty());
  // Values are asked for by their common base class, so one of another type left behind by the
  // deleted record would show up too.
  EXPECT_TRUE(PART_cycle_objects(loaded, COBJ_value::ThisClassId).empty());
  OM::ResetSessionForTesting();
}
} // namespace
} // namespace Vorn
