#pragma once
// Boolean calculators: each target body combined with all tool bodies in one kernel boolean.
// Subtract and intersect work on copies of the tools (left-over copies are deleted); unite uses
// the tools themselves. A boolean refused as non-manifold or for faulty input is tried once more
// with the kernel's general topology, and a general result is reduced to its solid pieces.

#include "volumes/Cam_VolumeCalculatorBase.h"

#include "kernel/qb.h"

#include <vector>

namespace Vorn::Cam
{
class VolumeCalculatorBoolean : public VolumeCalculatorBase
{
public:
  VolumeCalculatorBoolean(int booleanFunction, bool copyTools);

  bool        CheckInput() override;
  const char* GetName() const override { return "Boolean"; }

  // The boolean of one target with all tools; the result bodies in order.
  virtual std::vector<tag_t> ApplyBoolean(tag_t target, const std::vector<tag_t>& tools,
                                          bool copyTools);

  void addTargets(const std::vector<tag_t>& targets);
  void addTarget(tag_t target) { m_targets.push_back(target); }
  void addTools(const std::vector<tag_t>& tools);
  void addTool(tag_t tool) { m_tools.push_back(tool); }
  void setBooleanOption(int token) { m_booleanOption = token; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

  QB_ERROR_code_t runBoolean(tag_t target, const std::vector<tag_t>& tools,
                             const QB_BODY_boolean_o_t& options, QB_TRACK_r_t* tracking,
                             QB_boolean_r_t* result);
  QB_ERROR_code_t runBooleanWithGeneralTopology(tag_t target, const std::vector<tag_t>& tools,
                                                const QB_BODY_boolean_o_t& options,
                                                QB_TRACK_r_t* tracking, QB_boolean_r_t* result);
  // The solid pieces of a general body; the other pieces are deleted.
  std::vector<tag_t> makeManifoldBodies(tag_t body);

private:
  std::vector<tag_t> m_targets;
  std::vector<tag_t> m_tools;
  bool               m_copyTools       = true;
  int                m_booleanFunction = QB_boolean_subtract;
  int                m_booleanOption   = 18212;
};

class VolumeCalculatorSubtractBody : public VolumeCalculatorBoolean
{
public:
  VolumeCalculatorSubtractBody() : VolumeCalculatorBoolean(QB_boolean_subtract, true) {}
  const char* GetName() const override { return "SubtractBody"; }
};

class VolumeCalculatorUniteBody : public VolumeCalculatorBoolean
{
public:
  VolumeCalculatorUniteBody() : VolumeCalculatorBoolean(QB_boolean_unite, false) {}
  const char* GetName() const override { return "UniteBody"; }
};

class VolumeCalculatorIntersectBody : public VolumeCalculatorBoolean
{
public:
  VolumeCalculatorIntersectBody() : VolumeCalculatorBoolean(QB_boolean_intersect, true) {}
  const char* GetName() const override { return "IntersectBody"; }
};
} // namespace Vorn::Cam
