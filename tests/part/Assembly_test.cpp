// Assemblies: the structure of component occurrences saved with the assembly's part file and
// found again after a load, with components loaded partially and only when first asked.
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
// Sets six entries and leaves the rest, including translation[1], as the declaration makes them.
// Zeros, ones, 150 and -7.5 are exact in binary floating point, so a saved and reloaded transform
// can be compared with EXPECT_EQ instead of a tolerance.
OCC_transform_t quarterTurnAndShift()
{
  OCC_transform_t t;
  t.rotation[0][0] = 0;
  t.rotation[0][1] = -1;
  t.rotation[1][0] = 1;
  t.rotation[1][1] = 0;
  t.translation[0] = 150;
  t.translation[2] = -7.5;
  return t;
}

// Each test starts with the plate on disk and in the session, while the fixture that places it
// twice exists only in the session until a test saves it.
class Assemblies : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    Kernel::RegisterBodiesSection();
    ResetSessionForTesting();
    // The process id and test name keep parallel runs from sharing, and deleting, each other's
    // files.
    m_dir = std::filesystem::path(MF_BINARY_DIR) /
            ("assemblies_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
    m_plateFile   = (m_dir / "plate.prt").string();
    m_fixtureFile = (m_dir / "fixture.prt").string();

    // A drilled plate with one model object, saved as a component of its own.
    const tag_t plate = PART_create_part("plate", PART_millimetres);
    Part::Context::SetWorkPart(plate);
    const tag_t body = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
    Kernel::SetBodyPart(body, plate);
    m_item = ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
    // The plate needs a file before the fixture can be saved, because saving an assembly with an
    // unsaved component throws.
    PartFile::Save(plate, m_plateFile);
    VK_body_ask_faces_sm(body, m_faces);

    const tag_t fixture = PART_create_part("fixture", PART_millimetres);
    Part::Context::SetWorkPart(fixture);
    // The creation order matters: the tests read the suppressed occurrence as occs[0] and the
    // moved one as occs[1].
    m_still = OCC_create_part_occurrence(fixture, plate, OCC_transform_t{});
    m_moved = OCC_create_part_occurrence(fixture, plate, quarterTurnAndShift());
    // Only one of the two is suppressed, so a flag that is lost or applied to both shows up after
    // the reload.
    OCC_set_part_occ_suppressed(m_still, true);
    // Called for its effect, with the result dropped: it creates the single entity occurrence that
    // the tests expect to find in the reloaded fixture.
    OCC_find_occurrence(m_moved, m_item);
    m_fixture = fixture;
  }
  void TearDown() override
  {
    ResetSessionForTesting();
    std::filesystem::remove_all(m_dir);
  }

  // Saves the fixture, empties the session and loads the fixture alone.
  tag_t reload()
  {
    // Saving must precede the reset, which empties the session. Afterwards use the returned tag,
    // since m_fixture, m_still, m_moved, m_item and m_faces were taken in the discarded session.
    PartFile::Save(m_fixture, m_fixtureFile);
    ResetSessionForTesting();
    return PartFile::Load(m_fixtureFile);
  }

  std::filesystem::path m_dir;
  std::string           m_plateFile, m_fixtureFile;
  std::vector<tag_t>    m_faces;
  tag_t m_fixture = NULL_TAG, m_item = NULL_TAG, m_still = NULL_TAG, m_moved = NULL_TAG;
};

