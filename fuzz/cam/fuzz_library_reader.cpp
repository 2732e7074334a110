// CAM library files come from outside (a user's or a vendor's tool catalogue): any text must load
// as a library or be refused with the library-file error, and a library that loads must answer
// queries over all its classes.
#include "cam/CamErrors.h"
#include "cam/LibraryDatabase.h"
#include "sys/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try
  {
    std::unique_ptr<Vorn::DBC> db = Vorn::DBC::LoadFromText(text, "fuzz.xml");
    Vorn::QRY                  all(Vorn::UString("[1] == [1]"));
    int                        seen = 0;
    for (const Vorn::DBC::Class* root : db->AskRootClasses())
      seen += db->Execute(all, root)->AskNumRecords();
    if (seen != db->AskNumRecords())
      std::abort();
  }
  catch (const Vorn::Error::Exception& e)
  {
    if (e.code() != Vorn::CamHost::kErrorLibraryFile)
      std::abort();
  }
  return 0;
}
