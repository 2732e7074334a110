#pragma once
// Vorn::NCFEAT_ferrowin: a hole or symbolic thread that a part made in another CAD product carries
// only as that product's data. The record stands on the faces of the imported body that the hole's
// components name and carries the hole and thread sizes in the attribute vocabulary of recognised
// holes. It is identified from the product data (search method 0) and finds itself again the same
// way on update.
//
// The product data are outside input: a hole description that does not have the expected shape
// (another number of components, other element names, references that name no face, missing
// values) leaves the record without type, entities and attributes, and the identification that
// asked for it drops it.

#include "ncfeat/NCFEAT_mfgftr.h"

namespace qorxml_api
{
class Object;
}

namespace Vorn
{
class NCFEAT_ferrowin : public Cam::Schema::Generated<NCFEAT_ferrowin, NCFEAT_mfgftr>
{
  MF_SCHEMA_CLASS(NCFEAT_ferrowin);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_ferrowin";
  static int                   ThisClassId;

  // "Ferrowin".
  UString GetSourceType() const override;
  // Identification again on the record's body for its type: an equal find leaves the record as it
  // is, another one is taken over (status 3); nothing found makes it not valid (4). Without a
  // recogniser the record stays changed and out of date (2); a type identification no longer
  // offers leaves it changed and updated (3) without a search. The records the identification
  // made never stay in the part, also when it fails; the record is refreshed before an error of
  // the identification is passed on.
  OM::UpdateResult update() override;
  // A null system drops the record's own, so that it is built again from the attributes.
  void SetCsystem(unsigned csys) override;

protected:
  NCFEAT_ferrowin() = default;

  friend struct NCFEAT_ferrowinFactory;
  void InitSimpleHole(tag_t owner, tag_t body, const qorxml_api::Object* hole, bool threaded);
  void InitCounterBoreHole(tag_t owner, tag_t body, const qorxml_api::Object* hole, bool threaded);
  void InitCounterDrillHole(tag_t owner, tag_t body, const qorxml_api::Object* hole, bool threaded);
  void InitCounterSunkHole(tag_t owner, tag_t body, const qorxml_api::Object* hole, bool threaded);
  void InitSymbolicThread(tag_t owner, tag_t body, const qorxml_api::Object* thread);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // The sizes of the thread below element (diameters, taper, length, form, callout, rotation);
  // nothing without exactly one thread with parameters. faces are the element's faces, whose
  // first face gives the length of a thread that runs to the end of the hole.
  void addThreadAttributes(const qorxml_api::Object* element, const std::vector<tag_t>& faces,
                           bool symbolic);
  void addDouble(const char* name, double value);
  void addBoreDimensions(const qorxml_api::Object* bore, double s);
  void addSinkDimensions(const qorxml_api::Object* sink, double s);
  void addHoleDimensions(const qorxml_api::Object* component, const std::vector<tag_t>& faces,
                         double s);
  void addTipAngle(const qorxml_api::Object* component, tag_t cone);
};

// Records of holes and threads of the other product's part data: the hole element of the part's
// data and the body the hole is in. Each returns the new record; a description without the
// expected shape gives a record without type, entities and attributes.
struct NCFEAT_ferrowinFactory
{
  static NCFEAT_ferrowin* SimpleHole(tag_t owner, tag_t body, const qorxml_api::Object* hole,
                                     bool threaded);
  static NCFEAT_ferrowin* CounterBoreHole(tag_t owner, tag_t body, const qorxml_api::Object* hole,
                                          bool threaded);
  static NCFEAT_ferrowin* CounterDrillHole(tag_t owner, tag_t body, const qorxml_api::Object* hole,
                                           bool threaded);
  static NCFEAT_ferrowin* CounterSunkHole(tag_t owner, tag_t body, const qorxml_api::Object* hole,
                                          bool threaded);
  static NCFEAT_ferrowin* SymbolicThread(tag_t owner, tag_t body, const qorxml_api::Object* thread);
};
} // namespace Vorn
