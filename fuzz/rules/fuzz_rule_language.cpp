// A rule library is a text of the knowledge that users write: whatever its bytes, selecting it must
// either succeed or be refused with the rule-fault status, and a selected library must run to an
// outcome of its own (done, a fault told where it stands, the firing limit) on a few holes and
// drills, giving back every block of memory it took.
#include "rules/RuleFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    RuleTest::Rig rig;
    // A run is bounded by its firings; small limits keep each input quick.
    rig.api->recSetIntegerOption(Vorn::Rules::OptionFiringLimit, 20);
    const int selected = rig.select(text, "fuzz.rules");
    if (selected != 0 && selected != Vorn::Rules::RecRuleFault)
      std::abort();
    if (selected == 0)
    {
      rig.hole("H1", 5, 7);
      rig.hole("H2", 12, 30);
      rig.drill("D5", 5, 0);
      (void)rig.api->recComputeOperations();
    }
    rig.api->recRelease();
    rig.api = nullptr;
    if (rig.memory.live != 0)
      std::abort(); // a block the engine kept
  }
  return 0;
}
