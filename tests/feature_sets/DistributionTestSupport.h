#pragma once
// Shared set-up of the distribution tests: modelled plates (their bodies built by the modelling
// history), machining feature records of their slots and holes as the distribution job makes
// them, a hole and boss group holding them, the receiving groups and operations, and the
// listing window.
#include "FeatureSetsTestSupport.h"
#include "cam/Boundary.h"
#include "cam/CamSchema.h"
#include "cam/GeometryGroups.h"
#include "cam/Opr.h"
#include "cam/Wedm.h"
#include "feature_sets/Cam_DistributionJob.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SlotParms.h"
#include "sys/Environment.h"
#include "sys/ListingWindow.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Vorn::DistributionTest
{
class Session : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    Cam::RegisterFeatureGeometrySchema();
    Cam::RegisterGeometryDistribution();
    setDebugLevel(nullptr);
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    setDebugLevel(nullptr);
    CCD_set_bnd_defaults(1, 1, 1);
    FeatureSetsTest::Session::TearDown();
  }

  // The engines' debug level as the environment gives it (null: unset).
  static void setDebugLevel(const char* level)
  {
    if (level)
      ::setenv("TELV_CAM_FEATURE_PROCESS", level, 1);
    else
      ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    System::EnvironmentVariable::ResetForTests();
  }

  // ---- modelled parts (millimetres; z = 0 at the bottom of the plate) ----
  void plate(double length, double width, double height)
  {
    m_modelled = PART_create_part("distribution", PART_millimetres);
    Part::Context::SetWorkPart(m_modelled);
    m_height = height;
    m_base   = MODL_create_feature(m_modelled, BLOCK_feature_parms::ThisClassId,
                                   {0, 0, 0, length, width, height});
  }
  // A slot from the top along x, centred at (x, y).
  tag_t slot(double x, double y, double length, double width, double depth)
  {
    return MODL_create_feature(m_modelled, SLOT_PARMS::ThisClassId,
                               {x, y, m_height, 0, 0, -1, 1, 0, 0, length, width, depth}, m_base);
  }
  // A flat-bottomed blind hole from point into direction.
  tag_t hole(std::vector<double> pointAndDirection, double diameter, double depth)
  {
    pointAndDirection.insert(pointAndDirection.end(), {diameter, depth, 0, 0});
    return MODL_create_feature(m_modelled, SIMPLE_HOLE_PARMS::ThisClassId, pointAndDirection,
                               m_base);
  }
  void build()
  {
    std::vector<MODL_update_failure_t> failures;
    ASSERT_EQ(MODL_update_part(m_modelled, &failures), 0);
  }
  // A hole and boss group holding the records of the modelling records, in order.
  Cam::CylindricalGeometry* group(const std::vector<tag_t>& records)
  {
    Cam::CylindricalGeometry* made = Cam::CylindricalGeometryFactory::Create(m_modelled);
    for (const tag_t record : records)
    {
      Cam::IFeature* feature = Cam::MakeFramedFeatureRecord(m_modelled, record);
      EXPECT_NE(feature, nullptr);
      if (feature)
        made->InsertFeature(feature);
    }
    return made;
  }

  template <typename T> static T* make(const char* name)
  {
    return dynamic_cast<T*>(PARAM_create(T::ThisClassId, UString(name)));
  }
  template <typename T> static T* under(NCGRP* group, const char* name)
  {
    T*                        op      = make<T>(name);
    const std::vector<PARAM*> members = group->ask_member_list();
    EXPECT_TRUE(group->append(members.empty() ? nullptr : members.back(), op));
    return op;
  }

  static Cam::GeometryDistributionManager* manager()
  {
    return Cam::GeometryDistributionManager::GetInstance();
  }
  static std::vector<std::string> listing() { return System::ListingWindow::Lines(); }
  static bool                     listed(const std::string& line)
  {
    const std::vector<std::string> lines = listing();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Area of faces in mm^2, as the kernel measures it.
  double faceArea(const std::vector<tag_t>& faces) const
  {
    const double scale = PART_ask_part_to_kernel_scale(m_modelled);
    double       sum   = 0.0;
    for (const tag_t face : faces)
    {
      QB_TOPOL_eval_mass_props_o_t options;
      QB_MASS_PROPS_r_t            result{};
      EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &face, 0.99, &options, &result), 0);
      sum += result.amount / (scale * scale);
    }
    return sum;
  }

  // One kept boundary read back: closed, item count, length and height.
  struct Kept
  {
    bool   closed = false;
    int    items  = 0;
    double length = 0.0;
    double z      = 0.0;
    int    type   = 0;
  };
  static std::vector<Kept> kept(const std::vector<tag_t>& boundaries)
  {
    CMEM_pool_s*      pool = CMEM_private_create_pool(64, "TEST_BOUNDARIES");
    std::vector<Kept> out;
    for (const tag_t tag : boundaries)
      if (const BND_s* bnd = BND_restore(tag, pool))
        out.push_back(
            {bnd->closed != 0, bnd->count, BND_ask_length(bnd), BND_ask_height(bnd), bnd->type});
    CMEM_private_delete_pool(pool);
    return out;
  }
  static std::vector<tag_t> partBoundaries(const PARAM* object)
  {
    std::vector<tag_t> out;
    object->ask_tag_vla(CamHost::kParamPartBoundaries, &out);
    return out;
  }

  tag_t  m_modelled = NULL_TAG;
  tag_t  m_base     = NULL_TAG;
  double m_height   = 0.0;
};
} // namespace Vorn::DistributionTest
