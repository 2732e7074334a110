// A knowledge library is a file the session names: whatever its bytes, the load must either
// succeed or raise QivException, and a refused load must leave the model's library as it was.
#include "fbm/QivException.h"
#include "fbm/QivKnowledge.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static QivDynObjectModel* model = []
  {
    auto* m = new QivDynObjectModel;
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
    fresh.loadKnowledgeLibraryFromStr(text, "fuzz.xml");
    // What loads must save and load back to the same text.
    const std::string saved = fresh.saveKnowledgeLibraryToStr();
    QivDynObjectModel again;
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
