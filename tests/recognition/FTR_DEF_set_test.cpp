// Matching an ordered face list against the definitions of tests/data/recognition/holes.def: the
// token and regular-expression paths, generalised face words, the names of every match and the
// atoms of the first, the whole-subject anchoring, and the set's dump against a golden file
// (MF_REGENERATE_GOLDEN=1 rewrites it from what the dump says).
#include "recognition/FTR_DEF_set.h"

#include "FtrDefTestSupport.h"
#include "sys/Error.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Vorn;
using namespace Vorn::FtrDefTest;

namespace
{
// Face codes as a face list carries them, a subset of what the set accepts. A plane has two codes
// here: 17 is matched as PLANE_IN, while 1 alone matches no definition of holes.def.
enum Code
{
  kPlane           = 1,
  kCyl             = 2,
  kCone            = 3,
  kConeIn          = 11,
  kConeOut         = 12,
  kTorusConvexIn   = 13,
  kTorusConcaveOut = 16,
  kPlaneIn         = 17,
};

// Result of one recognition: the names of every matching definition, and one atom per face from
// the first of them. The atoms are borrowed from the set, so they must not be used once it is
// deleted.
struct Match
{
  std::vector<std::string>   names;
  std::vector<FTR_DEF_atom*> atoms;
};

Match recognize(FTR_DEF_set* set, const std::vector<int>& codes)
{
  std::vector<FTR_DEF_face_list_s> faces;
  // Tags count up from 100 so each face has its own: {kCyl, kPlaneIn} becomes {100, 2}, {101, 17}.
  for (std::size_t i = 0; i < codes.size(); ++i)
    faces.push_back({static_cast<tag_t>(100 + i), codes[i]});
  // The outputs start as junk, not null or zero, so a path that forgets to set them shows up. The
  // call must write all three even when nothing matches, because they are read and freed below.
  FTR_DEF_atom** atoms = reinterpret_cast<FTR_DEF_atom**>(&faces);
  char**         names = reinterpret_cast<char**>(&faces);
  int            n     = -1;
  set->recognize_feature(faces.data(), static_cast<int>(faces.size()), &atoms, &names, &n);
  Match m;
  m.names = Take(names, n);
  // The atom array has one entry per face, whereas n counts names: a counterbore gives three atoms
  // but one name. Using n as the length here would drop or overrun entries.
  if (atoms)
    m.atoms.assign(atoms, atoms + codes.size());
  // Frees the array alone; the atoms in it stay with the set.
  SM_free(atoms);
  if (n == 0)
  {
    EXPECT_EQ(atoms, nullptr);
  }
  return m;
}

std::string atomName(const FTR_DEF_atom* atom)
{
  // A face without an atom becomes a readable mismatch in the comparison instead of a null
  // dereference.
  return atom ? atom->ask_name() : "(none)";
}

// Joins the two parallel arrays of parameter words and value texts into one string, in the atom's
// order, such as "DIA=D;DEPTH=L;".
std::string parmsOf(const FTR_DEF_atom* atom)
{
  char **                        ids = nullptr, **values = nullptr;
  const int                      n     = atom->ask_parms_of_atom(&ids, &values);
  const std::vector<std::string> words = Take(ids, n), texts = Take(values, n);
  std::string                    out;
  for (int i = 0; i < n; ++i)
    out += words[i] + "=" + texts[i] + ";";
  return out;
}

class FtrDefSetTest : public Session
{
};
} // namespace

