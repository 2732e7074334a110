#pragma once
// Vorn::ODM: the item manager of one generation or preview of an optimize-traverse group of
// legacy hole-making operations. It reads each operation's NC features, resequences them as items
// and writes the merged path with the transits between them. The manager is made through
// ODMFactory, which the legacy generation registers when it is loaded; until then no manager is
// made and a legacy group generates no combined path.
#include <functional>

struct RING_header_s;

namespace Vorn
{
class NCOPTIM_trav;

class ODM
{
public:
  virtual ~ODM() = default;
  // Generates the group's merged path.
  virtual void generate_path() = 0;
  // Resequences the items (the preview of an optimised order).
  virtual void optimize() = 0;
  // Shows the items numbered in their current order.
  virtual void display_items() = 0;
  // Deletes the manager; it is not used afterwards.
  virtual void delete_object() = 0;
};

class ODMFactory
{
public:
  using Maker = std::function<ODM*(NCOPTIM_trav* group, RING_header_s* mergedPath)>;
  // A new manager of the group's generation; null while no maker is registered.
  static ODM* object(NCOPTIM_trav* group, RING_header_s* mergedPath);
  // Registering again replaces the maker; an empty maker removes it (library unload, tests).
  static void Register(Maker maker);
};
} // namespace Vorn
