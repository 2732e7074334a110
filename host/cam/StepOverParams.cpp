/*
 * Registers the operation classes that carry step-over and cut-depth parameters, then defines
 * which numbered parameters each of them holds. RegisterStepOverClasses has to run before
 * DefineStepOverParameters, because the second passes the class ids by value and they are still 0
 * until registration fills them in. The radial rows are written once and copied into the lists of
 * several classes. Apart from that schema work, the code creates a surface-contouring operation's
 * drive method on request and hands out an object's parameter indices through a caller's buffer.
 */
#include "cam/StepOverParams.h"

#include "cam/CamSchema.h"
#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"

#include <algorithm>
#include <memory>

// The ids start at 0 and registration is given their addresses, so a value read before
// RegisterStepOverClasses names no class.
int                   Vorn::Cam::CylinderMilling::ThisClassId = 0;
int                   Vorn::Cam::ThreadMilling::ThisClassId   = 0;
int                   SCOPR::ThisClassId                      = 0;
int                   SCOPR_drive_method::ThisClassId         = 0;
Vorn::OM::AttributeId SCOPR::m_driveMethodAttId;

// The drive method is made on first demand and found again through its stored tag, so repeated
// calls answer the same object. Calling with create false changes nothing and may answer null.
SCOPR_drive_method* SCOPR::ask_drive_method(bool create)
{
  auto* drive = Vorn::OM::TagToTypedPointer<SCOPR_drive_method>(m_driveMethod);
  if (drive || !create)
    return drive;
  drive = dynamic_cast<SCOPR_drive_method*>(
      PARAM_create(SCOPR_drive_method::ThisClassId, Vorn::UString("DRIVE_METHOD")));
  // The operation's own tag goes in as the owner, which matches the owned sub-object flag that
  // m_driveMethod is registered with.
  drive->init_object(Tag());
  // The operation is logged before its member changes; logged afterwards, undo would take the new
  // tag for the earlier state.
  OM__log(this);
  m_driveMethod = drive->Tag();
  return drive;
}
int TROPR_rough::ThisClassId  = 0;
int TROPR_finish::ThisClassId = 0;
int TROPR_thread::ThisClassId = 0;

