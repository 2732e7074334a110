// Another CAD product's data files are outside input: any bytes must either be refused as a whole
// with the data-file error, or make records on the body in which every record either has a type
// and faces of that body, or is empty (no type, no entities, no attributes).
#include "FerrowinIdentification.h"

#include "cam/CamSchema.h"
#include "interop/InteropPart.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A 100 x 50 x 20 mm block whose six faces carry the names the test plate's data use.
struct Fixture
{
  tag_t              part = NULL_TAG;
  tag_t              body = NULL_TAG;
  std::vector<tag_t> faces;

  Fixture()
  {
    Vorn::RegisterNCFEATSchema();
    Vorn::Part::RegisterPartClasses();
    Vorn::CamHost::RegisterCamClasses();
    part = PART_create_part("fuzz_ferrowin", PART_millimetres);
    Vorn::Part::Context::SetWorkPart(part);
    const QB_AXIS2_sf_t basis = {{{0.0, 0.0, 0.0}}, {{0.0, 0.0, 1.0}}, {{1.0, 0.0, 0.0}}};
    if (QB_BODY_create_solid_block(0.1, 0.05, 0.02, &basis, &body) != 0)
      std::abort();
    Vorn::Kernel::SetBodyPart(body, part);
    VK_body_ask_faces_sm(body, faces);
    const char* names[] = {"H1_WALL", "H1_TIP", "H2_CBORE", "H2_WALL", "H3_CSINK", "H4_WALL"};
    for (std::size_t i = 0; i < faces.size() && i < 6; ++i)
      Vorn::Kernel::SetFaceName(faces[i], names[i]);
  }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
  static Fixture    fixture;
  TURVO_document_s* document = nullptr;
  try
  {
    document = TURVO_ask_pvtbl()->open_text(reinterpret_cast<const char*>(bytes), size, "fuzz");
  }
  catch (const Vorn::Error::Exception& e)
  {
    if (e.code() != Vorn::Interop::kErrorBadDataFile)
      std::abort();
    Vorn::System::Log::ClearAll();
    return 0;
  }
  for (Vorn::NCFEAT_ferrowin* record :
       Vorn::NcfeatTest::MakeFerrowinRecords(document, fixture.part, fixture.body))
  {
    std::vector<tag_t> entities;
    record->GetGeometry(entities);
    if (record->GetType().empty() != entities.empty() ||
        (record->GetType().empty() && record->GetAttributeCount() != 0))
      std::abort();
    for (const tag_t entity : entities)
      if (std::find(fixture.faces.begin(), fixture.faces.end(), entity) == fixture.faces.end())
        std::abort();
    OM_delete_object(record);
  }
  TURVO_ask_pvtbl()->close(document);
  Vorn::System::Log::ClearAll();
  return 0;
}
