// Abstract bodies of the operations of the feature-set interfaces: each raises 580203 naming the
// interface, the operation and the class of the object that lacks it.
#include "feature_sets/Cam_IFeatureListMutator.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Handed to the macro by each body below as the place the error comes from.
constexpr const char* kSource = "Cam_IFeatureContainer_SchemaRegistrant";
}

// This body and those after it run when an object's class does not override the operation. They
// hold the raise alone and return no value, so a caller never receives a null or a zero from them.
IAttribute* IFeatureSet::GetAttributeByName(const UString&) const
{
  MF_ABSTRACT_METHOD(IFeatureSet, GetAttributeByName, kSource);
}

IAttribute* IFeatureSet::GetAttribute(int) const
{
  MF_ABSTRACT_METHOD(IFeatureSet, GetAttribute, kSource);
}

int IFeatureSet::GetAttributeCount() const
{
  MF_ABSTRACT_METHOD(IFeatureSet, GetAttributeCount, kSource);
}

std::vector<IFeature*> IFeatureSet::GetFeatures() const
{
  MF_ABSTRACT_METHOD(IFeatureSet, GetFeatures, kSource);
}

IFeatureSet* IFeatureSet::Clone(OM::TaggedObject*) const
{
  MF_ABSTRACT_METHOD(IFeatureSet, Clone, kSource);
}

// A missing operation is not reported as false here or in the mutators below: false can come just
// from a class that implements the operation, and callers must expect the error as well.
bool IFeatureSet::Copy(const IFeatureSet*)
{
  MF_ABSTRACT_METHOD(IFeatureSet, Copy, kSource);
}

bool IFeatureSetMutator::InsertFeature(IFeature*)
{
  MF_ABSTRACT_METHOD(IFeatureSetMutator, InsertFeature, kSource);
}

bool IFeatureSetMutator::RemoveFeature(IFeature*)
{
  MF_ABSTRACT_METHOD(IFeatureSetMutator, RemoveFeature, kSource);
}

bool IFeatureListMutator::InsertFeatureAt(int, IFeature*)
{
  MF_ABSTRACT_METHOD(IFeatureListMutator, InsertFeatureAt, kSource);
}

bool IFeatureListMutator::SwapFeatures(IFeature*, IFeature*)
{
  MF_ABSTRACT_METHOD(IFeatureListMutator, SwapFeatures, kSource);
}
} // namespace Vorn::Cam
