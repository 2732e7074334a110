/*
 * Owns the class descriptions and finds them by numeric id or by name, with lists of attribute ids
 * kept per class id.
 */
#pragma once
// The class registry behind ClassRegistrant (internal to the object model and the part files).

#include "om/ClassRegistrant.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorn::OM
{
class Registry
{
public:
  static Registry& Get();

  int  add(ClassInfo info, int* classIdGlobal);
  void remove(int classId);

  const ClassInfo*                               Find(int classId) const;
  const ClassInfo*                               FindByName(const std::string& name) const;
  void                                           Resolve();
  const std::vector<AttributeId>&                AllAttributes(int classId);
  const std::vector<std::unique_ptr<ClassInfo>>& Classes() const { return m_classes; }

private:
  void                          registerHostClasses();
  std::vector<const ClassInfo*> classesOfSchema(const std::string& schema) const;

  // Class id 5 sits at index 4, so closing a gap would renumber the classes after it. The
  // unique_ptr keeps each ClassInfo at its address when the vector grows.
  std::vector<std::unique_ptr<ClassInfo>> m_classes; // index = class id - 1
  std::unordered_map<std::string, int>    m_byName;
  // Inserting another class leaves references to these vectors valid; erasing an entry ends those
  // to its vector.
  std::map<int, std::vector<AttributeId>> m_allAttributes;
  bool                                    m_resolved = false;
};
} // namespace Vorn::OM
