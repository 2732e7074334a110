#pragma once
// Vorn::NCFEAT_mfgftr: a feature found by searching the geometry (the knowledge engine, the older
// recogniser, manual holes) rather than read from the CAD model. It remembers how it was found, so
// that it can be searched again the same way.

#include "ncfeat/NCFEAT_attr.h"

namespace Vorn
{
class NCFEAT_mfgftr : public Cam::Schema::Generated<NCFEAT_mfgftr, NCFEAT_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_mfgftr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_mfgftr";
  static int                   ThisClassId;
  static OM::AttributeId       m_searchMethodAttId;

  // Search methods: 0 identified from the CAD model, 1 recognised by the knowledge engine, 2 the
  // older recogniser, 3 searched again like 2, 4 never searched (manual holes).
  static constexpr SearchMethod kManual = 4;

  UString GetSourceType() const override;
  // The stored method; 1 (the knowledge engine) when none is stored.
  SearchMethod AskSearchMethod() const override;
  // The feature's type without a feature tag, else the name of the object of that tag (the
  // legacy recognised feature of older records).
  UString GetName() const;
  // A new recognised record in the work part with this one's type name, links in order, body,
  // search method and user-defined-attribute features. Kinds below (mapped features) duplicate
  // into this kind too.
  CSO* create_dup(const char* name) override;

protected:
  NCFEAT_mfgftr() = default;

  friend struct NCFEAT_mfgftrFactory;
  // The record base's creation; the method is stored, and a manual hole gets no coordinate
  // system of its own.
  void init_object(tag_t owner, const UString& type, const std::vector<tag_t>& entities, tag_t body,
                   SearchMethod method);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_mfgftrFactory
{
  static NCFEAT_mfgftr* object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                               tag_t body, NCFEAT::SearchMethod method);
};
} // namespace Vorn
