// The large files of the CAM libraries read in time linear in what they hold: a post definition of
// N events and a template set of N templates, at 20,000 and 200,000 (the second within twelve
// times the first). Both used to look for a name twice among all the names before it.
#include "cam/CamSession.h"
#include "cam/Post.h"
#include "cam/Templates.h"
#include "part/Part.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::filesystem::path benchFolder(const std::string& name)
{
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mf-bench-" + name);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string postFile(int events)
{
  const std::filesystem::path file =
      benchFolder("post") / ("post" + std::to_string(events) + ".xml");
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<Post version=\"1\" name=\"Bench\">\n";
  for (int i = 0; i < events; ++i)
    out << "  <Event name=\"E" << i << "\" label=\"Event " << i
        << "\">\n    <Param name=\"p\" label=\"P\" type=\"1\" toggle=\"2\" default=\"1.0\"/>\n"
           "  </Event>\n";
  out << "</Post>\n";
  return file.string();
}

std::string templateFolder(int templates)
{
  const std::filesystem::path dir = benchFolder("templates" + std::to_string(templates));
  std::ofstream               out(dir / "bench.xml");
  out << "<?xml version=\"1.0\"?>\n<TemplateSet type=\"bench\" units=\"mm\" version=\"1\">\n";
  for (int i = 0; i < templates; ++i)
    out << "  <Template name=\"PROGRAM_" << i << "\" class=\"NCTASK\"/>\n";
  out << "</TemplateSet>\n";
  return dir.string();
}
} // namespace

static void PostDefinition_Load(benchmark::State& state)
{
  const std::string file = postFile(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(MOM_POST::Load(file));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PostDefinition_Load)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

static void TemplateSet_Load(benchmark::State& state)
{
  const std::string folder  = templateFolder(static_cast<int>(state.range(0)));
  CAM_session*      session = CAM_session_start();
  PART_create_part("bench", PART_millimetres);
  for (auto _ : state)
    session->AskOptions()->LoadTemplateSets(folder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  CAM_session_end();
}
BENCHMARK(TemplateSet_Load)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
