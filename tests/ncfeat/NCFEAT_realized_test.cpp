// Realised features: records of an assembly's work part that stand for a component's record in
// one occurrence of the component, driven through the host's update log.
#include "NcfeatTestSupport.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/ncfeat_update_information.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vorn;
using namespace Vorn::NcfeatTest;

namespace
{
constexpr std::uint32_t kChangedAttributes = 0x4;

// Sets just the x-y block of the rotation and the shift; the other entries keep the defaults of
// OCC_transform_t, the value that also serves as the untransformed placement. Turn and shift are
// both present, so a record that applied one without the other would miss the expected origin.
OCC_transform_t quarterTurnAndShift()
{
  OCC_transform_t t; // a quarter turn about z, then a shift
  t.rotation[0][0] = 0;
  t.rotation[0][1] = -1;
  t.rotation[1][0] = 1;
  t.rotation[1][1] = 0;
  t.translation[0] = 200;
  t.translation[1] = -50;
  t.translation[2] = 12.5;
  return t;
}

class RealisedFeatures : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    // The callback captures this fixture and gathers the messages meant for the user, so TearDown
    // has to replace it before the fixture goes.
    NcfeatUpdateInformation::Register([this](const char* text) { m_lines.emplace_back(text); });
    m_assembly  = PART_create_part("fixture", PART_millimetres);
    m_component = PART_create_part("plate", PART_millimetres);
    m_other     = PART_create_part("vice", PART_millimetres);
    // smartObject() takes no part, so the work part is switched before it is called: first to the
    // vice for the foreign entity, then to the plate for the two faces.
    Part::Context::SetWorkPart(m_other);
    m_foreign = smartObject();
    Part::Context::SetWorkPart(m_component);
    m_faceA     = smartObject();
    m_faceB     = smartObject();
    // The foreign entity sits between the two faces, so a record that drops it must close the gap
    // and keep the order: three links here, two in the record.
    m_prototype = TestRecord::Create(m_component, {m_faceA, m_foreign, m_faceB}, NULL_TAG);
    m_prototype->AddAttributeDoubleValue(UString("DIAMETER"), true, 8.5);
    // Origin (10, 20, 30) and the X axis (1, 0, 0) come back as literals in the tests, which carry
    // them through the placement to get the expected values. Change them together.
    const tag_t xform = XFORM_create_doubles(m_component, 0, Math::Point3(10, 20, 30),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    m_prototype->SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(m_component, 2, xform)));
    Part::Context::SetWorkPart(m_assembly);
    m_still = OCC_create_part_occurrence(m_assembly, m_component, OCC_transform_t{});
    m_moved = OCC_create_part_occurrence(m_assembly, m_component, quarterTurnAndShift());
    // Ends the set-up with an update of its own, so a test's first update does not also have to
    // deal with what was logged here.
    UPDATE_do_update();
  }
  void TearDown() override
  {
    NcfeatUpdateInformation::Register({});
    Session::TearDown();
  }

  // Goes from the prototype to its occurrence in the given placement and asks the factory for the
  // assembly's record of that occurrence. Needs m_prototype, so it cannot be called after
  // reload(), which sets it to null.
  NCFEAT_realized* realise(tag_t partOcc)
  {
    return NCFEAT_realizedFactory::object(m_assembly,
                                          OCC_find_occurrence(partOcc, m_prototype->Tag()));
  }
  // Keeps an empty link as NULL_TAG instead of skipping it, so comparing the result checks count,
  // order and gaps at once.
  static std::vector<tag_t> links(const NCFEAT& record)
  {
    std::vector<tag_t> tags;
    for (int i = 0; i < record.GetLinkCount(); ++i)
      tags.push_back(record.GetLink(i) ? record.GetLink(i)->Tag() : NULL_TAG);
    return tags;
  }
  // The status is set before the update runs, because the realised records take it over during
  // that update.
  void changePrototype(NCFEAT::Status status)
  {
    m_prototype->SetStatus(status);
    UPDATE_log_object_changed(m_prototype, kChangedAttributes);
    UPDATE_do_update();
  }

  // A plain member, so messages gathered before a reload still count after it.
  std::vector<std::string> m_lines;
  tag_t                    m_assembly = NULL_TAG, m_component = NULL_TAG, m_other = NULL_TAG;
  tag_t                    m_foreign = NULL_TAG, m_faceA = NULL_TAG, m_faceB = NULL_TAG;
  tag_t                    m_still = NULL_TAG, m_moved = NULL_TAG;
  TestRecord*              m_prototype = nullptr;
};