TEST_F(FtrDefSetTest, FaceListsMatchTheirDefinitionsInFileOrder)
{
  FTR_DEF_set* set = Parse("holes.def");
  struct Case
  {
    const char*              name;
    std::vector<int>         faces;
    std::vector<std::string> names;
    std::vector<std::string> atoms; // of the first matching definition, per face
  };
  const Case cases[] = {
      {"one cylinder by its token expression", {kCyl}, {"SIMPLE_HOLE", "DRILLED_HOLE"}, {"CYL"}},
      // CONE CYL matches generalised words, CONE_IN CYL the words themselves, CONE_OUT CYL not;
      // the and-combination takes both orders.
      {"an inner cone then a cylinder",
       {kConeIn, kCyl},
       {"CONE_CYL", "TIP_CYL", "EITHER_ORDER"},
       {"CONE", "CYL"}},
      {"a cylinder then an inner cone", {kCyl, kConeIn}, {"EITHER_ORDER"}, {"CYL", "CONE_IN"}},
      {"an outer cone then a cylinder", {kConeOut, kCyl}, {"CONE_CYL", "OUT_CYL"}, {"CONE", "CYL"}},
      {"cylinders quantified before a floor",
       {kCyl, kCyl, kPlaneIn},
       {"STEPPED"},
       {"CYL", "CYL", "PLANE_IN"}},
      // The referenced definition's cylinder is the referring one's third atom; faces of one word
      // share its first atom.
      {"a counterbore by reference", {kCyl, kPlaneIn, kCyl}, {"CBORE"}, {"CYL", "PLANE_IN", "CYL"}},
      {"any torus as TORUS", {kTorusConvexIn, kCyl}, {"ROUNDED"}, {"TORUS", "CYL"}},
      {"another torus", {kTorusConcaveOut, kCyl}, {"ROUNDED"}, {"TORUS", "CYL"}},
      {"nothing for a plane", {kPlane}, {}, {}},
      // The whole subject must match: an and-combination is no prefix of a longer list.
      {"no match with a face to spare", {kConeIn, kCyl, kCyl}, {}, {}},
      {"nor with one in front", {kCyl, kCyl, kConeIn}, {}, {}},
  };
  // All cases run on one set, so a recognition that left state behind would disturb the next.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Match m = recognize(set, c.faces);
    EXPECT_EQ(m.names, c.names);
    std::vector<std::string> atoms;
    for (const FTR_DEF_atom* atom : m.atoms)
      atoms.push_back(atomName(atom));
    EXPECT_EQ(atoms, c.atoms);
  }
  const Match cbore = recognize(set, {kCyl, kPlaneIn, kCyl});
  ASSERT_EQ(cbore.atoms.size(), 3u);
  // Compares pointers, because two separate atoms could both be named CYL and pass a comparison by
  // name.
  EXPECT_EQ(cbore.atoms[0], cbore.atoms[2]);
  EXPECT_EQ(parmsOf(cbore.atoms[0]), "DIA=D;DEPTH=L;");
  // An empty list is valid input and matches nothing.
  EXPECT_EQ(recognize(set, {}).names.size(), 0u);
}

