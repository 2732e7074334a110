// camhost volumes OUT.prt [IN.prt]: the cut volumes of a part's machining features as the host
// asks for them, one line per item (name, type, the creator or calculator that made it, bodies
// and volume in part units cubed), saved with the part as OUT.prt. The part is IN.prt, or else the
// bundled example: a 100 x 80 x 20 mm plate built by its modelling history and tagged as a user
// tags it: two through holes, a flat round pocket, an M10 x 1.5 threaded through hole, the top
// face, a counterbore, a pocket with rounded corners by its floor and a boss, with a slot-milling
// operation whose path is one move. The first through hole is drilled by a drilling operation
// with a 10 mm drill of 118 degrees, the threaded hole tapped by the M10 tap of the bundled tool
// library; their in-process workpiece is the 3D grid of the plate's blank, so each cut volume is
// what the tool really removes (for the tap, the thread between its diameters), and a threaded
// in-process feature's line is followed by the thread it was made of.
//
// With TELV_CAM_CUT_VOLUME_PREVIEW enabled, each in-process feature's cut volume becomes a
// "Machining Feature" record of the part's history and each operation with a tool path a "Tool
// Path Volume" record, filed in groups named after the operation with the subtraction from its
// blank (the example's blank is then a block record of the history); the record and group lines
// (CutVolumeListing.h) follow the items.
#include "Commands.h"
#include "CutVolumeListing.h"

#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/LibraryDatabase.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "cam/ToolRetrieval.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FaceLabels.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "om/TransientObjects.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "modl/FeatureRecord.h"
#include "sys/Environment.h"
#include "sys/Error.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace Vorn::App
{
namespace
{
using Values = std::vector<std::pair<const char*, double>>;

void tag(tag_t face, const char* type, const Values& values)
{
  Attr::SetUserAttribute(face, UString("CAM_FEATURE_NAME"), UString(type));
  for (const auto& [name, value] : values)
    Attr::SetUserAttribute(face, UString(name), value);
}

// The record's faces that the test picks.
std::vector<tag_t> facesOf(tag_t part, tag_t record, const std::function<bool(tag_t)>& pick)
{
  std::vector<tag_t> faces, picked;
  FEAT_ask_kt_faces_of_frec(part, record, faces);
  for (const tag_t face : faces)
    if (pick(face))
      picked.push_back(face);
  return picked;
}

bool isCylinder(tag_t face)
{
  return VK_face_ask_type(face) == 4002;
}

// A plane whose box lies at height z (part units) and that is no wider than width.
std::function<bool(tag_t)> planeAt(double z, double factor)
{
  return [=](tag_t face)
  {
    double box[6] = {};
    return VK_face_ask_type(face) == 4001 &&
           VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr) == 0 &&
           std::fabs(box[2] / factor - z) < 1e-6 && std::fabs(box[5] / factor - z) < 1e-6;
  };
}

void tagFirst(const std::vector<tag_t>& faces, const char* type, const Values& values)
{
  if (faces.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "the example part has no face for %s", type);
  tag(faces.front(), type, values);
}

// The plate's slot milling: a flat mill of diameter 10 and length 30 that feeds once by 50 along
// x, 5 below the top, its path given to the operation through the path service.
void addSlotMilling(tag_t part)
{
  SETUP* setup   = SETUP_create();
  auto*  program = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("PROGRAM")));
  auto*  mill    = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("MILL_D10")));
  mill->set_type(1, 0);
  auto*   slot = static_cast<OPR*>(PARAM_create(PMOP::ThisClassId, UString("SLOT_MILLING")));
  UString reason;
  if (!setup->ask_root(SETUP_program_view)->insert(nullptr, program, &reason) ||
      !setup->ask_root(SETUP_machine_view)->insert(nullptr, mill, &reason) ||
      !mill->set_double_value(1000, 10.0) || !mill->set_double_value(1001, 30.0) ||
      !setup->AddOperation(slot, program, nullptr, nullptr, mill, &reason))
    ERROR_RAISE(Modl::kErrorBadParameter, "the example's slot milling is refused: %s",
                reason.utf8());
  PATH_entity*         path = PATH_ud_entityFactory::object(part, 2, false);
  PATH_motion_record_s move;
  move.end = {-25.0, 30.0, 15.0};
  path->add_event(PATH_create_motion(part, 1, move));
  move.end = {25.0, 30.0, 15.0};
  path->add_event(PATH_create_motion(part, 2, move));
  if (!OPR_set_tool_path(slot, path))
    ERROR_RAISE(Modl::kErrorBadParameter, "the example's slot milling takes no path");
}

