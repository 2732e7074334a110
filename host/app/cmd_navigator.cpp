// camhost navigator OUT.prt [IN.prt] [--group COLUMNS] [--filter COLUMN:OPERATOR:PATTERN] [--link]:
// what a user sees in the assembly navigator of an assembly that machines several components.
// The assembly is IN.prt, or else the bundled cell, saved with its components beside OUT.prt: a
// fixture holding two brackets and a clamp without setup, and a third bracket shown through a
// reference set of its bodies only. The bracket's setup drills its three holes (DRILLING, with
// the features made from the tagged hole walls) and face-mills its workpiece (FACE_MILLING,
// without features), both in PROGRAM under WORKPIECE (with the part geometry) in MCS_MILL.
//
// COLUMNS is a comma-separated list of column indexes (0 instance, 1 coordinate system, 2 feature,
// 3 operation, 4 program); the filter hides the entries whose column matches PATTERN ("*" and
// "?", the whole text) when OPERATOR is 0 and keeps only those when it is not. Without them the
// grouping and filter stored in the assembly are used. --link makes the linked operations and
// realised features of every shown entry that has none. The assembly is saved as OUT.prt.
#include "Commands.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "om/ClassRegistrant.h"
#include "part/Assembly.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "sys/Error.h"

#include <cstdlib>
#include <filesystem>

namespace Vorn::App
{
namespace
{
namespace fs = std::filesystem;

tag_t blockPart(const char* name, std::vector<double> holeXs)
{
  const tag_t part = PART_create_part(name, PART_millimetres);
  Part::Context::SetWorkPart(part);
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 120, 60, 20});
  for (double x : holeXs)
    MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId, {x, 0, 20, 0, 0, -1, 10, 0, 0, 1},
                        base);
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) != 0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the bundled part %s does not build", name);
  return part;
}

// The hole walls carry what a user tagging them as holes gives them.
void tagHoleWalls(tag_t part)
{
  const double factor = PART_ask_part_to_kernel_scale(part);
  for (const tag_t body : Kernel::AskPartBodies(part))
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (const tag_t face : faces)
    {
      double box[6] = {}, radius = 0.0;
      int    kind = 0;
      if (VK_face_ask_type(face) != 4002 ||
          VK_face_ask_data(face, &kind, nullptr, nullptr, box, &radius, nullptr, nullptr) != 0)
        continue;
      Attr::SetUserAttribute(face, UString("CAM_FEATURE_NAME"), UString("ZQHOLE"));
      Attr::SetUserAttribute(face, UString("DIAMETER"), 2.0 * radius / factor);
      Attr::SetUserAttribute(face, UString("DEPTH"), (box[5] - box[2]) / factor);
    }
  }
}

int classIdOf(const char* name)
{
  for (const OM::ClassInfo* c : OM::RegisteredClasses())
    if (c->name == name)
      return c->classId;
  return 0;
}

tag_t buildBracket(Session& session, const fs::path& dir)
{
  const tag_t bracket = blockPart("BRACKET", {-40, 0, 40});
  tagHoleWalls(bracket);
  using JobFn = int (*)(unsigned);
  auto make   = reinterpret_cast<JobFn>(session.library.Symbol("MF_make_tagged_features"));
  if (!make || make(bracket) != 3)
    ERROR_RAISE(Modl::kErrorBadParameter, "the bundled bracket's holes give no three features");
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(bracket);

  SETUP* setup   = SETUP_create();
  auto*  program = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("PROGRAM")));
  setup->ask_root(SETUP_program_view)->insert(nullptr, program);
  auto* mcs = static_cast<NCGRP*>(PARAM_create(NCGEOM_orient::ThisClassId, UString("MCS_MILL")));
  setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs);
  auto* workpiece = static_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("WORKPIECE")));
  mcs->insert(nullptr, workpiece);
  workpiece->set_tag_vla(3000, bodies);
  for (const char* name : {"DRILLING", "FACE_MILLING"})
  {
    auto*   operation = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString(name)));
    UString reason;
    if (!setup->AddOperation(operation, program, nullptr, workpiece, nullptr, &reason))
      ERROR_RAISE(Modl::kErrorBadParameter, "the bundled %s is refused: %s", name, reason.utf8());
    if (std::string(name) == "DRILLING")
      for (tag_t feature : PART_cycle_objects(bracket, classIdOf("Vorn::NCFEAT")))
        operation->AddMachiningFeature(feature);
  }
  PART_create_reference_set(bracket, UString("BODIES"), bodies);
  PartFile::Save(bracket, (dir / "BRACKET.prt").string());
  return bracket;
}