TEST_F(RealisedFeatures, EachOccurrenceGetsTheOccurrencesOfTheLinksTheAttributesAndAMovedSystem)
{
  for (const tag_t partOcc : {m_still, m_moved})
  {
    SCOPED_TRACE(partOcc == m_still ? "untransformed" : "quarter turn and shift");
    NCFEAT_realized* record = realise(partOcc);
    EXPECT_EQ(record->GetPrototype(), m_prototype);
    EXPECT_EQ(record->GetPartOccTag(), partOcc);
    EXPECT_EQ(PART_ask_part_of_object(record->Tag()), m_assembly);
    EXPECT_EQ(record->GetType(), m_prototype->GetType());
    EXPECT_EQ(record->GetSourceType(), m_prototype->GetSourceType());
    // The vice's entity has no occurrence in the plate's placement: it gives no link.
    EXPECT_EQ(links(*record), (std::vector<tag_t>{OCC_find_occurrence(partOcc, m_faceA),
                                                  OCC_find_occurrence(partOcc, m_faceB)}));
    double diameter = 0;
    ASSERT_TRUE(record->ask_attribute_double_value(UString("DIAMETER"), diameter));
    EXPECT_EQ(diameter, 8.5);
    // Equal value but a different object: the record owns a copy of the attribute and does not
    // share the prototype's.
    EXPECT_NE(record->GetAttributeByName(UString("DIAMETER")),
              m_prototype->GetAttributeByName(UString("DIAMETER")));

    const CSYSTEM* csys = record->GetCoordinateSystem();
    ASSERT_NE(csys, nullptr);
    EXPECT_NE(csys, m_prototype->GetCoordinateSystem());
    EXPECT_EQ(PART_ask_part_of_object(csys->Tag()), m_assembly);
    // The expected origin and X axis come from the occurrence functions, not from the record, so
    // the same checks serve both placements. The first three matrix values are the X axis.
    const double prototypeOrigin[3] = {10, 20, 30};
    double       expected[3];
    OCC_transform_point(partOcc, prototypeOrigin, expected);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(csys->GetOrigin()[i], expected[i], 1e-9);
    double matrix[9];
    csys->GetMatrix(matrix);
    double       xAxis[3];
    const double prototypeX[3] = {1, 0, 0};
    OCC_transform_direction(partOcc, prototypeX, xAxis);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(matrix[i], xAxis[i], 1e-9);
  }
}

TEST_F(RealisedFeatures, TheStatusFollowsThePrototypeThroughTheUpdate)
{
  struct Case
  {
    NCFEAT::Status prototype, expected;
    bool           refreshed;
  };
  // An out-of-date prototype leaves the record as it was, since there is no new result to take
  // over yet. Only the updated one refreshes the content; a prototype that is not valid passes on
  // its status and costs the record its occurrence, but the old links and attributes stay.
  const Case cases[] = {
      {NCFEAT::kUpToDate, NCFEAT::kUpToDate, false},
      {NCFEAT::kChangedOutOfDate, NCFEAT::kUpToDate, false},
      {NCFEAT::kChangedAndUpdated, NCFEAT::kChangedAndUpdated, true},
      {NCFEAT::kNotValid, NCFEAT::kNotValid, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.prototype));
    // The previous case left its own status on the prototype, so it is reset before the record is
    // asked for again.
    m_prototype->SetStatus(NCFEAT::kUpToDate);
    NCFEAT_realized* record = realise(m_moved);
    UPDATE_do_update();
    // Both tags are noted before the change, as the update may clear the occurrence or replace the
    // system.
    const tag_t occurrence = record->GetOccTag();
    const tag_t oldCsys    = static_cast<tag_t>(record->GetCsystem());
    // A new attribute and a fourth link mark whether the record was refreshed. With them the
    // prototype has four links, one of them foreign, so a refreshed record has 3 and an untouched
    // one still 2.
    m_prototype->AddAttributeDoubleValue(UString("DEPTH"), true, 4.0);
    Part::Context::SetWorkPart(m_component);
    m_prototype->InsertLink(OM::TagToTypedPointer<OM::TaggedObject>(smartObject()));
    Part::Context::SetWorkPart(m_assembly);

    changePrototype(c.prototype);

    EXPECT_EQ(record->GetStatus(), c.expected);
    EXPECT_EQ(record->GetOccTag(), c.expected == NCFEAT::kNotValid ? NULL_TAG : occurrence);
    EXPECT_EQ(record->GetAttributeByName(UString("DEPTH")) != nullptr, c.refreshed);
    EXPECT_EQ(record->GetLinkCount(), c.refreshed ? 3 : 2);
    // A refresh gives a new system; the old one goes with the update cycle.
    EXPECT_EQ(alive(oldCsys), !c.refreshed);
    EXPECT_EQ(record->GetCsystem() != static_cast<unsigned>(oldCsys), c.refreshed);
    // Becoming not valid through the prototype's status gives no message, unlike the deletion of a
    // source object.
    EXPECT_TRUE(m_lines.empty());

    // Takes the attribute and the added link (index 3, counted from zero) away again, so the next
    // case starts from the three links of the set-up.
    m_prototype->RemoveAttributeByName(UString("DEPTH"));
    m_prototype->RemoveLink(m_prototype->GetLink(3));
    UPDATE_do_update();
  }
}