tag_t buildExample(tag_t& drilledFace, tag_t& tappedFace)
{
  const tag_t part = PART_create_part("volume_plate", PART_millimetres);
  // The plate is centred on the origin in x and y and stands on z = 0.
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  const auto hole = [&](int parmsClass, double x, double y, std::vector<double> values)
  {
    std::vector<double> all = {x, y, 20, 0, 0, -1};
    all.insert(all.end(), values.begin(), values.end());
    return MODL_create_feature(part, parmsClass, all, base);
  };
  const tag_t through[] = {hole(SIMPLE_HOLE_PARMS::ThisClassId, -35, -25, {10, 0, 0, 1}),
                           hole(SIMPLE_HOLE_PARMS::ThisClassId, 35, -25, {10, 0, 0, 1})};
  const tag_t round     = hole(SIMPLE_HOLE_PARMS::ThisClassId, -35, 22, {12, 8, 0, 0});
  // The tapped hole is modelled at its tap drill of 8.5 through the plate.
  const tag_t tapped = hole(SIMPLE_HOLE_PARMS::ThisClassId, -35, 0, {8.5, 0, 0, 1});
  const tag_t cbore  = hole(CBORE_HOLE_PARMS::ThisClassId, 0, -25, {10, 0, 0, 1, 18, 6});
  // A 40 x 20 pocket, 10 deep, with corner radii 5, centred at (5, 15).
  std::vector<double> sketch = {5, 15, 20, 1, 0, 0, 0, 0, 1};
  const double        a = 15, b = 5, r = 5, u = 20, v = 10;
  const double        segments[8][6] = {
             {0, -a, -v, a, -v, 0}, {1, a, -b, r, -90, 0},    {0, u, -b, u, b, 0},
             {1, a, b, r, 0, 90},   {0, a, v, -a, v, 0},      {1, -a, b, r, 90, 180},
             {0, -u, b, -u, -b, 0}, {1, -a, -b, r, 180, 270},
  };
  for (const auto& segment : segments)
    sketch.insert(sketch.end(), segment, segment + 6);
  const tag_t profile = MODL_create_feature(part, SKETCH_PARMS::ThisClassId, sketch);
  const tag_t pocket  = MODL_create_feature(part, SWEEP_extruded_parms::ThisClassId,
                                            {SWEEP_based_parms::kSubtract, -10, 0}, base, profile);
  const tag_t boss =
      MODL_create_feature(part, BOSS_PARMS::ThisClassId, {35, 20, 20, 0, 0, 1, 16, 12}, base);
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) != 0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the example part does not build");

  const double factor = PART_ask_part_to_kernel_scale(part);
  for (const tag_t record : through)
    tagFirst(facesOf(part, record, isCylinder), "HOLE_ROUND_STRAIGHT",
             {{"DIAMETER", 10}, {"DEPTH", 20}});
  drilledFace = facesOf(part, through[0], isCylinder).front();
  // An M10 x 1.5 thread of the metric form over the whole 20 of the plate (minor diameter of the
  // coarse series).
  tagFirst(facesOf(part, tapped, isCylinder), "HOLE_ROUND_STRAIGHT_THREAD",
           {{"DIAMETER", 8.5},
            {"DEPTH", 20},
            {"ThreadPitch", 1.5},
            {"ThreadLength", 20},
            {"ThreadMajorDiameter", 10},
            {"ThreadMinorDiameter", 8.376}});
  tappedFace = facesOf(part, tapped, isCylinder).front();
  Attr::SetUserAttribute(tappedFace, UString("ThreadForm"), UString("Metric"));
  tagFirst(facesOf(part, round, isCylinder), "POCKET_ROUND_STRAIGHT",
           {{"DIAMETER", 12}, {"DEPTH", 8}});
  tagFirst(facesOf(part, base, planeAt(20, factor)), "SURFACE_PLANAR_RECTANGULAR",
           {{"LENGTH", 100}, {"WIDTH", 80}, {"DEPTH", 1}});
  // The counterbore's wall carries the steps as the stepped hole reads them.
  tagFirst(facesOf(part, cbore,
                   [&](tag_t face)
                   {
                     double box[6] = {}, radius = 0.0;
                     return isCylinder(face) &&
                            VK_face_ask_data(face, nullptr, nullptr, nullptr, box, &radius, nullptr,
                                             nullptr) == 0 &&
                            std::fabs(2.0 * radius / factor - 18.0) < 1e-6;
                   }),
           "STEP2HOLE",
           {{"DIAMETER_1", 18},
            {"DEPTH_1", 6},
            {"DIAMETER_2", 10},
            {"DEPTH", 20},
            {"ANGLE_BOTTOM_1", 90}});
  tagFirst(facesOf(part, pocket, planeAt(10, factor)), "POCKET_FLOOR", {{"DEPTH", 10}});
  tagFirst(facesOf(part, boss, isCylinder), "ZQBOSS", {{"DIAMETER", 16}, {"DEPTH", 12}});
  addSlotMilling(part);
  return part;
}
bool cutVolumePreview()
{
  static const System::EnvironmentVariable variable("TELV_CAM_CUT_VOLUME_PREVIEW");
  return variable.IsEnabled();
}

