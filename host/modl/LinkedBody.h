#pragma once
// Inter-part links of the modelling history: a body of the part made by a linked-body record
// (link kind 3) from bodies of other parts, its defining parts. The record names the parts it
// references and whether the link is broken (its defining body is gone); a broken link may
// reference none. Kept for the session, by the linked body's tag.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

struct MODL_linked_body_t
{
  int                kind = 3;
  Vorn::UString      name;            // the linked-body record's displayed name
  std::vector<tag_t> referencedParts; // the defining parts, in link order
  bool               broken = false;
};

// Records that the body is made by a linked-body record; a later call replaces the record.
void MODL_set_linked_body(tag_t body, const MODL_linked_body_t& link);
// The linked-body record that made the body; false for a body that no link made.
bool MODL_ask_linked_body(tag_t body, MODL_linked_body_t* link);
