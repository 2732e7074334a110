// Loading a large knowledge library (2,000 classes, 10,000 rules) against pugixml's parse of the
// same text: the checks, class building and rule reading should cost at most a small multiple of
// the parse itself.
#include "fbm/QivKnowledge.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
#if defined(__GLIBC__)
// Both sides take and give back megabytes in every iteration. Left to itself, glibc moves its
// trim and map thresholds with what was freed last, so whether an iteration gets its memory back
// warm or faults it in afresh (about 1,000 page faults, more than the parse itself costs) depends
// on what ran before: pugixml's parse alone in a process ran at 8.9 ms, after the load at 2-3 ms,
// and either side's figure moved by half with changes elsewhere in the heap's use. Fixed
// thresholds keep every iteration's memory in the heap, so the two figures compare the work.
[[maybe_unused]] const bool kSteadyHeap = []
{
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();
#endif

const std::string& largeLibrary()
{
  static const std::string text = []
  {
    constexpr int kClasses = 2000;
    constexpr int kRules   = 10000;
    std::string   out      = "<KnowledgeLibrary format=\"1\">\n  <Package name=\"feature\">\n";
    for (int i = 0; i < kClasses; ++i)
    {
      out += "    <Class name=\"TYPE_" + std::to_string(i) + "\" super=\"" +
             (i < 10 ? std::string("Fbm.Feature") : "feature.TYPE_" + std::to_string(i / 10)) +
             "\" nice=\"Type " + std::to_string(i) + "\">\n";
      out += "      <ClassValue name=\"IsHole\" type=\"Qiv.Boolean\" value=\"true\" />\n";
      out += "      <Member name=\"DIAMETER_" + std::to_string(i) +
             "\" type=\"Qiv.Length\" default=\"12.5\" />\n";
      out += "      <Member name=\"FACES_CYLINDER_" + std::to_string(i) +
             "\" type=\"Qiv.ObjList&lt;Fbm.DatumGeometry:Fbm.RefGeometry&gt;\" />\n";
      out += "    </Class>\n";
    }
    out += "  </Package>\n  <RecognitionRules name=\"r\">\n";
    for (int i = 0; i < kRules / 2; ++i)
      out += "    <Rule name=\"R" + std::to_string(i) + "\" feature=\"TYPE_" +
             std::to_string(i % kClasses) + "\">faces of the type</Rule>\n";
    out += "  </RecognitionRules>\n  <MappingRules name=\"m\">\n";
    for (int i = 0; i < kRules / 2; ++i)
      out += "    <Rule name=\"M" + std::to_string(i) + "\" from=\"TYPE_" +
             std::to_string(i % kClasses) +
             "\" to=\"TYPE_0\">\n      <Condition member=\"DIAMETER_" +
             std::to_string(i % kClasses) + "\" min=\"1\" max=\"12\" />\n    </Rule>\n";
    out += "  </MappingRules>\n</KnowledgeLibrary>\n";
    return out;
  }();
  return text;
}

void BM_KnowledgeLoad(benchmark::State& state)
{
  const std::string& text = largeLibrary();
  for (auto _ : state)
  {
    QivDynObjectModel model;
    model.loadKnowledgeLibraryFromStr(text, "large.xml");
    benchmark::DoNotOptimize(model.getKnowledgeLibrary().getClasses().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_KnowledgeLoadReference(benchmark::State& state)
{
  const std::string& text = largeLibrary();
  for (auto _ : state)
  {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
} // namespace

BENCHMARK(BM_KnowledgeLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeLoadReference)->Unit(benchmark::kMillisecond);
