#pragma once
// What the identification of the other CAD product's holes does with its data document, for tests
// and the fuzz target: every "HoleFeature" of every "FeatureDescriptions" makes one record per
// "Type" whose value names a hole kind, through the record factories.

#include "interop/ProductXml.h"
#include "ncfeat/NCFEAT_ferrowin.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace Vorn::NcfeatTest
{
inline std::vector<const qorxml_api::Object*> XmlChildren(const qorxml_api::Object* element,
                                                          const char*               name)
{
  const KTQORXML_vtbl_t& xml      = *KTQORXML_ask_pvtbl();
  int                    count    = 0;
  qorxml_api::Object**   children = nullptr;
  xml.ask_children(element, name, &count, &children);
  std::vector<const qorxml_api::Object*> found(children, children + count);
  xml.free(children);
  return found;
}

inline NCFEAT_ferrowin* MakeFerrowinRecord(const char* kind, tag_t owner, tag_t body,
                                           const qorxml_api::Object* hole)
{
  using F = NCFEAT_ferrowinFactory;
  struct Row
  {
    const char* text;
    NCFEAT_ferrowin* (*make)(tag_t, tag_t, const qorxml_api::Object*, bool);
    bool threaded;
  };
  static const Row kRows[] = {
      {"Simple Hole", &F::SimpleHole, false},
      {"CounterBore Hole", &F::CounterBoreHole, false},
      {"CounterSink Hole", &F::CounterSunkHole, false},
      {"CounterDrill Hole", &F::CounterDrillHole, false},
      {"Threaded Simple Hole", &F::SimpleHole, true},
      {"Threaded CounterBore Hole", &F::CounterBoreHole, true},
      {"Threaded CounterSink Hole", &F::CounterSunkHole, true},
      {"Threaded CounterDrill Hole", &F::CounterDrillHole, true},
  };
  if (strcasecmp(kind, "Threaded") == 0)
    return F::SymbolicThread(owner, body, hole);
  for (const Row& row : kRows)
    if (strcasecmp(kind, row.text) == 0)
      return row.make(owner, body, hole, row.threaded);
  return nullptr;
}

// The records the document's holes make on body, in document order.
inline std::vector<NCFEAT_ferrowin*> MakeFerrowinRecords(const TURVO_document_s* document,
                                                         tag_t owner, tag_t body)
{
  const KTQORXML_vtbl_t&        xml = *KTQORXML_ask_pvtbl();
  std::vector<NCFEAT_ferrowin*> records;
  for (const qorxml_api::Object* container :
       XmlChildren(xml.ask_root(document), "FeatureDescriptions"))
    for (const qorxml_api::Object* hole : XmlChildren(container, "HoleFeature"))
      for (const qorxml_api::Object* type : XmlChildren(hole, "Type"))
        if (char* value = xml.ask_attribute(type, "value"))
        {
          if (NCFEAT_ferrowin* record = MakeFerrowinRecord(value, owner, body, hole))
            records.push_back(record);
          xml.free(value);
        }
  return records;
}
} // namespace Vorn::NcfeatTest
