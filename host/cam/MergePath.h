#pragma once
// Merge-path program groups and class changes of CAM objects.
//
// Older parts kept merge-path groups (one path made of their operations' paths, added or
// subtracted) as program groups of another class marked by a variant type: 100 additive, 110
// subtractive, 0 for every other object. The variant type is integer parameter 9129 of every CAM
// object (Cam::IVariantObject reads it). Today's classes are Cam::MergePathAdditive and
// Cam::MergePathSubtractive, program groups that the host generates; each is served by one
// delegate object (Cam::DelegateObject, owner in m_owner), whose tag the group keeps in parameter
// 9130.
//
// RM_change_entity_class gives an object another class: a new object of that class in the same
// part takes over the attributes both classes have (the copy function, CSO_CopyAttrs: every
// stored attribute the new class has too), the name, the parents and the members, and the old
// object's place in its parents' member lists; the old object is deleted. References to the old
// object elsewhere are not carried over (the tag of the new object differs). The new object, or
// null when the class cannot be made (nothing changes then).
#include "cam/Ncgrp.h"

namespace Vorn::Cam
{
inline constexpr int kParamVariantType = 9129;
inline constexpr int kParamDelegate    = 9130;

class IVariantObject
{
public:
  static int  GetVariantType(const PARAM* object);
  static void SetVariantType(PARAM* object, int type);
};

class MergePathAdditive : public ::NCTASK
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::MergePathAdditive";
  static int                   ThisClassId;
};

class MergePathSubtractive : public ::NCTASK
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::MergePathSubtractive";
  static int                   ThisClassId;
};

class DelegateObject : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::DelegateObject";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_ownerAttId;
  tag_t                        m_owner = NULL_TAG;
};

class DelegateObjectFactory
{
public:
  // A new delegate of the object in its part.
  static DelegateObject* Create(tag_t owner, void* data);
};
} // namespace Vorn::Cam

using CSO_copy_fn_t = void (*)(Vorn::OM::Object* from, Vorn::OM::Object* to);
void              CSO_CopyAttrs(Vorn::OM::Object* from, Vorn::OM::Object* to);
Vorn::OM::Object* RM_change_entity_class(tag_t object, int classId, int code, CSO_copy_fn_t copy);
