#pragma once
// Parameters of a meta record: a record that groups the records it owns and builds nothing. A
// feature inserted from a library is such a record, owning the records it brought: it is their
// owning instance, and the name the user gives it names them all.

#include "modl/FeatureParms.h"

class META_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "META_PARMS";
  static int                   ThisClassId;

  const char* KindName() const override { return "META"; }
  bool        MakesNoGeometry() const override { return true; }
};

namespace ModlFeature
{
// The nearest meta record that owns the record (through its chain of owners), NULL_TAG when none
// does or for a tag that is no record.
tag_t GetOwningInstance(tag_t frec);
} // namespace ModlFeature
