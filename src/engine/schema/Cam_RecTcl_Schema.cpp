// Schema "Vorn::Cam::RecTcl": the knowledge library's Tcl interpreter, a transient class under the
// host's interpreter class. Its objects are never stored; the create callback gives each its
// non-undoable holder.
#include "engine/Cam_RecTcl.h"

#include "foundation/schema/Schema.h"

#include <memory>

namespace Vorn::Cam
{
namespace
{
OM::Object* createRecTcl(void* memory, int memoryType, void* data)
{
  OM::Object* object = Schema::CreateCallback<RecTcl>(memory, memoryType, data);
  if (object)
    static_cast<RecTcl*>(object)->attach_nu(std::make_unique<RecTcl_NU>());
  return object;
}

const Schema::SchemaRegistration& registerRecTclSchema()
{
  using namespace OM;
  static const AttributeDescription kRows[] = {
      Schema::Row<&RecTcl::m_functionName>(
          RecTcl::m_functionNameAttId, "m_functionName", 0x80000000u,
          kAttUString | kAttVariableStorage | kAttTransient, TypeWord(kTypeUString)),
  };
  Schema::ClassDescription recTcl =
      Schema::Describe<RecTcl>(0x80000001u, kClassTransient, kRows, MOM_TCL::kClassName, 0);
  recTcl.create = &createRecTcl;
  static const Schema::SchemaRegistration registration("Vorn::Cam::RecTcl", 1, {recTcl});
  return registration;
}

[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = registerRecTclSchema();
} // namespace
} // namespace Vorn::Cam
