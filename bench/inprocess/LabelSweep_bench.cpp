// Labelling the faces of a tool sweep: a plate with N closed pockets in a row (10 x 8, 5 deep, on
// a 14 mm pitch) milled by one operation whose sweep is one box per pocket rising 5 above the
// top, F = 6 N faces: a floor and four walls on the pocket's faces, a top in the air.
// BM_LabelSweep/F runs scheme 2 on the sweep (what a tool sweep record's creation runs);
// BM_LabelSweepReference/F casts one ray from each face's midpoint along its normal against the
// plate with the same intersector, the least a ray labeller can do.
#include "inprocess/Cam_SIPW.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/ToolBodies.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
constexpr double kFactor = 0.001;

struct Sweep
{
  tag_t              part  = NULL_TAG;
  tag_t              plate = NULL_TAG;
  std::vector<tag_t> boxes;
  OPR*               operation = nullptr;
};

tag_t box(double x, double z, double sx, double sy, double sz)
{
  const double     xDir[3] = {1.0, 0.0, 0.0};
  const Modl::Axis axis{{x, 0.0, z}, {0.0, 0.0, 1.0}};
  tag_t            body = NULL_TAG;
  std::string      message;
  if (Modl::MakeBlock(kFactor, axis, xDir, sx, sy, sz, &body, message) != 0)
    throw std::runtime_error(message);
  return body;
}

Sweep makeSweep(int faces)
{
  static int made = 0;
  const int  n    = faces / 6;
  Sweep      s;
  s.part = PART_create_part(("label_sweep_" + std::to_string(++made)).c_str(), PART_millimetres);
  Part::Context::SetWorkPart(s.part);
  const double length = 14.0 * n + 10.0;
  s.plate             = box(0.0, 0.0, length, 30.0, 20.0);
  std::vector<tag_t> pockets;
  for (int i = 0; i < n; ++i)
  {
    const double x = -length / 2 + 12.0 + 14.0 * i;
    pockets.push_back(box(x, 15.0, 10.0, 8.0, 10.0));
    s.boxes.push_back(box(x, 15.0, 10.0, 8.0, 10.0));
  }
  std::string message;
  if (Modl::Combine(s.plate, pockets, QB_boolean_subtract, message) != 0)
    throw std::runtime_error(message);
  Kernel::SetBodyPart(s.plate, s.part);
  for (tag_t b : s.boxes)
    Kernel::SetBodyPart(b, s.part);
  Test::CamSetupSpec spec;
  spec.groups.push_back({"WORKPIECE", "MILL_geom", "", {}});
  spec.operations.push_back({"POCKETS", "PMOP", "", "", "WORKPIECE", "", {}});
  const Test::CamContext cam = Test::BuildCamContext(spec, s.part);
  cam.Group("WORKPIECE")->set_tag_vla(3000, {s.plate});
  s.operation = cam.Operation("POCKETS");
  return s;
}

void BM_LabelSweep(benchmark::State& state)
{
  const Sweep s = makeSweep(static_cast<int>(state.range(0)));
  std::unique_ptr<Cam::SIPW::IMatchingScheme::Input> input(
      Cam::SIPW::CreateMatchingInput(s.boxes, s.operation));
  for (auto _ : state)
    Cam::SIPW::ApplyMatchingScheme(input.get(), Cam::SIPW::VERSION::V2);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LabelSweepReference(benchmark::State& state)
{
  const Sweep        s = makeSweep(static_cast<int>(state.range(0)));
  std::vector<tag_t> faces;
  for (tag_t b : s.boxes)
  {
    std::vector<tag_t> own;
    VK_body_ask_faces_sm(b, own);
    faces.insert(faces.end(), own.begin(), own.end());
  }
  for (auto _ : state)
    for (tag_t face : faces)
    {
      double               m[3], n[3];
      VK_BODY_picked       picked;
      VK_BODY_pick_options options;
      options.min_distance = -1e-5;
      VK_face_ask_normal_at_midpoint(face, m, n);
      VK_BODY_pick_topols({s.plate}, m, n, options, picked);
      benchmark::DoNotOptimize(picked.GetFaces().data());
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_LabelSweep)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelSweepReference)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