TEST_F(RealisedFeatures, DeletingTheOccurrenceLeavesANotValidRecordAndTellsTheUserOnce)
{
  NCFEAT_realized* gone = realise(m_moved);
  NCFEAT_realized* kept = realise(m_still);
  // The message names the feature by this user-defined name.
  gone->set_user_defined_name(UString("HOLE_7"));
  UPDATE_do_update();

  UPDATE_log_entity_to_delete(m_moved);
  UPDATE_do_update();
  ASSERT_TRUE(alive(gone->Tag()));
  EXPECT_EQ(gone->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(gone->GetOccTag(), NULL_TAG);
  EXPECT_EQ(m_lines, (std::vector<std::string>{
                         "Feature HOLE_7 is marked as deleted because its source object is "
                         "deleted."}));
  EXPECT_EQ(kept->GetStatus(), NCFEAT::kUpToDate);

  // Later updates of the record (and of its prototype) say nothing more.
  UPDATE_log_object_to_update(gone);
  // The other record shows that the change did go through: it follows the prototype, while the one
  // without an occurrence does not recover.
  changePrototype(NCFEAT::kChangedAndUpdated);
  EXPECT_EQ(m_lines.size(), 1u);
  EXPECT_EQ(gone->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(kept->GetStatus(), NCFEAT::kChangedAndUpdated);
}

// What is deleted here is the prototype record inside the component; the component part and its
// placement stay. m_prototype must not be used after the update.
TEST_F(RealisedFeatures, AGoneComponentMakesTheRecordNotValidAtTheNextUpdate)
{
  NCFEAT_realized* record = realise(m_still);
  UPDATE_do_update();
  UPDATE_log_object_to_delete(m_prototype);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(record->GetOccTag(), NULL_TAG);
  EXPECT_TRUE(alive(record->Tag()));
  EXPECT_EQ(m_lines.size(), 1u);
}

TEST_F(RealisedFeatures, ADuplicateStandsForTheSameOccurrence)
{
  NCFEAT_realized* record = realise(m_moved);
  auto*            copy   = dynamic_cast<NCFEAT_realized*>(record->create_dup(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, record);
  EXPECT_EQ(copy->GetOccTag(), record->GetOccTag());
  EXPECT_EQ(links(*copy), links(*record));
}

// The same assembly with its parts in files: the component is saved first, the fixture with its
// realised records after, and the fixture is loaded alone in a fresh session.
class SavedRealisedFeatures : public RealisedFeatures
{
protected:
  void SetUp() override
  {
    RealisedFeatures::SetUp();
    // Process id and test name keep the files of tests running side by side apart.
    m_dir = std::filesystem::path(MF_BINARY_DIR) /
            ("realised_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
    m_plateFile   = (m_dir / "plate.prt").string();
    m_fixtureFile = (m_dir / "fixture.prt").string();
    // The vice is saved too, because the prototype in the plate links to one of its entities.
    PartFile::Save(m_component, m_plateFile);
    PartFile::Save(m_other, (m_dir / "vice.prt").string());
  }
  void TearDown() override
  {
    // The session ends first, then the files it may have loaded from are removed.
    RealisedFeatures::TearDown();
    std::filesystem::remove_all(m_dir);
  }
  // Saves the fixture, drops the whole session and loads the file again. Record pointers and the
  // tags of the set-up are stale afterwards, except m_assembly, which is renewed. Expects exactly
  // one realised record, so a test realises one placement before calling it.
  NCFEAT_realized* reload()
  {
    PartFile::Save(m_assembly, m_fixtureFile);
    OM::ResetSessionForTesting();
    m_assembly  = PartFile::Load(m_fixtureFile);
    m_prototype = nullptr;
    Part::Context::SetWorkPart(m_assembly);
    const std::vector<tag_t> records = PART_cycle_objects(m_assembly, NCFEAT_realized::ThisClassId);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; hence the
    // separate answer for an empty list.
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? nullptr : OM::TagToTypedPointer<NCFEAT_realized>(records.front());
  }

  std::filesystem::path m_dir;
  std::string           m_plateFile, m_fixtureFile;
};

TEST_F(SavedRealisedFeatures, AfterAReloadThePrototypeIsLoadedWhenAskedAndTheRecordStillFollowsIt)
{
  realise(m_moved)->set_user_defined_name(UString("HOLE_3"));
  UPDATE_do_update();
  NCFEAT_realized* record = reload();
  ASSERT_NE(record, nullptr);
  // Loading the fixture leaves the plate unloaded; the call to GetPrototype() below brings it in.
  EXPECT_FALSE(PART_is_fully_loaded(m_plateFile.c_str()));
  NCFEAT* prototype = record->GetPrototype();
  ASSERT_NE(prototype, nullptr);
  EXPECT_TRUE(PART_is_fully_loaded(m_plateFile.c_str()));

  const tag_t partOcc = record->GetPartOccTag();
  ASSERT_EQ(record->GetLinkCount(), 2);
  EXPECT_EQ(OCC_ask_prototype_of_occ(record->GetLink(0)->Tag()), prototype->GetLink(0)->Tag());
  EXPECT_EQ(OCC_ask_part_occurrence(record->GetLink(1)->Tag()), partOcc);
  const double prototypeOrigin[3] = {10, 20, 30};
  double       expected[3];
  OCC_transform_point(partOcc, prototypeOrigin, expected);
  ASSERT_NE(record->GetCoordinateSystem(), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(record->GetCoordinateSystem()->GetOrigin()[i], expected[i], 1e-9);

  prototype->SetStatus(NCFEAT::kChangedAndUpdated);
  UPDATE_log_object_changed(prototype, kChangedAttributes);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatus(), NCFEAT::kChangedAndUpdated);

  // Deleting the placement after the reload: not valid, told once, and so it stays.
  UPDATE_log_entity_to_delete(partOcc);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Feature HOLE_3 is marked as deleted because its "
                                               "source object is deleted."}));
  // The second reload shows that the not valid status and the cleared occurrence are stored in the
  // file. The single message counted at the end is the one from before it.
  record = reload();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(record->GetOccTag(), NULL_TAG);
  UPDATE_log_object_to_update(record);
  UPDATE_do_update();
  EXPECT_EQ(m_lines.size(), 1u);
}

TEST_F(SavedRealisedFeatures, ADamagedComponentMakesTheRecordNotValidAndLosesNothing)
{
  realise(m_still);
  UPDATE_do_update();
  const std::string kept = m_plateFile + ".kept";
  std::filesystem::copy_file(m_plateFile, kept);
  // The temporary stream closes at the end of the statement, so the damaged content is on disk
  // before reload() runs. reload() saves the fixture alone and does not repair the plate.
  std::ofstream(m_plateFile, std::ios::binary | std::ios::trunc) << "damaged";

  NCFEAT_realized* record = reload();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetPrototype(), nullptr);
  UPDATE_log_object_to_update(record);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatus(), NCFEAT::kNotValid);
  // Unlike after a deletion, the record keeps its occurrence, and through it finds the prototype
  // again later.
  EXPECT_NE(record->GetOccTag(), NULL_TAG);

  // Saved while the component was damaged, the fixture finds it once it is mended.
  record = reload();
  // The file is mended after the fixture is loaded but before the prototype is asked for, which is
  // when the plate is read.
  std::filesystem::rename(kept, m_plateFile);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->GetPrototype(), nullptr);
  // Both occurrences place the same plate, so the first is enough to name the part the prototype
  // must belong to.
  const std::vector<tag_t> occs = OCC_ask_part_occs_of_part(m_assembly);
  ASSERT_EQ(occs.size(), 2u);
  EXPECT_EQ(PART_ask_part_of_object(record->GetPrototype()->Tag()),
            OCC_ask_prototype_of_occ(occs[0]));
}
// Entities given as light-weight occurrences, or seen through the other placement, are promoted
// and carried into the record's own placement.
TEST_F(RealisedFeatures, LightWeightAndOtherPlacementsEntitiesAreTakenInTheRecordsPlacement)
{
  NCFEAT_realized* record = realise(m_moved);
  // An entity seen through m_still, one seen through m_moved and the prototype face itself all
  // lead to m_moved, the record's placement; a null tag gives a null tag.
  EXPECT_EQ(record->FindMatchingPartOccurrence(OCC_find_lwo(m_still, m_faceA)), m_moved);
  EXPECT_EQ(record->FindMatchingPartOccurrence(OCC_find_lwo(m_moved, m_faceB)), m_moved);
  EXPECT_EQ(record->FindMatchingPartOccurrence(m_faceA), m_moved);
  EXPECT_EQ(record->FindMatchingPartOccurrence(NULL_TAG), NULL_TAG);

  // Clears the two links of the set-up so that the comparison sees just what InsertEntities adds.
  record->RemoveAllLinks();
  const tag_t lwo = OCC_find_lwo(m_still, m_faceB);
  ASSERT_TRUE(OCC_is_lwo(lwo));
  // The light-weight occurrence becomes a full one in m_still, the placement it was given in, and
  // the null tag adds no link.
  record->InsertEntities({lwo, NULL_TAG});
  EXPECT_EQ(links(*record), (std::vector<tag_t>{OCC_find_occurrence(m_still, m_faceB)}));
}
} // namespace
