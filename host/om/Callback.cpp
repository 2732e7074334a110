/*
 * Keeps one process-wide table of named reasons and one list of callbacks, and runs the callbacks
 * of a reason on request. A reason's number is its position in the table plus one, so names are
 * appended and not reordered. Functions added through the C interface are wrapped to carry their
 * client data, then stored by CallbackAdd beside those added directly. The address of a stored
 * entry serves as its handle.
 */
#include "om/Callback.h"

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace
{
struct Entry
{
  int                             reason;
  std::function<void(int, void*)> call;
};

struct Callbacks
{
  std::vector<std::string> reasons; // number = index + 1
  // A list, because entries must keep their address while others are added or removed; a vector
  // could move them and break the handles.
  std::list<Entry>         entries;

  Callbacks()
  {
    for (const char* r : {CALLBACK_reason_cam_object_update, CALLBACK_reason_feature_observes_less,
                          CALLBACK_reason_feature_recognition_update, CALLBACK_reason_update_end})
      reasons.emplace_back(r);
  }
};

Callbacks& callbacks()
{
  // Allocated once and not deleted, so it stays usable during static destruction.
  static Callbacks* c = new Callbacks();
  return *c;
}
} // namespace

// Used by the update log for its end callbacks.
void* CallbackAdd(int reason, std::function<void(int, void*)> call);

int CALLBACK_register_reason(const char* name)
{
  if (int n = CALLBACK_ask_reason_number(name))
    return n;
  callbacks().reasons.emplace_back(name ? name : "");
  return static_cast<int>(callbacks().reasons.size());
}

int CALLBACK_ask_reason_number(const char* name)
{
  if (!name)
    return 0;
  const auto& r  = callbacks().reasons;
  auto        it = std::find(r.begin(), r.end(), name);
  return it == r.end() ? 0 : static_cast<int>(it - r.begin()) + 1;
}

void* CallbackAdd(int reason, std::function<void(int, void*)> call)
{
  callbacks().entries.push_back(Entry{reason, std::move(call)});
  return &callbacks().entries.back();
}

void* CALLBACK_add_function(int reason, CALLBACK_function_t function, void* clientData)
{
  // The number is checked for being positive, not for being registered.
  if (reason < 1 || !function)
    return nullptr;
  return CallbackAdd(reason, [function, clientData](int r, void* callData)
                     { function(r, callData, clientData); });
}

void CALLBACK_remove_function(void* handle)
{
  callbacks().entries.remove_if([&](const Entry& e) { return &e == handle; });
}

void CALLBACK_call_list(int reason, void* callData)
{
  // A function may remove itself or others, or add new ones, while the list runs: call those that
  // were there at the start and are still there.
  std::vector<const Entry*> now;
  for (const Entry& e : callbacks().entries)
    if (e.reason == reason)
      now.push_back(&e);
  for (const Entry* e : now)
  {
    // Compares addresses without reading through e, which may dangle by now. With A, B and C
    // listed, if A removes B, then A and C run.
    const auto& all  = callbacks().entries;
    const bool alive = std::any_of(all.begin(), all.end(), [&](const Entry& x) { return &x == e; });
    if (alive)
    {
      auto call = e->call; // the entry may go while it runs
      call(reason, callData);
    }
  }
}

int CALLBACK_ask_function_count(int reason)
{
  return static_cast<int>(std::count_if(callbacks().entries.begin(), callbacks().entries.end(),
                                        [&](const Entry& e) { return e.reason == reason; }));
}