namespace Vorn::CamHost
{
namespace
{
void reg(const char* name, int* classId, std::uint32_t number, const char* parent,
         OM::CreateCallback create, OM::SizeCallback size,
         const std::vector<OM::AttributeDescription>& rows = {})
{
  RegisterCamClass(name, classId, number, 0, rows, parent, create, size);
}

} // namespace

void RegisterStepOverClasses()
{
  using namespace Vorn::Cam;
  reg("Vorn::Cam::CylinderMilling", &CylinderMilling::ThisClassId, 230,
      "Vorn::Cam::FeatureOperation", &OM::CreateCallbackFor<CylinderMilling>,
      &OM::SizeCallbackFor<CylinderMilling>);
  reg("Vorn::Cam::ThreadMilling", &ThreadMilling::ThisClassId, 231, "Vorn::Cam::FeatureOperation",
      &OM::CreateCallbackFor<ThreadMilling>, &OM::SizeCallbackFor<ThreadMilling>);
  // The row refers to the drive method's class by name, since that class is registered only in the
  // next call and its id is still 0 here.
  reg("SCOPR", &SCOPR::ThisClassId, 232, "OPR", &OM::CreateCallbackFor<SCOPR>,
      &OM::SizeCallbackFor<SCOPR>,
      {{&SCOPR::ThisClassId, &SCOPR::m_driveMethodAttId, "m_driveMethod", nullptr,
        SCOPR_drive_method::kClassName, 2321, OM::Member<&SCOPR::m_driveMethod>(),
        OM::kAttOwnedSubObject, OM::TypeWord(OM::kTypeReference), OM::kRefWordReference}});
  reg(SCOPR_drive_method::kClassName, &SCOPR_drive_method::ThisClassId, 236, "PARAM",
      &OM::CreateCallbackFor<SCOPR_drive_method>, &OM::SizeCallbackFor<SCOPR_drive_method>);
  reg("TROPR_rough", &TROPR_rough::ThisClassId, 233, "TROPR", &OM::CreateCallbackFor<TROPR_rough>,
      &OM::SizeCallbackFor<TROPR_rough>);
  reg("TROPR_finish", &TROPR_finish::ThisClassId, 234, "TROPR",
      &OM::CreateCallbackFor<TROPR_finish>, &OM::SizeCallbackFor<TROPR_finish>);
  reg("TROPR_thread", &TROPR_thread::ThisClassId, 235, "TROPR",
      &OM::CreateCallbackFor<TROPR_thread>, &OM::SizeCallbackFor<TROPR_thread>);
}

void DefineStepOverParameters()
{
  // Eight rows shared by feature, face, cavity and contour operations; an index added here reaches
  // those classes together.
  const std::vector<ParamDescriptor> radial = {
      ParamRow(270, "Stepover Type", kParamInteger),
      ParamRow(271, "Scallop Height", kParamDouble),
      ParamRow(272, "Stepover Distance", kParamDoubleUnit),
      ParamRow(273, "Stepover Percent", kParamDouble),
      ParamRow(275, "Stepover Passes", kParamIntegerList),
      ParamRow(323, "Stepover Variable Range", kParamTwoDoubles),
      ParamRow(1690, "Stepover Variable Values", kParamComposite),
      ParamRow(1760, "Step Points", kParamIntegerList),
  };
  const std::vector<ParamDescriptor> axial = {
      ParamRow(7235, "Axial Stepover Count", kParamInteger),
      ParamRow(7236, "Axial Stepover Type", kParamInteger),
      ParamRow(7237, "Axial Stepover Teeth", kParamDouble),
      ParamRow(7238, "Axial Stepover Percent", kParamDouble),
      ParamRow(7245, "Axial Stepover Distance", kParamDoubleUnit),
      ParamRow(7246, "Axial Stepover Passes", kParamIntegerList),
      ParamRow(7247, "Axial Stepover Variable Values", kParamComposite),
  };
  // Feature operations take both groups: 8 radial and 7 axial rows make 15. Cylinder and thread
  // milling have FeatureOperation as their registered parent and get no call of their own.
  std::vector<ParamDescriptor> feature = radial;
  feature.insert(feature.end(), axial.begin(), axial.end());
  PARAM_define_class_params(Vorn::Cam::FeatureOperation::ThisClassId, feature);
  PARAM_define_class_params(Vorn::Cam::HoleDrilling::ThisClassId,
                            {ParamRow(7462, "Depth Increment Type", kParamInteger),
                             ParamRow(7463, "Depth Increment", kParamDoubleUnit),
                             ParamRow(7464, "Depth Increment Passes", kParamIntegerList),
                             ParamRow(7465, "Depth Increment Variable Values", kParamComposite),
                             ParamRow(7466, "Depth Increment Percent", kParamDouble),
                             ParamRow(7467, "Minimum Depth Increment", kParamDoubleUnit)});
  // Face and cavity milling take the 8 radial rows and just two axial ones, so 10 in all. The two
  // rows repeat the name and type from the axial list; a change there has to be made here too.
  std::vector<ParamDescriptor> faceCavity = radial;
  faceCavity.push_back(ParamRow(7236, "Axial Stepover Type", kParamInteger));
  faceCavity.push_back(ParamRow(7238, "Axial Stepover Percent", kParamDouble));
  PARAM_define_class_params(PMOP_fc::ThisClassId, faceCavity);
  PARAM_define_class_params(PMOP_cv::ThisClassId, faceCavity);
  PARAM_define_class_params(WEOP::ThisClassId,
                            {ParamRow(270, "Stepover Type", kParamInteger),
                             ParamRow(272, "Stepover Distance", kParamDoubleUnit),
                             ParamRow(273, "Stepover Percent", kParamDouble),
                             ParamRow(275, "Stepover Passes", kParamIntegerList),
                             ParamRow(1690, "Stepover Variable Values", kParamComposite)});
  // Defined on TROPR, the registered parent of the rough, finish and thread kinds, so one list
  // carries the rows of all three.
  PARAM_define_class_params(TROPR::ThisClassId,
                            {ParamRow(2810, "Rough Cut Depth Type", kParamInteger),
                             ParamRow(2811, "Rough Cut Depth", kParamDoubleUnit),
                             ParamRow(2812, "Rough Cut Depth Minimum", kParamDoubleUnit),
                             ParamRow(2813, "Rough Cut Depth Maximum", kParamDoubleUnit),
                             ParamRow(2814, "Rough Cut Levels", kParamInteger),
                             ParamRow(2816, "Rough Cut Depth Passes", kParamIntegerList),
                             ParamRow(1691, "Rough Cut Depth Variable Values", kParamComposite),
                             ParamRow(2931, "Finish Cut Depth Type", kParamInteger),
                             ParamRow(2932, "Finish Cut Depth", kParamDoubleUnit),
                             ParamRow(2933, "Finish Passes", kParamInteger),
                             ParamRow(2935, "Finish Cut Depth Passes", kParamIntegerList),
                             ParamRow(1692, "Finish Cut Depth Variable Values", kParamComposite),
                             ParamRow(3334, "Thread Cut Depth Type", kParamInteger),
                             ParamRow(3340, "Thread Cut Depth", kParamDoubleUnit),
                             ParamRow(3345, "Thread Cut Depth Passes", kParamIntegerList),
                             ParamRow(1693, "Thread Cut Depth Variable Values", kParamComposite),
                             ParamRow(3350, "Thread Remaining First", kParamDouble),
                             ParamRow(3351, "Thread Remaining Minimum", kParamDouble),
                             ParamRow(3352, "Thread Remaining Last", kParamDouble)});
  // 11 rows: the 8 radial ones plus the variable minimum and maximum and the step-over number. The
  // operation and its drive method receive the same list, so a step-over index exists on either
  // object.
  std::vector<ParamDescriptor> contour = radial;
  contour.push_back(ParamRow(1706, "Stepover Variable Minimum", kParamDoubleUnit));
  contour.push_back(ParamRow(1707, "Stepover Variable Maximum", kParamDoubleUnit));
  contour.push_back(ParamRow(1712, "Stepover Number", kParamInteger));
  PARAM_define_class_params(SCOPR::ThisClassId, contour);
  PARAM_define_class_params(SCOPR_drive_method::ThisClassId, contour);
}
} // namespace Vorn::CamHost

// The answer is the full count even when fewer were written. With 11 indices and a capacity of 4,
// the first 4 are copied and 11 is returned; a null buffer or a capacity of 0 just asks for the
// count.
int PARAM_ask_param_indices(const PARAM* param, int capacity, int* indices)
{
  if (!param)
    return 0;
  const std::vector<int> all = param->ask_indices();
  // The test for a positive capacity comes first because a negative one cast to size_t would turn
  // into a huge limit.
  if (indices && capacity > 0)
    std::copy_n(all.begin(), std::min<std::size_t>(all.size(), static_cast<std::size_t>(capacity)),
                indices);
  return static_cast<int>(all.size());
}
