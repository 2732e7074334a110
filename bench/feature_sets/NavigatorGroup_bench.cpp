// Grouping the feature-to-operation navigator's entries by feature name when every entry has a
// name of its own, so every entry makes a group: the tree is dropped and built again from the
// entries. The time should grow with the number of entries, not with its square.
#include "feature_sets/Cam_FeatureOperationManager.h"
#include "feature_sets/NavUtils_Attribute.h"
#include "feature_sets/schema/Cam_Navigator_Schema.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace Vorn;

// A row of the navigator's five text columns.
class BenchLeaf : public Cam::Schema::Generated<BenchLeaf, OM::TaggedObject, NavUtils::ILeafEntry>
{
  MF_SCHEMA_CLASS(BenchLeaf);

public:
  static constexpr const char* kClassName = "Vorn::Bench::NavigatorLeaf";
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId;

  int                   GetAttributeCount() const override { return int(m_attributes.size()); }
  // An index out of range gives null, and so does an attribute object that does not implement
  // IAttribute, because the cast is checked at run time.
  NavUtils::IAttribute* GetAttribute(int index) override
  {
    return index >= 0 && index < int(m_attributes.size())
               ? dynamic_cast<NavUtils::IAttribute*>(TAG_ask_pointer_of_tag(m_attributes[index]))
               : nullptr;
  }
  // Stays false whatever SetFilteredOut is given, so no entry can drop out and upset the count of
  // one group per entry.
  bool    IsFilteredOut() const override { return false; }
  bool    IsLeafEntry() const override { return true; }
  UString GetDisplayName() const override { return UString(); }
  void    SetFilteredOut(bool) override {}

  // Tags of the attribute objects, with the column number as index. Public because the schema row
  // below takes the member's address.
  OM::Vla<tag_t> m_attributes;

protected:
  BenchLeaf() = default;
};
int             BenchLeaf::ThisClassId = 0;
OM::AttributeId BenchLeaf::m_attributesAttId;

// Has to run before the first BenchLeaf is made. The function's statics make the registration
// happen once, however often the benchmark is called, and keep the rows alive after it returns.
void registerLeaf()
{
  using namespace OM;
  namespace S                               = Cam::Schema;
  static const AttributeDescription kRows[] = {
      S::Row<&BenchLeaf::m_attributes>(BenchLeaf::m_attributesAttId, "m_attributes", 0x80000000u,
                                       0x604201, TypeWord(kTypeReference, kDimensionVariable),
                                       kRefWordReference, TaggedObject::kClassName),
  };
  static const S::SchemaRegistration registration(
      BenchLeaf::kClassName, 0,
      {S::Describe<BenchLeaf>(0x80000001u, kClassTransient, kRows, TaggedObject::kClassName, 0)});
}

void BM_NavigatorGroup(benchmark::State& state)
{
  Cam::RegisterNavigatorSchemas();
  registerLeaf();
  OM::ResetSessionForTesting();
  PART_create_part("navigator", PART_millimetres);
  Cam::FeatureOperationManager*      manager = Cam::FeatureOperationManagerFactory::Create(nullptr);
  std::vector<NavUtils::ILeafEntry*> leaves;
  const int                          count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
  {
    auto*                          leaf  = Cam::Schema::NewObject<BenchLeaf>();
    // Only column 2 differs between entries: HOLE_0, HOLE_1 and so on. The other four texts are
    // the same in every row, so grouping by one of them would give a single group.
    const std::vector<std::string> texts = {"BRACKET_1", "MCS_MILL", "HOLE_" + std::to_string(i),
                                            "DRILLING", "PROGRAM"};
    for (std::size_t c = 0; c < texts.size(); ++c)
      OM::PointerVla::SetTwoWayPointerValue(
          leaf, BenchLeaf::m_attributesAttId, int(c),
          NavUtils::StringAttributeFactory::Create(nullptr, int(c), UString("column"),
                                                   UString(texts[c])));
    leaves.push_back(leaf);
  }
  manager->AddEntries(leaves);
  // Index 2 is the HOLE_ column of the texts above; changing their order means changing this too.
  manager->SetGroupElements({2});
  for (auto _ : state)
  {
    state.PauseTiming();
    manager->RemoveAllGroupingNodes(); // dropping the tree is not what is measured
    state.ResumeTiming();
    manager->GroupEntries();
  }
  // Guards the figure: if names collided or no groups were made, the run would be quick but
  // meaningless, so it is reported as an error. The check needs the last tree, hence its place
  // before the store is reset.
  if (manager->GetRootObject()->GetChildEntryCount() != count)
    state.SkipWithError("not one group per entry");
  // Gives a rate in entries per second, which stays about level from 1,000 to 10,000 entries if
  // the time is linear and falls to about a tenth if it is quadratic.
  state.SetItemsProcessed(state.iterations() * count);
  OM::ResetSessionForTesting();
}
BENCHMARK(BM_NavigatorGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
