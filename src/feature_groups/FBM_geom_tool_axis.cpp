/*
 * Reads a parameter object's tool-axis type and, if the caller passes an array, follows the
 * reference that belongs to the type to fill in the axis.
 */
#include "feature_groups/FBM_geom_tool_axis.h"

#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"

namespace
{
constexpr int kToolAxisType    = 280;
constexpr int kMcs             = 59;
constexpr int kFixedToolAxis   = 1202;
constexpr int kAxisOfMcs       = 0;
constexpr int kAxisOfDirection = 1;

template <class T> const T* referenced(const PARAM* param, int index)
{
  tag_t tag = NULL_TAG;
  // A missing value, a null tag and an object of another class all end in null, which keeps the
  // caller's default axis.
  if (!param->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return nullptr;
  return dynamic_cast<const T*>(TAG_ask_pointer_of_tag(tag));
}
} // namespace

int FBM_geom_ask_tool_axis(const PARAM* param, double axis[3])
{
  // Answers 0 here too, the number of the MCS type, and leaves the array untouched.
  if (!param)
    return 0;
  const int type = param->ask_int_value(kToolAxisType);
  if (!axis)
    return type;
  axis[0] = 0.0;
  axis[1] = 0.0;
  axis[2] = 1.0;
  if (type == kAxisOfMcs)
  {
    if (const auto* csys = referenced<Vorn::CSYSTEM>(param, kMcs))
    {
      double matrix[9];
      csys->GetMatrix(matrix);
      for (int i = 0; i < 3; ++i)
        axis[i] = matrix[6 + i]; // the third row: the system's Z axis
    }
  }
  else if (type == kAxisOfDirection)
  {
    if (const auto* direction = referenced<Vorn::DIRR>(param, kFixedToolAxis))
      for (int i = 0; i < 3; ++i)
        axis[i] = direction->m_vector[static_cast<std::size_t>(i)];
  }
  return type;
}