// The plate's undrilled block as blank, faceted as the 3D-grid in-process workpiece of the
// example's hole-making operations. With cut-volume preview on, the operations' subtractions
// work on the blank, so it is a body of the modelling history (a block record, blanked).
tag_t exampleBlank(tag_t part)
{
  if (cutVolumePreview())
  {
    const tag_t record =
        MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
    if (MODL_update_part(part) != 0)
      return NULL_TAG;
    FREC_set_custom_name(record, UString("BLANK"));
    const tag_t body = FREC_ask_body_of_frec(record);
    if (body != NULL_TAG)
      ES_set_blank_status(body, true);
    return body;
  }
  const double  factor = PART_ask_part_to_kernel_scale(part);
  QB_AXIS2_sf_t basis{};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t block              = NULL_TAG;
  if (QB_BODY_create_solid_block(100 * factor, 80 * factor, 20 * factor, &basis, &block) != 0)
    return NULL_TAG;
  const tag_t blank = ASSO_reassign_preview_body(block);
  if (blank != NULL_TAG)
    ES_set_blank_status(blank, true);
  return blank;
}

// The drilling of the example's first through hole: a 10 mm drill of 118 degrees.
bool drillExampleHole(Session& session, tag_t part, tag_t face, tag_t blank)
{
  using DrillFn = int (*)(unsigned, const unsigned*, int);
  auto drill    = reinterpret_cast<DrillFn>(session.library.Symbol("MF_drill_features_on_faces"));
  if (!drill || blank == NULL_TAG)
    return false;

  SETUP* setup = SETUP_ask_setup_in_part(part); // the slot milling's
  if (setup == nullptr)
    setup = SETUP_create();
  auto* tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("DRILL_10")));
  auto* op =
      dynamic_cast<OPR*>(PARAM_create(Vorn::Cam::HoleDrilling::ThisClassId, UString("DRILLING")));
  UString          why;
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  // The drill machines the hole's wall.
  const UString role("FACES_CYLINDER_1");
  tool->set_type(2, 0);
  if (!op || !setup->ask_root(SETUP_machine_view)->insert(nullptr, tool, &why) ||
      !tool->set_double_value(1000, 10.0) || !tool->set_double_value(1001, 50.0) ||
      !tool->set_double_value(1016, 118.0 * kDegree) ||
      !setup->AddOperation(op, setup->ask_task_null(), setup->ask_root(SETUP_method_view),
                           setup->ask_root(SETUP_geometry_view), tool, &why) ||
      !op->set_int_value(351, 1) || !op->set_tag_vla(3001, {blank}) ||
      !op->set_string_vla(7496, 1, &role))
    return false;
  const unsigned faces[] = {face};
  return drill(op->Tag(), faces, 1) == 1;
}