tag_t buildCell(Session& session, const fs::path& dir)
{
  const tag_t bracket = buildBracket(session, dir);
  const tag_t clamp   = blockPart("CLAMP", {});
  PartFile::Save(clamp, (dir / "CLAMP.prt").string());
  const auto at = [](double x)
  {
    OCC_transform_t t;
    t.translation[0] = x;
    return t;
  };
  const tag_t fixture = PART_create_part("FIXTURE", PART_millimetres);
  OCC_create_part_occurrence(fixture, bracket, at(0));
  OCC_create_part_occurrence(fixture, bracket, at(150));
  OCC_create_part_occurrence(fixture, clamp, at(75));
  PartFile::Save(fixture, (dir / "FIXTURE.prt").string());

  const tag_t cell = PART_create_part("CELL", PART_millimetres);
  Part::Context::SetWorkPart(cell);
  OCC_create_part_occurrence(cell, fixture, at(0));
  const tag_t third = OCC_create_part_occurrence(cell, bracket, at(400));
  ZOR_ComponentAssembly_ReplaceReferenceSet(
      ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.Assemblies.ComponentAssembly"), cell,
      third, UString("BODIES"));
  return cell;
}

bool parseInt(const std::string& text, int* value)
{
  if (text.empty())
    return false;
  char*      end = nullptr;
  const long v   = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000)
    return false;
  *value = static_cast<int>(v);
  return true;
}

bool isColumn(int column)
{
  return column >= 0 && column <= 4;
}

void printLine(const char* text, void* data)
{
  std::fprintf(static_cast<std::FILE*>(data), "%s\n", text);
}
} // namespace

int RunNavigator(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> files;
  std::vector<int>         groups;
  bool                     setGroups = false, link = false;
  int                      filterColumn = -1, filterOperator = 0;
  std::string              pattern;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg = args[i];
    if (arg == "--link")
      link = true;
    else if (arg == "--group" && i + 1 < args.size())
    {
      setGroups              = true;
      const std::string all  = args[++i];
      std::size_t       from = 0;
      while (true)
      {
        const std::size_t comma  = all.find(',', from);
        int               column = 0;
        if (!parseInt(all.substr(from, comma - from), &column) || !isColumn(column))
        {
          std::fprintf(session.err,
                       "camhost: --group takes column indexes 0 to 4, such as 3 or 0,3\n");
          return 2;
        }
        groups.push_back(column);
        if (comma == std::string::npos)
          break;
        from = comma + 1;
      }
    }
    else if (arg == "--filter" && i + 1 < args.size())
    {
      const std::string spec   = args[++i];
      const std::size_t first  = spec.find(':');
      const std::size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
      if (second == std::string::npos || !parseInt(spec.substr(0, first), &filterColumn) ||
          !isColumn(filterColumn) ||
          !parseInt(spec.substr(first + 1, second - first - 1), &filterOperator))
      {
        std::fprintf(session.err,
                     "camhost: --filter takes COLUMN:OPERATOR:PATTERN, such as 3:0:FACE*\n");
        return 2;
      }
      pattern = spec.substr(second + 1);
    }
    else if (arg.rfind("--", 0) == 0)
    {
      std::fprintf(session.err, "camhost: navigator does not know %s\n", arg.c_str());
      return 2;
    }
    else
      files.push_back(arg);
  }
  if (files.empty() || files.size() > 2)
  {
    std::fprintf(session.err, "camhost: navigator takes the part file to write and, optionally, "
                              "the assembly to read\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, int, const int*, int, int, const char*, int,
                        void (*)(const char*, void*), void*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_navigator"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no assembly navigator\n");
    return 2;
  }
  try
  {
    const fs::path out = fs::absolute(files[0]);
    const tag_t    cell =
        files.size() == 2 ? PartFile::Load(files[1]) : buildCell(session, out.parent_path());
    const int entries =
        run(cell, setGroups ? static_cast<int>(groups.size()) : -1, groups.data(), filterColumn,
            filterOperator, pattern.c_str(), link ? 1 : 0, &printLine, session.out);
    if (entries < 0)
    {
      std::fprintf(session.err, "camhost: the navigator failed\n");
      return 1;
    }
    PartFile::Save(cell, out.string());
    std::fprintf(session.out, "%d entries, saved in %s\n", entries, files[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
