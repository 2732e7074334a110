// A run of the rule engine on a large part against a plain loop that makes the same matches and
// the same operation sets: 10,000 features of 20 classes, 200 rules (10 diameter bands a class).

#include "fbm/IQivRecCustomization.h"
#include "rules/IRecAPI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

// Times the rule engine on generated features and rules and checks its answer against a
// hand-written loop. Model describes the classes and their parameters, Library writes the rules as
// text, and Engine loads both with the features so that only recComputeOperations is timed.
// RunReference makes the same sets in the same order, and BM_RuleRun compares the two lists
// exactly, so the rule text and the loop have to change together. Each of the 200 rules matches 50
// features, which gives 10,000 sets.
constexpr int Classes = 20, Bands = 10, Features = 10000;

struct Model final : IQivRecCustomization
{
  std::vector<std::string> getClassNames(int kind) const override
  {
    // Kind 2 lists the feature classes and kind 4 the operation class, the same numbers Engine
    // passes with its objects. Other kinds get an empty list.
    std::vector<std::string> names;
    if (kind == 2)
      for (int c = 0; c < Classes; ++c)
        names.push_back("feature.HOLE" + std::to_string(c));
    if (kind == 4)
      names.push_back("mill.DRILLING");
    return names;
  }
  bool getClassAttribute(int, const std::string&, const std::string&, std::string&) const override
  {
    return false;
  }
  bool getParameterAttribute(int, const std::string&, const std::string&, const std::string&,
                             std::string&) const override
  {
    return false;
  }
  std::vector<Parameter> getParameters(int kind, const std::string&) const override
  {
    // The class name is not looked at: all feature classes share one list, and any kind but 2 gets
    // the operation's. Type 2 goes with the values handled as doubles, type 1 with BAND, which is
    // read as an integer.
    if (kind == 2)
      return {{"DIAMETER", 2, 0, {}}, {"DEPTH", 2, 0, {}}};
    return {{"DEPTH", 2, 0, {}}, {"BAND", 1, 0, {}}};
  }
};

struct Library final : IQivRecRuleLibrary
{
  std::vector<RuleText> libraries;
  Library()
  {
    std::string text;
    // For c = 3 and b = 1 this writes rule r3_1 with priority 1, for feature.HOLE3 with DIAMETER
    // >= 2 and < 4. The bands are half open, so a diameter of exactly 4 falls in band 2 only.
    for (int c = 0; c < Classes; ++c)
      for (int b = 0; b < Bands; ++b)
        text += "rule r" + std::to_string(c) + "_" + std::to_string(b) + " priority " +
                std::to_string(b % 3) + " when f: feature.HOLE" + std::to_string(c) +
                "(DIAMETER >= " + std::to_string(b * 2) + ", DIAMETER < " +
                std::to_string(b * 2 + 2) +
                ") then new set S for f; new mill.DRILLING D in S { "
                "DEPTH = f.DEPTH + f.DIAMETER / 2 / tan(59); BAND = " +
                std::to_string(b) + " } end\n";
    libraries.push_back({"bench", text, "bench.rules", 1});
  }
  std::vector<const QivFbmInferenceRule*> getRules() const override { return {}; }
  std::vector<RuleText>                   getRuleTexts() const override { return libraries; }
};

// Blocks come zeroed from calloc and go back one by one through free; there is no separate heap to
// drop.
struct Memory final : IRecMemory
{
  void* allocateOnHeap(std::size_t count, std::size_t size) override
  {
    return std::calloc(count, size);
  }
  void free(void* block) override { std::free(block); }
  bool destroyHeap() override { return true; }
};

struct Feature
{
  std::string name;
  int         cls;
  double      diameter, depth;
};

std::vector<Feature> MakeFeatures()
{
  std::vector<Feature> features;
  // Diameters run from 0 to 19.9, inside the bands' range of 0 to 20. Within a class they take ten
  // values 2 mm apart, one per band. Feature F3 is of class 3, with diameter 2.1 and depth 8, so
  // rule r3_1 takes it.
  for (int i = 0; i < Features; ++i)
    features.push_back({"F" + std::to_string(i), i % Classes, (i * 7 % 200) / 10.0, 5.0 + i % 13});
  return features;
}

// One set: its feature and its operation's depth and band.
struct SetResult
{
  std::string feature;
  double      depth;
  int         band;
  // Depths are compared bit for bit, with no tolerance.
  bool        operator==(const SetResult&) const = default;
};