TEST_F(Assemblies, OccurrencesTransformsAndSuppressionComeBackAndTheComponentLoadsWhenAsked)
{
  const std::size_t faceCount = m_faces.size();
  const tag_t       fixture   = reload();
  EXPECT_FALSE(PART_is_fully_loaded(m_plateFile.c_str()));
  const std::vector<tag_t> occs = OCC_ask_part_occs_of_part(fixture);
  ASSERT_EQ(occs.size(), 2u);
  EXPECT_TRUE(OCC_is_part_occ_suppressed(occs[0]));
  EXPECT_FALSE(OCC_is_part_occ_suppressed(occs[1]));
  const OCC_transform_t expected = quarterTurnAndShift();
  const OCC_transform_t moved    = OCC_ask_transform_of_occurrence(occs[1]);
  for (int r = 0; r < 3; ++r)
  {
    EXPECT_EQ(moved.translation[r], expected.translation[r]);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(moved.rotation[r][c], expected.rotation[r][c]);
  }

  // The entity occurrence saved with the fixture finds its prototype: the plate loads, partially.
  const std::vector<tag_t> entities =
      PART_cycle_objects(fixture, OCC_entity_occurrence::ThisClassId);
  ASSERT_EQ(entities.size(), 1u);
  // Asking for the prototype is what brings the plate in; until here only the fixture had been
  // loaded.
  const tag_t item = OCC_ask_prototype_of_occ(entities[0]);
  ASSERT_NE(item, NULL_TAG);
  const tag_t plate = OCC_ask_prototype_of_occ(occs[0]);
  EXPECT_EQ(PART_ask_filename_of_part(plate), m_plateFile);
  EXPECT_EQ(PART_ask_part_of_object(item), plate);
  EXPECT_EQ(OCC_ask_part_occurrence(entities[0]), occs[1]);
  EXPECT_EQ(OCC_find_occurrence(occs[1], item), entities[0]);
  // Zero means success here, and the plate counts as fully loaded only after this call.
  EXPECT_EQ(PART_load_on_demand(item, 0), 0);
  EXPECT_TRUE(PART_is_fully_loaded(m_plateFile.c_str()));
  EXPECT_EQ(dynamic_cast<OmTest::Item*>(TAG_ask_pointer_of_tag(item)) != nullptr, true);

  // The plate's faces through each occurrence: the same faces, carried by each transform.
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(plate);
  ASSERT_EQ(bodies.size(), 1u);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(bodies[0], faces);
  EXPECT_EQ(faces.size(), faceCount);
  for (const tag_t occ : occs)
    for (const tag_t face : faces)
    {
      // Also asked of the suppressed occurrence: suppression does not stop its entities from being
      // found.
      const tag_t seen = OCC_find_occurrence(occ, face);
      ASSERT_NE(seen, NULL_TAG);
      EXPECT_EQ(OCC_ask_prototype_of_occ(seen), face);
      // The owning body is answered as the body's occurrence in the same placement, not as the
      // plate's own body.
      EXPECT_EQ(OCC_get_body_of_face_or_edge(seen), OCC_find_occurrence(occ, bodies[0]));
    }
}

