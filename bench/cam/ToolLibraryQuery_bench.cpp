// Searching a tool library: loading a catalogue of 10,000 tools and running 100 diameter-range
// queries through the library and its query language, against the floor of parsing the same file
// with pugixml and filtering its records with hand-written comparisons.
#include "cam/LibraryDatabase.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>

namespace
{
// Diameters repeat every 400 records, so 10,000 records hold each of the 400 sizes 25 times.
constexpr int kRecords = 10000;
constexpr int kQueries = 100;

// Built on the first call and kept for the whole run; both benchmarks call it ahead of their timed
// loops, so making the text is not measured.
const std::string& catalogue()
{
  static const std::string text = []
  {
    // The prefix and suffix here give the DB(...) form in which the queries name attributes.
    std::string s = R"xml(<Library kind="tool" libref="libref" refPrefix="DB(" refSuffix=")">
<Class name="TOOL"><Attribute name="libref" type="s"/><Attribute name="Dia" type="d"/>
<Attribute name="Len" type="d"/><Attribute name="Flutes" type="i"/><Attribute name="Material" type="s"/>
<Class name="DRILL"><Attribute name="PointAng" type="d"/><Class name="STD_DRILL">
)xml";
    // Diameters run from 1.00 to 20.95 in steps of 0.05, and every third record, starting with
    // record 0, is Carbide.
    for (int i = 0; i < kRecords; ++i)
      s += "<Record libref=\"DR" + std::to_string(i) + "\" Dia=\"" +
           std::to_string(1.0 + (i % 400) * 0.05) + "\" Len=\"" + std::to_string(40 + i % 150) +
           "\" Flutes=\"2\" Material=\"" + (i % 3 ? "HSS" : "Carbide") + "\" PointAng=\"118\"/>\n";
    s += "</Class></Class></Class></Library>\n";
    return s;
  }();
  return text;
}

// Windows are 1.0 wide but start 0.2 apart, so neighbours overlap: q = 0 covers 1.0 to 2.0, q = 1
// covers 1.2 to 2.2.
double lower(int q)
{
  return 1.0 + q * 0.2;
}
} // namespace

static void ToolLibraryQuery_Library(benchmark::State& state)
{
  const std::string& text = catalogue();
  for (auto _ : state)
  {
    // Loading inside the loop makes it part of the measured time, as parsing is in the reference.
    std::unique_ptr<Vorn::DBC> db   = Vorn::DBC::LoadFromText(text, "bench.xml");
    // The records sit two classes below this root, in STD_DRILL.
    const Vorn::DBC::Class*    root = db->AskRootClasses().front();
    int                        hits = 0;
    for (int q = 0; q < kQueries; ++q)
    {
      Vorn::QRY query(Vorn::UString("[DB(Dia)] >= [" + std::to_string(lower(q)) +
                                    "] AND [DB(Dia)] < [" + std::to_string(lower(q) + 1.0) +
                                    "] AND [DB(Material)] == [Carbide]"));
      hits += db->Execute(query, root)->AskNumRecords();
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(ToolLibraryQuery_Library)
    ->Name("ToolLibraryQuery/Library")
    ->Unit(benchmark::kMillisecond);

static void ToolLibraryQuery_Reference(benchmark::State& state)
{
  const std::string& text = catalogue();
  for (auto _ : state)
  {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size());
    // The nodes are handles into doc, so they must not outlive it.
    std::vector<pugi::xml_node> records;
    for (pugi::xpath_node r : doc.select_nodes("//Record"))
      records.push_back(r.node());
    int hits = 0;
    for (int q = 0; q < kQueries; ++q)
      for (pugi::xml_node r : records)
      {
        const double dia = std::strtod(r.attribute("Dia").value(), nullptr);
        // Same half-open range and material as the library's query; material is compared only for
        // diameters within the window.
        if (dia >= lower(q) && dia < lower(q) + 1.0 &&
            std::string_view(r.attribute("Material").value()) == "Carbide")
          ++hits;
      }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(ToolLibraryQuery_Reference)
    ->Name("ToolLibraryQuery/Reference")
    ->Unit(benchmark::kMillisecond);
