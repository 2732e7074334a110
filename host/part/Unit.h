#pragma once
// Units of measure of expressions and part values.
//
// A measure is what is measured: 0 length, 1 angle (MeasureRef(0) is the length measure). A unit
// belongs to one measure and converts to that measure's base by a factor: lengths to metres
// ("mm" 0.001, "in" 0.0254, "m" 1), angles to radians ("rad" 1, "deg" pi/180). The default length
// unit of a part follows the part's units (millimetre part "mm", inch part "in"); the default
// angle unit is "deg". Units are session constants: the pointers stay valid for the process.

#include "sys/Types.h"

namespace Vorn::Part
{
class Unit
{
public:
  class MeasureRef
  {
  public:
    explicit MeasureRef(int id = -1) : m_id(id) {}
    int  Id() const { return m_id; }
    bool IsValid() const { return m_id >= 0; }

    friend bool operator==(const MeasureRef& a, const MeasureRef& b) { return a.m_id == b.m_id; }

  private:
    int m_id;
  };

  static constexpr int kLength = 0;
  static constexpr int kAngle  = 1;

  // Null for a name no unit has.
  static const Unit* Find(const char* name);
  // The part's default unit of the measure; raises Attr::kErrorBadUnit for an unknown measure and
  // Part::kErrorNotAPart for a tag that names no part.
  static const Unit* DefaultOfPart(tag_t part, const MeasureRef& measure);
  // value in unit from, expressed in unit to; raises Attr::kErrorBadUnit when the measures differ.
  static double Convert(double value, const Unit* from, const Unit* to);

  const char* Name() const { return m_name; }
  MeasureRef  GetMeasure() const { return MeasureRef(m_measure); }
  double      ToBase() const { return m_toBase; }

  constexpr Unit(const char* name, int measure, double toBase)
      : m_name(name), m_measure(measure), m_toBase(toBase)
  {
  }

private:
  const char* m_name;
  int         m_measure;
  double      m_toBase;
};
} // namespace Vorn::Part
