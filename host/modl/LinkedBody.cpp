/*
 * Holds one session-wide table from body tag to link record; setting overwrites an entry, and
 * asking copies it out only if wanted.
 */
#include "modl/LinkedBody.h"

#include <map>

namespace
{
std::map<tag_t, MODL_linked_body_t>& links()
{
  static std::map<tag_t, MODL_linked_body_t> table;
  return table;
}
} // namespace

void MODL_set_linked_body(tag_t body, const MODL_linked_body_t& link)
{
  links()[body] = link;
}

bool MODL_ask_linked_body(tag_t body, MODL_linked_body_t* link)
{
  const auto it = links().find(body);
  if (it == links().end())
    return false;
  if (link)
    *link = it->second;
  return true;
}
