// camhost tag OUT.prt [IN.prt]: what a user does who tags faces as features by hand. The part is
// IN.prt, or else the bundled example: a plate with two through holes, a counterbored hole and a
// boss, built by its modelling history, whose hole and boss walls carry the user attributes a user
// tagging them gives ("CAM_FEATURE_NAME", "DIAMETER", "DEPTH"). The library makes the machining
// features from the tagged faces; the part is saved as OUT.prt.
#include "Commands.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FaceLabels.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn::App
{
namespace
{
// Tags the round walls of a record's faces: type, diameter and depth (the wall's length along z),
// in millimetres.
void tagWalls(tag_t part, tag_t record, const char* type)
{
  std::vector<tag_t> faces;
  FEAT_ask_kt_faces_of_frec(part, record, faces);
  const double factor = PART_ask_part_to_kernel_scale(part);
  for (const tag_t face : faces)
  {
    double box[6] = {}, radius = 0.0;
    int    kind = 0;
    if (VK_face_ask_data(face, &kind, nullptr, nullptr, box, &radius, nullptr, nullptr) != 0 ||
        VK_face_ask_type(face) != 4002)
      continue;
    Attr::SetUserAttribute(face, UString("CAM_FEATURE_NAME"), UString(type));
    Attr::SetUserAttribute(face, UString("DIAMETER"), 2.0 * radius / factor);
    Attr::SetUserAttribute(face, UString("DEPTH"), (box[5] - box[2]) / factor);
  }
}

tag_t buildExample()
{
  const tag_t part = PART_create_part("tagged_plate", PART_millimetres);
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  const auto hole = [&](int parmsClass, double x, std::vector<double> extra)
  {
    std::vector<double> values = {x, -15, 20, 0, 0, -1, 10, 0, 0, 1};
    values.insert(values.end(), extra.begin(), extra.end());
    return MODL_create_feature(part, parmsClass, values, base);
  };
  const tag_t holes[] = {hole(SIMPLE_HOLE_PARMS::ThisClassId, -30, {}),
                         hole(SIMPLE_HOLE_PARMS::ThisClassId, 30, {}),
                         hole(CBORE_HOLE_PARMS::ThisClassId, 0, {18, 6})};
  const tag_t boss =
      MODL_create_feature(part, BOSS_PARMS::ThisClassId, {0, 20, 20, 0, 0, 1, 16, 12}, base);
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) != 0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the example part does not build");
  for (const tag_t record : holes)
    tagWalls(part, record, "ZQHOLE");
  tagWalls(part, boss, "ZQBOSS");
  return part;
}
} // namespace

int RunTag(Session& session, const std::vector<std::string>& args)
{
  if (args.empty() || args.size() > 2)
  {
    std::fprintf(session.err, "camhost: tag takes the part file to write and, optionally, the "
                              "part file to read\n");
    return 2;
  }
  using JobFn = int (*)(unsigned);
  auto make   = reinterpret_cast<JobFn>(session.library.Symbol("MF_make_tagged_features"));
  if (!make)
  {
    std::fprintf(session.err, "camhost: the library has no tagging job\n");
    return 2;
  }
  try
  {
    const tag_t part = args.size() == 2 ? PartFile::Load(args[1]) : buildExample();
    const int   made = make(part);
    if (made < 0)
    {
      std::fprintf(session.err, "camhost: making features failed\n");
      return 1;
    }
    PartFile::Save(part, args[0]);
    std::fprintf(session.out, "%d features made from tagged faces, saved in %s\n", made,
                 args[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