TEST_F(FtrDefSetTest, NamesLookUpsAndBadFaceCodes)
{
  FTR_DEF_set* set = Parse("holes.def");
  // Both names lead to one definition object, so a definition can carry several names.
  EXPECT_EQ(set->ask_ftr_from_name("DRILLED_HOLE"), set->ask_ftr_from_name("SIMPLE_HOLE"));
  EXPECT_EQ(set->ask_ftr_from_name("simple_hole"), nullptr) << "names are case-sensitive";
  // Starts non-null so that the check below proves a failed look-up clears it.
  char* regExp = reinterpret_cast<char*>(set);
  EXPECT_FALSE(set->ask_feature_reg_exp("NONE", &regExp));
  EXPECT_EQ(regExp, nullptr);
  ASSERT_TRUE(set->ask_feature_reg_exp("CBORE", &regExp));
  // Each word ends in a space and the referenced definition is nested in its own group, so the
  // expression matches the subject "CYL PLANE_IN CYL ".
  EXPECT_EQ(Take(regExp), "(CYL )((PLANE_IN )((CYL )))");
  EXPECT_EQ(Take(set->ask_file_name()), DataFile("holes.def"));
  EXPECT_EQ(Take(set->ask_set_name()), "test");
  FTR_DEF** list = nullptr;
  // Counts definitions, not names: SIMPLE_HOLE and DRILLED_HOLE share one of the eight.
  EXPECT_EQ(set->ask_feature_list(&list), 8);
  SM_free(list);

  // The bad code comes second, after a valid face, so the error arises on a list that begins well.
  const FTR_DEF_face_list_s bad[] = {{1, kCyl}, {2, 19}};
  FTR_DEF_atom**            atoms = nullptr;
  char**                    names = nullptr;
  int                       n     = 0;
  try
  {
    set->recognize_feature(bad, 2, &atoms, &names, &n);
    ADD_FAILURE() << "an invalid face code is an error";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_NE(error.message().find("FTR_DEF recognition sent an invalid face type = 19"),
              std::string::npos);
  }
  // After the exception the outputs still hold nothing to free, and no scratch mark is left open
  // by the abandoned call.
  EXPECT_EQ(atoms, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(System::Memory::GetCounters().scratchMarks, 0u);
}

TEST_F(FtrDefSetTest, TheDumpListsDefinitionsNamesExpressionsAndAtoms)
{
  FTR_DEF_set* set = Parse("holes.def");
  // Cleared after parsing and right before the dump, so the compared text holds only what the dump
  // writes.
  System::Log::ClearAll();
  set->dump();
  std::string dump = System::Log::SystemLogText();
  // The file's place differs from machine to machine.
  const std::string path = DataFile("holes.def");
  if (const std::size_t at = dump.find(path); at != std::string::npos)
    dump.replace(at, path.size(), "holes.def");

  const std::string golden = DataFile("holes_dump.golden");
  const char*       regen  = std::getenv("MF_REGENERATE_GOLDEN");
  // Written after the path is replaced, so the golden file stays machine-independent. The
  // temporary stream closes at the end of this statement, which flushes it before the file is read
  // back below; binary mode keeps line endings unchanged.
  if (regen && std::string(regen) == "1")
    std::ofstream(golden, std::ios::binary) << dump;
  std::ifstream      in(golden, std::ios::binary);
  std::ostringstream expected;
  // A missing golden file leaves the expected text empty, so the comparison fails and shows the
  // whole dump.
  expected << in.rdbuf();
  EXPECT_EQ(dump, expected.str());
}

TEST_F(FtrDefSetTest, TheSetTakesItsDefinitionsAndInterpreterWithItWhenDeleted)
{
  FTR_DEF_set* set = Parse("holes.def");
  ASSERT_NE(set->ask_interp(), nullptr);
  // More objects than the eight definitions exist beforehand, so the zero after deletion also
  // covers what hangs below them.
  EXPECT_GT(DefinitionObjects(), 8);
  OM_delete_object(set);
  EXPECT_EQ(DefinitionObjects(), 0);
}

// The bundled definitions parse and tell the usual holes apart by their faces.
TEST_F(FtrDefSetTest, TheBundledHoleDefinitionsParseAndNameTheUsualHoles)
{
  const std::string bundled =
      std::string(MF_TEST_DATA_DIR) + "/../../data/fbm/feature_definitions.def";
  FTR_DEF_set* set = FTR_DEF_setFactory::object(bundled.c_str(), "bundled", m_part);
  struct Case
  {
    std::vector<int>         faces;
    std::vector<std::string> names;
  };
  // Further steps narrow the answer: cylinder, floor, cylinder is both counterbored and stepped,
  // but with another floor and cylinder only STEPPED_HOLE remains.
  const Case cases[] = {
      {{kCyl}, {"SIMPLE_HOLE", "THROUGH_HOLE"}},
      {{kCyl, kPlaneIn}, {"BLIND_HOLE", "FLAT_BOTTOM_HOLE"}},
      {{kCyl, kConeIn}, {"DRILLED_HOLE"}},
      {{kConeIn, kCyl}, {"COUNTERSUNK_HOLE"}},
      {{kCyl, kPlaneIn, kCyl}, {"COUNTERBORED_HOLE", "STEPPED_HOLE"}},
      {{kCyl, kPlaneIn, kCyl, kConeIn}, {"COUNTERBORED_BLIND_HOLE", "STEPPED_HOLE"}},
      {{kCyl, kPlaneIn, kCyl, kPlaneIn, kCyl}, {"STEPPED_HOLE"}},
      {{kPlane}, {}},
  };
  for (const Case& c : cases)
  {
    // The plane case expects no names, and front() on an empty vector is undefined, hence the
    // fallback label.
    SCOPED_TRACE(c.names.empty() ? "nothing" : c.names.front());
    EXPECT_EQ(recognize(set, c.faces).names, c.names);
  }
}
