// camhost import FILE.step|FILE.brep PART.prt: reads the file's bodies into the part and saves it.
// The part file is opened when it exists, else made (millimetre); the bodies become bodies of the
// part and are saved with it. A STEP file with another CAD product's data file beside it
// (FILE.ferrowin.xml for FILE.step) makes the part an interoperability part of that product: the
// part records the product and the data file's path, and the STEP file's face names, which the
// data file refers to, stay on the faces.
#include "Commands.h"

#include "interop/InteropPart.h"

#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <filesystem>

namespace Vorn::App
{
int RunImport(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 2)
  {
    std::fprintf(session.err, "camhost: import takes a STEP or BREP file and a part file name\n");
    return 2;
  }
  try
  {
    const bool  exists = std::filesystem::exists(args[1]);
    const tag_t part =
        exists ? PartFile::Load(args[1])
               : PART_create_part(std::filesystem::path(args[1]).stem().string().c_str(),
                                  PART_millimetres);
    std::vector<tag_t> bodies;
    if (Kernel::ImportBodies(args[0], bodies) != 0)
    {
      QB_ERROR_sf_t error{};
      QB_ERROR_ask_last(&error);
      std::fprintf(session.err, "camhost: %s\n", error.message);
      return 1;
    }
    int faces = 0;
    for (tag_t body : bodies)
    {
      Kernel::SetBodyPart(body, part);
      int        n = 0;
      QB_FACE_t* f = nullptr;
      if (QB_BODY_ask_faces(body, &n, &f) == 0)
        faces += n;
      QB_MEMORY_free(f);
    }
    const std::filesystem::path source(args[0]);
    const std::filesystem::path data =
        source.parent_path() / (source.stem().string() + ".ferrowin.xml");
    const bool hasData = std::filesystem::is_regular_file(data);
    if (hasData)
    {
      Interop::Part::SetAttribute(part, Interop::Part::kProduct, UString("Ferrowin"));
      Interop::Part::SetAttribute(part, Interop::Part::kSourceFile,
                                  UString(std::filesystem::absolute(data).string().c_str()));
    }
    PartFile::Save(part, args[1]);
    std::fprintf(session.out, "imported %zu bodies with %d faces from %s into %s\n", bodies.size(),
                 faces, args[0].c_str(), args[1].c_str());
    if (hasData)
      std::fprintf(session.out, "the part's hole features are described by %s\n",
                   data.string().c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
