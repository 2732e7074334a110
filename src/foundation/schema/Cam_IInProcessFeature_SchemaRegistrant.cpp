// Abstract bodies of the operations of IInProcessFeature: each raises 580203 naming the operation
// and the class of the object that lacks it.
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Source name passed to the macro by every body of this interface.
constexpr const char* kSource = "Cam_IInProcessFeature_SchemaRegistrant";
}

// The result is an IMachiningFeature, whereas the schema of InProcessFeature declares its
// m_feature reference with the target class Vorn::Cam::Feature.
IMachiningFeature* IInProcessFeature::GetFeature() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetFeature, kSource);
}

OPR* IInProcessFeature::GetOperation() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetOperation, kSource);
}

// FtrGeometryStatus and FtrOperationStatus are found at namespace level and therefore need no
// class prefix in the return type. The schema of InProcessFeature keeps both states, and the sense
// state, as integer rows.
FtrGeometryStatus IInProcessFeature::GetGeometryStatus() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetGeometryStatus, kSource);
}

void IInProcessFeature::SetGeometryStatus(FtrGeometryStatus)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, SetGeometryStatus, kSource);
}

FtrOperationStatus IInProcessFeature::GetOperationStatus() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetOperationStatus, kSource);
}

void IInProcessFeature::SetOperationStatus(FtrOperationStatus)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, SetOperationStatus, kSource);
}

// No status setter is called from here, so an implementing class has to decide itself which states
// a reset covers.
void IInProcessFeature::Reset()
{
  MF_ABSTRACT_METHOD(IInProcessFeature, Reset, kSource);
}

// Direct, all and interfering neighbours are six separate operations, three for each direction.
// None of these bodies derives its list from another, so overriding GetPredecessors alone leaves
// GetAllPredecessors raising.
void IInProcessFeature::GetPredecessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetPredecessors, kSource);
}

void IInProcessFeature::GetSuccessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetSuccessors, kSource);
}

void IInProcessFeature::GetAllPredecessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetAllPredecessors, kSource);
}

void IInProcessFeature::GetAllSuccessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetAllSuccessors, kSource);
}

void IInProcessFeature::GetInterferingPredecessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetInterferingPredecessors, kSource);
}

void IInProcessFeature::GetInterferingSuccessors(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetInterferingSuccessors, kSource);
}

// A double leaves no room for a "not available" value, so a class without the operation raises and
// does not report a stock of 0.
double IInProcessFeature::GetFloorStock() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetFloorStock, kSource);
}

double IInProcessFeature::GetWallStock() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetWallStock, kSource);
}

// Floor and wall stock have separate setters, so setting one says nothing about the other.
void IInProcessFeature::SetFloorStock(double)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, SetFloorStock, kSource);
}

void IInProcessFeature::SetWallStock(double)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, SetWallStock, kSource);
}

void IInProcessFeature::GetFloorFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetFloorFaces, kSource);
}

void IInProcessFeature::GetWallFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetWallFaces, kSource);
}

// Open and closed wall faces are not obtained by filtering GetWallFaces; a class has to supply all
// three queries.
void IInProcessFeature::GetOpenWallFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetOpenWallFaces, kSource);
}

void IInProcessFeature::GetClosedWallFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetClosedWallFaces, kSource);
}

void IInProcessFeature::GetTopFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetTopFaces, kSource);
}

// A const query that only reports. Nothing here triggers CreateCutVolume, so a caller that needs a
// fresh volume must ask for it.
bool IInProcessFeature::IsCutVolumeUpToDate() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, IsCutVolumeUpToDate, kSource);
}

FEATURE_RECORD* IInProcessFeature::GetCutVolume() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetCutVolume, kSource);
}

// Not const, in contrast to GetCutVolume, so it cannot be called on a const feature.
bool IInProcessFeature::CreateCutVolume()
{
  MF_ABSTRACT_METHOD(IInProcessFeature, CreateCutVolume, kSource);
}

double IInProcessFeature::GetMinZ() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetMinZ, kSource);
}

double IInProcessFeature::GetFloorThickness() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetFloorThickness, kSource);
}

// Has no success flag, unlike IFeature::GetAxisZ, which returns a bool besides filling its vector.
void IInProcessFeature::GetToolAxis(Math::Vector3&) const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetToolAxis, kSource);
}

bool IInProcessFeature::OnParamIndexChange(int)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, OnParamIndexChange, kSource);
}

bool IInProcessFeature::IsReversed() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, IsReversed, kSource);
}

bool IInProcessFeature::IsValidForToolpath() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, IsValidForToolpath, kSource);
}

// SenseStatus is nested in the interface. The return type stands before the class scope is entered
// and needs the full qualification; the parameter of SetSenseStatus comes after it and does not.
IInProcessFeature::SenseStatus IInProcessFeature::GetSenseStatus() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetSenseStatus, kSource);
}

void IInProcessFeature::SetSenseStatus(SenseStatus)
{
  MF_ABSTRACT_METHOD(IInProcessFeature, SetSenseStatus, kSource);
}

// Not const, while GetSenseStatus and GetDefaultSense are, so inferring the sense needs a
// modifiable feature.
IInProcessFeature::SenseStatus IInProcessFeature::InferSense()
{
  MF_ABSTRACT_METHOD(IInProcessFeature, InferSense, kSource);
}

IInProcessFeature::SenseStatus IInProcessFeature::GetDefaultSense() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, GetDefaultSense, kSource);
}

bool IInProcessFeature::HasDiagnostics() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, HasDiagnostics, kSource);
}

// Answers separately from HasDiagnostics; neither default body is expressed through the other.
bool IInProcessFeature::IsSuspect() const
{
  MF_ABSTRACT_METHOD(IInProcessFeature, IsSuspect, kSource);
}

} // namespace Vorn::Cam
