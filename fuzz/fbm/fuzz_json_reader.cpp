// JSON texts come from the knowledge editor's requests and the rule engine's views: whatever the
// bytes, reading them as a value of a few classes must either give a value, whose text reads back
// as the same text, or raise QivException.
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivJSON.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QivClass*   classes[] = {
      QivObjectMapClass::getInstance(),
      QivDoubleClass::getInstance(),
      QivListClass::getInstance(QivIntegerClass::getInstance()),
      QivCSysClass::getInstance(),
      QivObjListClass::getInstance(QivFbmObjectModel::getBaseClass("Fbm.DatumGeometry"),
                                   QivFbmObjectModel::getBaseClass("Fbm.RefGeometry")),
  };
  for (const QivClass* cls : classes)
  {
    try
    {
      QivLinked         value(QivJSONReader::fromJSON(text, cls));
      const std::string written = QivJSONWriter::toJSON(*value.get());
      QivLinked         again(QivJSONReader::fromJSON(written, cls));
      if (QivJSONWriter::toJSON(*again.get()) != written)
        std::abort();
    }
    catch (const QivException&)
    {
    }
  }
  return 0;
}
