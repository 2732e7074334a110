#pragma once
// Vorn::Cam::CaseCmp: a comparator of a pair of texts (a and b) against a pair of references (r1
// and r2), as a callable object. An empty reference is not given. With both references given the
// pair passes when a compares to r1 or b compares to r2; with one given, its text alone decides;
// with none, every pair passes. CaseEqual compares for equality, CaseDiffer for inequality.
// Texts compare byte by byte (equal length and equal bytes).

#include "sys/UString.h"

#include <functional>

namespace Vorn::Cam
{
template <class Compare> class CaseCmp
{
public:
  CaseCmp(UString first, UString second) : m_first(std::move(first)), m_second(std::move(second)) {}

  bool operator()(const UString& a, const UString& b) const
  {
    const bool    haveFirst  = !m_first.str().empty();
    const bool    haveSecond = !m_second.str().empty();
    const Compare compare;
    if (haveFirst && haveSecond)
      return compare(a.str(), m_first.str()) || compare(b.str(), m_second.str());
    if (haveFirst)
      return compare(a.str(), m_first.str());
    if (haveSecond)
      return compare(b.str(), m_second.str());
    return true;
  }

private:
  UString m_first;
  UString m_second;
};

using CaseEqual  = CaseCmp<std::equal_to<std::string>>;
using CaseDiffer = CaseCmp<std::not_equal_to<std::string>>;
} // namespace Vorn::Cam
