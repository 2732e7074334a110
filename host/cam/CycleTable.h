#pragma once
// Drilling cycles of the hole-drilling operation.
//
// Cycle tables (ICycleTable, from data/cam/cycle_tables.xml, read on first use): per operation
// class a table of type 0 (cycles the control runs as canned cycles) and one of type 1 (cycles the
// path expands into moves). A table lists its cycles in file order; a cycle has a label, the
// feature kinds it machines ("ZQHOLE"), and its attributes in order, each with a label, a type
// code (0 integer, 1 double, 2 text, 3 logical), flags (2 has a default, 4 a text chosen from
// options, 8 switchable, 16 and 32 together not offered to the user), option texts and a default
// value text. Drilling tables (IDrillingTable) add, per cycle, the number of depth increments and
// the degression of a pecking cycle. A damaged file raises kErrorCycleTable with file, line and
// reason.
//
// Every call that takes a cycle knows it by its name or by the name of its class in the session
// (its name with every character that is not a letter or digit as '_': "Drill_Deep").
//
// A cycle attribute set (CycleAttributeSet) is what a drilling operation keeps as its cycle (tag
// parameter 7460; 7458 says whether the cycle is output canned, 0, or expanded, 1): attributes of
// the part (Vorn::Cam::Attribute) by name, made from a table's cycle with its defaults, plus the
// text attribute "cycle_type" holding the cycle's name, and an on/off state for each switchable
// attribute. The set owns its attributes; it is saved and undone with the part.

#include "cam/AttributeSet.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "part/Attribute.h"
#include "sys/UString.h"

#include <memory>
#include <string>
#include <vector>

class OPR;

namespace Vorn::Cam
{
inline constexpr int kCycleFlagDefault    = 2;
inline constexpr int kCycleFlagOptions    = 4;
inline constexpr int kCycleFlagToggle     = 8;
inline constexpr int kCycleFlagHiddenPair = 16 | 32;

class ICycleTable
{
public:
  virtual ~ICycleTable() = default;
  // 0 canned, 1 expanded.
  virtual int                  AskType() const                                     = 0;
  virtual std::vector<UString> AskCycleNames() const                               = 0;
  virtual bool                 IsCycleKnown(const UString& cycle) const            = 0;
  virtual UString              AskCycleUiName(const UString& cycle) const          = 0;
  virtual std::vector<UString> AskAcceptedFeatureTypes(const UString& cycle) const = 0;
  virtual std::vector<UString> AskAttributeNames(const UString& cycle) const       = 0;
  // Of an attribute of a cycle; false (outputs untouched) when the table has no such attribute.
  virtual bool AskAttributeLabel(const UString& cycle, const UString& attribute,
                                 UString* label) const                  = 0;
  virtual bool AskAttributeType(const UString& cycle, const UString& attribute,
                                int* type) const                        = 0;
  virtual bool AskAttributeFlags(const UString& cycle, const UString& attribute,
                                 int* flags) const                      = 0;
  virtual bool AskAttributeOptions(const UString& cycle, const UString& attribute,
                                   std::vector<UString>* options) const = 0;
  virtual bool AskAttributeDefault(const UString& cycle, const UString& attribute,
                                   UString* value) const                = 0;
};

class IDrillingTable : public ICycleTable
{
public:
  // False for a cycle the table does not know.
  virtual bool AskDepthIncrementCount(const UString& cycle, int* count) const = 0;
  virtual bool AskDegression(const UString& cycle, double* degression) const  = 0;
};

class CycleTableFactory
{
public:
  // The table of the class (its subclasses included) and type from the bundled file; null when
  // the file has none. Raises kErrorCycleTable when the file cannot be read.
  static const IDrillingTable* GetCycleTable(int operationClassId, int type);
  // The tables of a given file, for tests and the listing; raises kErrorCycleTable.
  static std::vector<std::unique_ptr<IDrillingTable>> LoadTables(const std::string&        path,
                                                                 std::vector<std::string>* classes);
};

class CycleAttributeSet : public CSO, public IAttributeSet
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::CycleAttributeSet";
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId, m_togglesAttId, m_tableTypeAttId;

  int        GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }
  Attribute* GetAttribute(int index) const; // null outside 0 .. count - 1
  // Compares names without regard to case; null when none.
  Attribute* GetAttributeByName(const UString& name) const;
  // The cycle's name (attribute "cycle_type").
  UString AskCycleName() const;
  int     AskTableType() const { return m_tableType; }

  bool HasToggle(const IAttribute* attribute) const;
  // A switchable attribute's state; true for one that cannot be switched.
  bool IsToggleOn(const IAttribute* attribute) const;
  // False, nothing changed, for an attribute of another set or one that cannot be switched.
  bool SetToggle(const IAttribute* attribute, bool on);

  // Takes over from another set the values and toggle states of the attributes both have with
  // the same kind ("cycle_type" excepted); answers how many.
  int TakeOverValues(const CycleAttributeSet* source);
  // How many operations of the part hold the set as their cycle (parameter 7460).
  int AskUsage() const;
  // A set in the target's part with copies of the attributes, the toggle states and the table
  // type; the target is not given the set.
  OM::Object* CopyAttributeSet(PARAM* target) const override;
  IAttribute* AskAttribute(const UString& name) const override { return GetAttributeByName(name); }

  OM::Vla<tag_t> m_attributes;
  OM::Vla<int>   m_toggles; // -1 cannot be switched, 0 off, 1 on
  int            m_tableType = 0;

private:
  int indexOf(const IAttribute* attribute) const;
};

class CycleAttributeSetFactory
{
public:
  // A new set in the operation's part for a cycle of the table, with the table's defaults and
  // "cycle_type" set to the cycle's name; null when the table does not know the cycle or an
  // argument is missing. The set is not given to the operation.
  static CycleAttributeSet* CreateCycleAttributeSet(const ICycleTable* table, OPR* operation,
                                                    const UString& cycleName);
};

// The cycle of a drilling operation: its attribute set (parameter 7460), null when none.
CycleAttributeSet* HoleDrillingGetCycleAttributes(const OPR* operation);
// The table the operation's cycle is looked up in: expanded when parameter 7458 is 1, else canned.
const IDrillingTable* HoleDrillingGetCycleTable(const OPR* operation);

void RegisterCycleClasses();
} // namespace Vorn::Cam
