// Libraries a loader must turn down or whose entry gives nothing: built beside the rule engine.
#include "rules/IRecAPI.h"

#ifdef MF_NULL_ENGINE
extern "C" __attribute__((visibility("default"))) IRecAPI* REC_API_get_interface()
{
  return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int rules_test_other_entry()
{
  return 1;
}
#endif
