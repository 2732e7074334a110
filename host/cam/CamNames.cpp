/*
 * Checks names and finds free ones for new CAM objects. CAM_ask_default_name builds a stem,
 * shortens it until a number will fit, then tries candidates against CAM_name_validate and
 * CAM_name_exists until one passes both. Names in use are looked up in the work part, so the
 * answer depends on which part that is.
 */
#include "cam/CamNames.h"

#include "cam/Param.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <cctype>
#include <cstring>
#include <string>

namespace
{
bool equalNoCase(const char* a, const char* b)
{
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Equal only if both strings end here: MILL against MILL_1 stops at the 0 of the first and
  // differs.
  return *a == *b;
}

int utf8Chars(const char* s)
{
  int n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes C3 A9
  // count as one.
  for (; *s; ++s)
    n += (static_cast<unsigned char>(*s) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}
} // namespace

int CAM_name_validate(int, const char* name, int check)
{
  if (!name || !*name)
    return CAM_name_empty;
  if (std::strlen(name) > static_cast<std::size_t>(CAM_name_max_bytes) ||
      utf8Chars(name) > CAM_name_max_chars)
    return CAM_name_too_long;
  if (check)
    for (const char* c = name; *c; ++c)
    {
      const unsigned char u = static_cast<unsigned char>(*c);
      if (!(std::isalnum(u) || u == '_' || u == '-' || u == '.'))
        return CAM_name_bad_char;
    }
  return CAM_name_ok;
}

bool CAM_name_exists(const char* name)
{
  if (!name || !*name)
    return false;
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return false;
  for (tag_t t : PART_cycle_objects(part, PARAM::ThisClassId))
    if (const auto* p = Vorn::OM::TagToTypedPointer<PARAM>(t);
        p && equalNoCase(p->GetName().utf8(), name))
      return true;
  return false;
}

void CAM_ask_default_name(int classId, const char* base, char* buffer)
{
  if (!buffer)
    return;
  std::string stem = base ? base : "";
  if (stem.empty())
  {
    const char* className = OM_ask_class_name(classId);
    stem                  = className ? className : "";
    if (const std::size_t colon = stem.rfind(':'); colon != std::string::npos)
      stem = stem.substr(colon + 1);
    for (char& c : stem)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem.empty())
      stem = "OBJECT";
  }
  // Room for "_" and the number within the buffer and the name limits (whole characters only).
  while (!stem.empty() && (utf8Chars(stem.c_str()) > CAM_name_max_chars - 8 ||
                           stem.size() > static_cast<std::size_t>(CAM_default_name_buffer) - 16))
  {
    // Leaves no half character behind: for a stem ending in C3 A9 this takes A9, and the lead byte
    // C3 goes below.
    stem.pop_back();
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
      stem.pop_back();
    if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0xC0)
      stem.pop_back();
  }
  if (stem.empty())
    stem = "OBJECT";
  std::string name = stem;
  for (int n = 1;
       CAM_name_validate(classId, name.c_str(), 0) != CAM_name_ok || CAM_name_exists(name.c_str());
       ++n)
    name = stem + "_" + std::to_string(n);
  // At most 384 stem bytes, the underscore, 10 digits and the closing 0 make 396, within the 400
  // of the buffer.
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}