// The tapping of the example's threaded hole: the M10 x 1.5 machine tap of the bundled tool
// library, whose in-process features are threaded holes, on the same 3D-grid blank.
bool tapExampleHole(Session& session, tag_t part, tag_t face, tag_t blank)
{
  using DrillFn  = int (*)(unsigned, const unsigned*, int);
  auto   drill   = reinterpret_cast<DrillFn>(session.library.Symbol("MF_drill_features_on_faces"));
  SETUP* setup   = SETUP_ask_setup_in_part(part);
  auto*  machine = setup ? dynamic_cast<NCMCT*>(setup->ask_root(SETUP_machine_view)) : nullptr;
  if (!drill || blank == NULL_TAG || !machine)
    return false;
  const std::unique_ptr<DBC> library = DBC::Load(CAM_ask_library_directory() + "/tool_library.xml");
  CUTTER* tap = NCMCT_retrieve_tool_and_mount(UString("TAP_M10"), machine, library.get(), nullptr,
                                              0, 0, 0, 0.0);
  auto*   op =
      dynamic_cast<OPR*>(PARAM_create(Vorn::Cam::HoleDrilling::ThisClassId, UString("TAPPING")));
  UString       why;
  const UString role("FACES_CYLINDER_1"), made("ZQHOLETHREAD");
  if (!op ||
      !setup->AddOperation(op, setup->ask_task_null(), setup->ask_root(SETUP_method_view),
                           setup->ask_root(SETUP_geometry_view), tap, &why) ||
      !op->set_int_value(351, 1) || !op->set_tag_vla(3001, {blank}) ||
      !op->set_string_vla(7496, 1, &role) || !op->set_string_vla(8101, 1, &made))
    return false;
  const unsigned faces[] = {face};
  return drill(op->Tag(), faces, 1) == 1;
}
} // namespace

int RunVolumes(Session& session, const std::vector<std::string>& args)
{
  if (args.empty() || args.size() > 2)
  {
    std::fprintf(session.err, "camhost: volumes takes the part file to write and, optionally, "
                              "the part file to read\n");
    return 2;
  }
  using JobFn  = int (*)(unsigned);
  auto make    = reinterpret_cast<JobFn>(session.library.Symbol("MF_make_tagged_features"));
  auto volumes = reinterpret_cast<JobFn>(session.library.Symbol("MF_compute_cut_volumes"));
  if (!make || !volumes)
  {
    std::fprintf(session.err, "camhost: the library has no cut-volume job\n");
    return 2;
  }
  int status = 0;
  try
  {
    tag_t part        = NULL_TAG;
    tag_t drilledFace = NULL_TAG, tappedFace = NULL_TAG;
    if (args.size() == 2)
      part = PartFile::Load(args[1]);
    else
    {
      part = buildExample(drilledFace, tappedFace);
      if (make(part) < 0)
      {
        std::fprintf(session.err, "camhost: making the example's features failed\n");
        return 1;
      }
    }
    Part::Context::SetWorkPart(part);
    Part::Context::SetRootPart(part);
    // The recogniser's engine tells the stepped holes and pockets; without it they get no volume.
    StartFeatureRecognizer(session, part);
    if (drilledFace != NULL_TAG)
    {
      const tag_t blank = exampleBlank(part);
      if (!drillExampleHole(session, part, drilledFace, blank) ||
          !tapExampleHole(session, part, tappedFace, blank))
      {
        std::fprintf(session.err, "camhost: drilling the example's holes failed\n");
        return 1;
      }
    }
    // What a failing job reports says why it failed.
    ReportJobErrorsTo(session.err);
    const int listed = volumes(part);
    using RecordsFn  = int (*)(unsigned);
    auto records =
        reinterpret_cast<RecordsFn>(session.library.Symbol("MF_update_operation_records"));
    if (listed < 0)
    {
      std::fprintf(session.err, "camhost: computing cut volumes failed\n");
      status = 1;
    }
    else if (cutVolumePreview() && (!records || records(part) < 0))
    {
      std::fprintf(session.err, "camhost: updating the operations' volume records failed\n");
      status = 1;
    }
    else
    {
      if (cutVolumePreview())
        ListVolumeRecords(session.out, part);
      PartFile::Save(part, args[0]);
      std::fprintf(session.out, "%d items, saved in %s\n", listed, args[0].c_str());
    }
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    status = 1;
  }
  ReportJobErrorsTo(nullptr);
  // The host's session objects of the job (the volume factory) go with it.
  OM_delete_transient_objects();
  return status;
}
} // namespace Vorn::App
