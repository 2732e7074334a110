#pragma once
// Small filters over the object-model test family, for the filter framework's tests.

#include "fbm/Filter.h"
#include "om/OmTestFamily.h"
#include "sys/Error.h"

namespace Vorn::FbmTest
{
// Passes items whose count is at least the limit; a count of -1 makes the test fail the way a
// host service fails (error 3600004 is raised).
class CountAtLeast : public Mfg::Core::Filter
{
public:
  explicit CountAtLeast(int limit) : Filter("CountAtLeast"), m_limit(limit) {}
  using Filter::DoEvaluation;
  int calls = 0;

protected:
  bool DoEvaluation(OM::Object* object) override
  {
    ++calls;
    auto* item = OM::DynamicCast<OmTest::Item>(object);
    if (item && item->m_count == -1)
      ERROR_RAISE(3600004, "count of %u unreadable", item->Tag());
    return item && item->m_count >= m_limit;
  }

private:
  int m_limit;
};

// Passes items whose flag is set.
class FlagSet : public Mfg::Core::Filter
{
public:
  FlagSet() : Filter("FlagSet") {}
  using Filter::DoEvaluation;

protected:
  bool DoEvaluation(OM::Object* object) override
  {
    auto* item = OM::DynamicCast<OmTest::Item>(object);
    return item && item->m_flag;
  }
};
} // namespace Vorn::FbmTest