TEST_F(Assemblies, AComponentThatCannotBeLoadedLeavesTheStructureAsItWas)
{
  struct Case
  {
    const char* what;
    // True deletes the plate's file; false overwrites it with text that is no part file.
    bool        remove;
  } cases[] = {{"missing", true}, {"damaged", false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, but each case needs an undamaged plate and a new
    // session. Repeating it is harmless because the session is reset and an existing directory is
    // accepted.
    SetUp();
    const std::string kept = m_plateFile + ".kept";
    // The copy is taken before the damage so that the same plate can be put back later.
    std::filesystem::copy_file(m_plateFile, kept);
    if (c.remove)
      std::filesystem::remove(m_plateFile);
    else
      std::ofstream(m_plateFile, std::ios::binary) << "not a part file at all";

    tag_t              fixture = reload();
    std::vector<tag_t> occs    = OCC_ask_part_occs_of_part(fixture);
    ASSERT_EQ(occs.size(), 2u);
    // A component that fails to load gives a null prototype and no exception, and both occurrences
    // remain.
    EXPECT_EQ(OCC_ask_prototype_of_occ(occs[1]), NULL_TAG);
    const std::vector<tag_t> entities =
        PART_cycle_objects(fixture, OCC_entity_occurrence::ThisClassId);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(OCC_ask_prototype_of_occ(entities[0]), NULL_TAG);

    // Saved again without its component, the fixture still names it: once the file is back the
    // occurrences find it.
    m_fixture = fixture;
    // This save runs while the plate is still unavailable, so the reference to it has to survive
    // without a resolved prototype.
    fixture   = reload();
    // Restored only after the fixture is loaded, which shows that the lookup happens on request.
    // In the damaged case the rename replaces the bad file.
    std::filesystem::rename(kept, m_plateFile);
    occs = OCC_ask_part_occs_of_part(fixture);
    ASSERT_EQ(occs.size(), 2u);
    EXPECT_TRUE(OCC_is_part_occ_suppressed(occs[0]));
    EXPECT_NE(OCC_ask_prototype_of_occ(occs[1]), NULL_TAG);
    EXPECT_NE(OCC_ask_prototype_of_occ(
                  PART_cycle_objects(fixture, OCC_entity_occurrence::ThisClassId)[0]),
              NULL_TAG);
    // Clears the files before the next case. The framework's own TearDown then finds no directory,
    // which remove_all accepts.
    TearDown();
  }
}

TEST_F(Assemblies, AComponentThatWasNeverSavedCannotBeSavedInAnAssembly)
{
  const tag_t loose = PART_create_part("loose", PART_millimetres);
  OCC_create_part_occurrence(m_fixture, loose, OCC_transform_t{});
  EXPECT_THROW(PartFile::Save(m_fixture, m_fixtureFile), Vorn::Error::Exception);
  // SetUp never saves the fixture, so a file here could only come from the failed save.
  EXPECT_FALSE(std::filesystem::exists(m_fixtureFile));
}
TEST_F(Assemblies, ALightWeightOccurrenceStandsForItsPrototypeUntilItIsPromoted)
{
  const tag_t lwo = OCC_find_lwo(m_still, m_faces.front());
  ASSERT_NE(lwo, NULL_TAG);
  EXPECT_TRUE(OCC_is_lwo(lwo));
  EXPECT_TRUE(OCC_is_occurrence(lwo));
  // A light-weight occurrence is a tag with no object behind it, so code must not dereference its
  // pointer.
  EXPECT_EQ(TAG_ask_pointer_of_tag(lwo), nullptr);
  EXPECT_EQ(OCC_find_lwo(m_still, m_faces.front()), lwo);
  EXPECT_NE(OCC_find_lwo(m_moved, m_faces.front()), lwo);
  EXPECT_EQ(OCC_ask_prototype_of_occ(lwo), m_faces.front());
  EXPECT_EQ(OCC_ask_part_occurrence(lwo), m_still);
  EXPECT_EQ(OCC_ask_real_occurrence(lwo), NULL_TAG);
  // Counted after the light-weight occurrences were made, so the difference of one below is due to
  // the promotion alone.
  const std::size_t objects = ObjectCount();

  const tag_t real = OCC_promote_lwo(lwo);
  EXPECT_EQ(ObjectCount(), objects + 1);
  EXPECT_FALSE(OCC_is_lwo(real));
  EXPECT_EQ(real, OCC_find_occurrence(m_still, m_faces.front()));
  // The old light-weight tag stays usable after promotion and leads to the same real occurrence,
  // so promoting twice creates nothing new.
  EXPECT_EQ(OCC_promote_lwo(lwo), real);
  EXPECT_EQ(OCC_ask_real_occurrence(lwo), real);
  EXPECT_EQ(OCC_find_lwo(m_still, m_faces.front()), real) << "a real occurrence is answered";
  EXPECT_EQ(OCC_promote_lwo(real), real);

  // Remapped into the other placement: the occurrence of the same face there.
  EXPECT_EQ(OCC_remap_occurrence(OCC_find_lwo(m_moved, m_faces.back()), m_still),
            OCC_find_occurrence(m_still, m_faces.back()));
  // A face of the plate itself is not an occurrence, so there is nothing to remap and the answer
  // is null.
  EXPECT_EQ(OCC_remap_occurrence(m_faces.front(), m_still), NULL_TAG);
  // Only entities of the placed component have light-weight occurrences there.
  EXPECT_EQ(OCC_find_lwo(m_still, m_fixture), NULL_TAG);
}
} // namespace