// An engine with the rules selected and the features given; runs are timed alone.
struct Engine
{
  Memory   memory;
  IRecAPI* api = REC_API_get_interface();

  Engine(const Model& model, const Library& library, const std::vector<Feature>& features)
  {
    // The engine is given the address of the memory member, which outlives the recRelease call in
    // the destructor's body.
    api->recInitialize(nullptr, static_cast<int>(features.size()), nullptr, nullptr, &memory);
    api->recSetObjectModel(&model);
    api->recSetRuleLibrary(&library);
    // The name has to be that of the text in Library.
    api->recSelectRules({"bench"});
    for (const Feature& f : features)
    {
      // The class goes in without the "feature." prefix that Model and the rules use.
      const std::string cls = "HOLE" + std::to_string(f.cls);
      api->recAddObject(f.name.c_str(), 2, cls.c_str(), f.name.c_str());
      api->recSetDoubleParameter(f.name.c_str(), 2, "DIAMETER", f.diameter);
      api->recSetDoubleParameter(f.name.c_str(), 2, "DEPTH", f.depth);
    }
  }
  ~Engine() { api->recRelease(); }

  std::vector<SetResult> result()
  {
    std::vector<SetResult> sets;
    int                    count = 0;
    api->recGetOperationSetCount(count);
    for (int s = 0; s < count; ++s)
    {
      SetResult   r{};
      std::string op;
      int         type = 0, band = 0;
      bool        isSet = false;
      // Index 0 is enough, as each rule puts one feature and one operation in its set.
      api->recGetOperationSetFeature(s, 0, r.feature);
      api->recGetOperationSetOperation(s, 0, op, type);
      api->recGetDoubleParameter(op.c_str(), 4, "DEPTH", r.depth, isSet);
      api->recGetIntegerParameter(op.c_str(), 4, "BAND", band, isSet);
      r.band = band;
      sets.push_back(r);
    }
    return sets;
  }
};

// The same matches written out: rules by priority, then place; features in creation order.
std::vector<SetResult> RunReference(const std::vector<Feature>& features)
{
  struct Rule
  {
    int cls, band, priority, order;
  };
  std::vector<Rule> rules;
  for (int c = 0; c < Classes; ++c)
    for (int b = 0; b < Bands; ++b)
      rules.push_back({c, b, b % 3, c * Bands + b});
  // Higher priority goes first, so bands 2, 5 and 8 of all classes lead. The stable sort keeps
  // rules of equal priority in text order, which the comparison of the lists depends on.
  std::stable_sort(rules.begin(), rules.end(),
                   [](const Rule& a, const Rule& b) { return a.priority > b.priority; });
  std::vector<std::vector<const Feature*>> byClass(Classes);
  for (const Feature& f : features)
    byClass[static_cast<std::size_t>(f.cls)].push_back(&f);
  // The rule text writes the angle in degrees, while std::tan takes radians.
  const double           tan59 = std::tan(59 * (3.14159265358979323846 / 180.0));
  std::vector<SetResult> result;
  for (const Rule& rule : rules)
    for (const Feature* f : byClass[static_cast<std::size_t>(rule.cls)])
      if (f->diameter >= rule.band * 2 && f->diameter < rule.band * 2 + 2)
        result.push_back({f->name, f->depth + f->diameter / 2 / tan59, rule.band});
  return result;
}

void BM_RuleRun(benchmark::State& state)
{
  const Model                  model;
  const Library                library;
  const std::vector<Feature>   features = MakeFeatures();
  const std::vector<SetResult> expected = RunReference(features);
  // Declared after the model and the library, so it is destroyed before them and their addresses
  // hold until recRelease.
  Engine                       engine(model, library, features);
  for (auto _ : state)
    if (engine.api->recComputeOperations() != 0)
    {
      state.SkipWithError("the run failed");
      return;
    }
  // Checked once, after the last run and outside the timing. Sets piling up from run to run would
  // show here too, as the list would be longer than expected.
  if (engine.result() != expected)
    state.SkipWithError("the engine's sets differ from the reference loop's");
  state.counters["sets"] = static_cast<double>(expected.size());
}

void BM_RuleRunReference(benchmark::State& state)
{
  const std::vector<Feature> features = MakeFeatures();
  // Each pass also builds and sorts the rules and groups the features by class; only making the
  // features is left out.
  for (auto _ : state)
    benchmark::DoNotOptimize(RunReference(features));
}

} // namespace

BENCHMARK(BM_RuleRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleRunReference)->Unit(benchmark::kMillisecond);
