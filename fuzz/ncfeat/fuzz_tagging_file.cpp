// Tagging data files come from shared directories: any bytes must give a result or an error code,
// and a result must stay within the arrays the reader made for it.
#include "ncfeat/ncfeat_tagging_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
  Vorn::TaggingData* data = nullptr;
  const int result = Vorn::MFM_read_tagging_text(reinterpret_cast<const char*>(bytes), size, &data);
  if ((result == Vorn::kTaggingRead) != (data != nullptr))
    std::abort();
  if (data)
  {
    if (data->recordCount != static_cast<int>(data->records.size()) ||
        data->names.size() != data->records.size())
      std::abort();
    for (const Vorn::TaggingRecord& record : data->records)
    {
      for (const Vorn::TaggingPage& page : record.pages)
        for (const Vorn::TaggingAttribute& attribute : page.attributes)
          if (attribute.values.size() > static_cast<std::size_t>(attribute.valueCount) + 1)
            std::abort();
      if (record.hasTemplateTexts &&
          record.templateTexts.size() != static_cast<std::size_t>(record.templateCount) + 1)
        std::abort();
    }
  }
  Vorn::MFM_free_tagging_data(data);
  return 0;
}
