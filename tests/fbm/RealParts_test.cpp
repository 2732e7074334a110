// Holes found on parts made by other people in other CAD systems (the shared parts folder), against
// the holes their makers documented, and the pockets, slots and steps each part gives beside them,
// so that a change to the find shows on every part at once. Skipped where the folder is absent.
#include "fbm/MillingFeatureFinder.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

using Vorn::Mfg::Core::FindRoundFeatures;
using Vorn::Mfg::Core::RoundFeature;
using Vorn::Mfg::Core::RoundFinderOptions;
using Vorn::Mfg::Core::RoundReading;

// Open CASCADE's STEP reader keeps process-wide tables that it never frees, allocated where the
// leak checker cannot see past its allocator: it is told to look past memory Open CASCADE
// allocated.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace
{
const std::filesystem::path kParts =
    std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";

double value(const RoundReading& r, const std::string& name)
{
  const auto it = r.values.find(name);
  return it == r.values.end() ? 0.0 : it->second;
}

// One line per feature: class, diameters (and depths) of its steps, rounded to the part's grain.
std::string describe(const RoundFeature& f, double grain)
{
  const RoundReading& r     = f.readings.front();
  auto                round = [grain](double v) { return std::round(v / grain) * grain; };
  std::ostringstream  out;
  out << r.className;
  if (r.values.count("DIAMETER") > 0)
    out << " " << round(value(r, "DIAMETER"))
        << (r.values.count("HEIGHT") > 0 ? " high " : " deep ")
        << round(value(r, r.values.count("HEIGHT") > 0 ? "HEIGHT" : "DEPTH"));
  if (r.values.count("FLOOR_DIAMETER") > 0)
    out << " floor " << round(value(r, "FLOOR_DIAMETER")) << " wide " << round(value(r, "WIDTH"));
  for (int n = 1; r.values.count("DIAMETER_" + std::to_string(n)) > 0; ++n)
    out << " " << round(value(r, "DIAMETER_" + std::to_string(n)));
  if (r.values.count("DEPTH_1") > 0 && r.values.count("DIAMETER_2") > 0)
    out << " deep " << round(value(r, "DEPTH_1"));
  if (r.values.count("DEPTH_TOP_CHAMFER") > 0)
    out << " chamfer";
  return out.str();
}

struct RealPart
{
  const char*                file;
  double                     grain; // part units the sizes are rounded to
  std::map<std::string, int> expected;
  // The pockets, slots and steps found on the faces the holes and bosses leave, by class.
  std::map<std::string, int> milled = {};
};

const RealPart kRealParts[] = {
    {"bug3883_xr2-ct-214_plate.stp", 0.01, {{"STEP1HOLE 10", 6}}},
    // The inside corner of the angle: a floor and one wall.
    {"bug3883_xr2-ct-214_l-bracket.stp", 0.01, {{"STEP1HOLE 10", 4}}, {{"SIDE_NOTCH_STRAIGHT", 1}}},
    // The hub of diameter 62 stands on the flange, chamfered at its top, with a ring groove down
    // to 58 turned round it: the groove is a feature of its own and the hub one boss of its full
    // height.
    {"trj1_io1-ms.stp",
     0.01,
     {{"STEP1HOLE 7", 6},
      {"STEP1HOLE 36", 1},
      {"BOSS_ROUND_STRAIGHT 62 high 25", 1},
      {"ZQGROOVERADIAL 62 deep 2 floor 58 wide 2", 1}}},
    {"bug32745_pmi1.stp", 0.01, {{"STEP2HOLE 6.5 3.4 deep 3.4", 2}}},
    // Inch: the counterbored sets and the blind holes of the feature index.
    {"nist_ftc_06_asme1_rd.stp",
     0.001,
     {{"STEP2HOLE 0.625 0.415 deep 0.5", 4},
      {"STEP2HOLE 0.813 0.563 deep 0.562", 2},
      {"STEP2HOLE 0.4 0.281 deep 0.312", 4},
      {"HOLE_ROUND_STRAIGHT 0.25 deep 0.5", 2}},
     {{"SLOT_RECTANGULAR_STRAIGHT", 2}}},
    // All planar: slots, steps, passages and pockets, no round feature.
    {"bug30149_comb_bug.step", 0.01, {}, {{"SLOT_OPEN_STRAIGHT", 2}}},
    {"0-3-8-12-14-23.step",
     0.01,
     {},
     {{"POCKET_RECTANGULAR_OPEN_STRAIGHT", 1},
      {"CORNER_NOTCH_STRAIGHT", 1},
      {"SIDE_NOTCH_STRAIGHT", 1},
      {"POCKET_GENERAL_STRAIGHT", 1}}},
    {"1-4-9-13-14-23.step",
     0.01,
     {},
     {{"POCKET_GENERAL_STRAIGHT", 2},
      {"CORNER_NOTCH_STRAIGHT", 1},
      {"SIDE_NOTCH_STRAIGHT", 1},
      {"SLOT_OPEN_STRAIGHT", 1}}},
};

class RealParts : public testing::TestWithParam<RealPart>
{
};

TEST_P(RealParts, FindsTheDocumentedHolesAndNothingElse)
{
  const RealPart& part = GetParam();
  const auto      path = kParts / part.file;
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "shared parts folder absent: " << path;
  std::vector<tag_t> bodies;
  ASSERT_EQ(Vorn::Kernel::ImportBodies(path.string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
  ASSERT_EQ(Vorn::Kernel::AskFaceGraph(bodies[0], graph), 0);
  RoundFinderOptions options;
  options.kernelToPart = part.grain < 0.01 ? 1.0 / 0.0254 : 1000.0;
  std::map<std::string, int>            found, milled;
  Vorn::Mfg::Core::MillingFinderOptions milling;
  milling.kernelToPart = options.kernelToPart;
  for (const RoundFeature& f : FindRoundFeatures(*graph, options))
  {
    ++found[describe(f, part.grain)];
    milling.taken.insert(milling.taken.end(), f.faces.begin(), f.faces.end());
  }
  for (const auto& f : Vorn::Mfg::Core::FindMillingFeatures(*graph, milling))
    ++milled[f.readings.front().className];
  std::ostringstream listing;
  for (const auto& [what, n] : found)
    listing << n << " x " << what << "\n";
  EXPECT_EQ(found, part.expected) << listing.str();
  EXPECT_EQ(milled, part.milled);
}

INSTANTIATE_TEST_SUITE_P(SharedParts, RealParts, testing::ValuesIn(kRealParts),
                         [](const testing::TestParamInfo<RealPart>& param)
                         {
                           std::string name = param.param.file;
                           name             = name.substr(0, name.find('.'));
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });
} // namespace

namespace
{
// The comb plate's two V gaps run through the plate without a floor: each found once, as an open
// slot of its two flanks, and nothing else milled on the plate.
TEST(RealPartsMilled, CombPlatesGapsAreOpenSlotsEachFoundOnce)
{
  const auto path = kParts / "bug30149_comb_bug.step";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "shared parts folder absent: " << path;
  std::vector<tag_t> bodies;
  ASSERT_EQ(Vorn::Kernel::ImportBodies(path.string(), bodies), 0);
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
  ASSERT_EQ(Vorn::Kernel::AskFaceGraph(bodies[0], graph), 0);
  const auto found = Vorn::Mfg::Core::FindMillingFeatures(*graph, {});
  ASSERT_EQ(found.size(), 2u);
  std::set<tag_t> faces;
  for (const auto& f : found)
  {
    EXPECT_EQ(f.readings.front().className, "SLOT_OPEN_STRAIGHT");
    EXPECT_EQ(f.faces.size(), 2u);
    EXPECT_NEAR(f.readings.front().values.at("DEPTH"), 10.0, 1e-6);
    faces.insert(f.faces.begin(), f.faces.end());
  }
  EXPECT_EQ(faces.size(), 4u);
}
} // namespace

namespace
{
// The kind a block's face label names (the word after its outline: "rectangular_through_slot"),
// and whether a class found is of that kind.
std::string labelledKind(const std::string& label)
{
  for (const char* kind : {"slot", "step", "pocket", "passage"})
    if (label.size() > std::strlen(kind) &&
        label.compare(label.size() - std::strlen(kind), std::string::npos, kind) == 0)
      return kind;
  return "";
}

bool ofKind(const std::string& className, const std::string& kind)
{
  if (kind == "slot")
    return className.rfind("SLOT_", 0) == 0;
  if (kind == "step")
    return className.find("NOTCH") != std::string::npos ||
           className == "POCKET_RECTANGULAR_OPEN_STRAIGHT";
  // A passage is a pocket without a floor; one that a side of the block broke open is a slot
  // through the part open to that side.
  if (kind == "passage" && className == "SLOT_OPEN_STRAIGHT")
    return true;
  return className.rfind("POCKET_", 0) == 0;
}

// The synthetic blocks label each face with the feature it was cut as, in the face's name in the
// file. Features that meet one another or the stock's edges leave less than they were cut as, so a
// label names the cut, not always what remains: on 1-4-9 the faces labelled a six-sided passage are
// two flanks of a V through the block open to one face, those labelled a six-sided pocket a floor
// and one wall at the block's corner, the triangular step faces a floor walled all round and the
// triangular slot faces a closed tube through the block. What a milling user sees in each is what
// the finder must read: every labelled feature it finds is found whole, of exactly the faces
// labelled together, in the class its remaining faces make. No outer face of the stock is in a
// feature, and the labels whose faces still make the labelled kind are read as that kind. The table
// of faces labelled, in a feature and in one of their kind goes to the test's log.
TEST(RealPartsMilled, SyntheticBlocksFacesMatchTheirLabels)
{
  struct Block
  {
    const char*                        name;
    std::vector<std::string>           matched;
    std::map<std::string, std::string> classOfLabel; // what the labelled faces make; "" for none
  };
  const Block blocks[] = {
      {"0-3-8-12-14-23",
       {"rectangular_blind_step", "triangular_passage", "triangular_pocket"},
       {{"rectangular_blind_step", "SIDE_NOTCH_STRAIGHT"},
        {"triangular_passage", "POCKET_GENERAL_STRAIGHT"},
        {"triangular_pocket", "POCKET_RECTANGULAR_OPEN_STRAIGHT"},
        // A box taken out at a corner of the block: floor and two adjacent walls.
        {"chamfer", "CORNER_NOTCH_STRAIGHT"},
        // One plane at 45 degrees along an edge of the block: a chamfer, no milled feature.
        {"rectangular_through_slot", ""}}},
      {"1-4-9-13-14-23",
       {"6sides_passage"},
       {{"6sides_passage", "SLOT_OPEN_STRAIGHT"},
        {"6sides_pocket", "SIDE_NOTCH_STRAIGHT"},
        {"triangular_blind_step", "POCKET_GENERAL_STRAIGHT"},
        {"triangular_through_slot", "POCKET_GENERAL_STRAIGHT"},
        // A box taken out along an edge of the block, ending short of its far face.
        {"chamfer", "CORNER_NOTCH_STRAIGHT"}}},
  };
  for (const Block& block : blocks)
  {
    const char* name = block.name;
    SCOPED_TRACE(name);
    const auto path   = kParts / (std::string(name) + ".step");
    const auto labels = kParts / (std::string(name) + ".labels.txt");
    if (!std::filesystem::exists(path) || !std::filesystem::exists(labels))
      GTEST_SKIP() << "shared parts folder absent: " << path;
    std::map<std::string, std::string> labelOf; // face name -> class name
    {
      std::ifstream in(labels);
      std::string   line;
      while (std::getline(in, line))
        if (line.rfind("# ", 0) != 0) // notes; rows start with the file's entity, "#17"
        {
          std::istringstream fields(line);
          std::string        entity, face, id, label;
          fields >> entity >> face >> id >> label;
          labelOf[face] = label;
        }
    }
    std::vector<tag_t> bodies;
    ASSERT_EQ(Vorn::Kernel::ImportBodies(path.string(), bodies), 0);
    std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
    ASSERT_EQ(Vorn::Kernel::AskFaceGraph(bodies[0], graph), 0);
    Vorn::Mfg::Core::MillingFinderOptions options;
    for (const auto& h : FindRoundFeatures(*graph, RoundFinderOptions{}))
      options.taken.insert(options.taken.end(), h.faces.begin(), h.faces.end());
    const auto                   milled = Vorn::Mfg::Core::FindMillingFeatures(*graph, options);
    std::map<tag_t, std::string> classOf;
    for (const auto& f : milled)
      for (tag_t face : f.faces)
        classOf[face] = f.readings.front().className;
    // Each labelled feature is one found feature of exactly its faces, of the class they make.
    std::map<tag_t, std::size_t> featureOf;
    for (std::size_t k = 0; k < milled.size(); ++k)
      for (tag_t face : milled[k].faces)
        featureOf[face] = k;
    for (const auto& [label, className] : block.classOfLabel)
    {
      SCOPED_TRACE(label);
      std::set<tag_t> labelled;
      for (const auto& face : graph->faces)
        if (labelOf[Vorn::Kernel::AskFaceName(face.tag)] == label)
          labelled.insert(face.tag);
      ASSERT_FALSE(labelled.empty());
      if (className.empty())
      {
        for (tag_t face : labelled)
          EXPECT_EQ(featureOf.count(face), 0u) << "face in a feature";
        continue;
      }
      const auto it = featureOf.find(*labelled.begin());
      ASSERT_NE(it, featureOf.end()) << "labelled faces in no feature";
      const auto& feature = milled[it->second];
      EXPECT_EQ(feature.readings.front().className, className);
      EXPECT_EQ(std::set<tag_t>(feature.faces.begin(), feature.faces.end()), labelled);
    }
    // Per label: faces labelled, in a feature, in a feature of the label's kind.
    std::map<std::string, std::array<int, 3>> table;
    for (const auto& face : graph->faces)
    {
      const std::string label = labelOf[Vorn::Kernel::AskFaceName(face.tag)];
      const auto        it    = classOf.find(face.tag);
      auto&             row   = table[label];
      ++row[0];
      if (it == classOf.end())
        continue;
      ++row[1];
      row[2] += !labelledKind(label).empty() && ofKind(it->second, labelledKind(label)) ? 1 : 0;
    }
    EXPECT_EQ(table["stock"][1], 0) << "outer faces of the stock in a feature";
    for (const std::string& label : block.matched)
      EXPECT_EQ(table[label][2], table[label][0]) << label << " faces in a feature of their kind";
    std::ostringstream log;
    for (const auto& [label, row] : table)
      log << " " << label << " " << row[0] << "/" << row[1] << "/" << row[2];
    RecordProperty(name, log.str());
    std::printf("%s:%s\n", name, log.str().c_str());
  }
}
} // namespace
