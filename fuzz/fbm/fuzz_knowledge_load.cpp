// A knowledge library is a file the session names: whatever its bytes, the load must either
// succeed or raise QivException, and a refused load must leave the model's library as it was.
#include "fbm/QivException.h"
#include "fbm/QivKnowledge.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// A small customization base, so that libraries may use its enumeration and classes.
const char* const kBase = "<CustomizationBase format=\"1\"><Package name=\"base\">"
                          "<Enum name=\"Option\"><Value name=\"No\" number=\"0\"/>"
                          "<Value name=\"Yes\" number=\"1\"/></Enum>"
                          "<Class name=\"CutLevel\" super=\"Fbm.OperationAddOn\">"
                          "<Member name=\"Depth\" type=\"Qiv.Length\"/></Class>"
                          "</Package></CustomizationBase>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static QivDynObjectModel* model = []
  {
    auto* m = new QivDynObjectModel;
    m->loadCustomizationBaseFromStr(kBase, "base");
    m->loadKnowledgeLibraryFromStr(
        "<KnowledgeLibrary format=\"1\"><Package name=\"feature\"><Class name=\"H\" "
        "super=\"Fbm.Feature\"><Member name=\"DIAMETER\" type=\"Qiv.Length\" default=\"8\"/>"
        "</Class></Package></KnowledgeLibrary>",
        "seed");
    return m;
  }();
  const std::string before = model->saveKnowledgeLibraryToStr();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try
  {
    QivDynObjectModel fresh;
    fresh.loadCustomizationBaseFromStr(kBase, "base");
    fresh.loadKnowledgeLibraryFromStr(text, "fuzz.xml");
    // What loads must save and load back to the same text.
    const std::string saved = fresh.saveKnowledgeLibraryToStr();
    QivDynObjectModel again;
    again.loadCustomizationBaseFromStr(kBase, "base");
    again.loadKnowledgeLibraryFromStr(saved, "saved.xml");
    if (again.saveKnowledgeLibraryToStr() != saved)
      std::abort();
  }
  catch (const QivException&)
  {
  }
  try
  {
    model->loadKnowledgeLibraryFromStr(text, "fuzz.xml");
    model->loadKnowledgeLibraryFromStr(before, "seed");
  }
  catch (const QivException&)
  {
    if (model->saveKnowledgeLibraryToStr() != before)
      std::abort(); // a refused load changed the library
  }
  return 0;
}
