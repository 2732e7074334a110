/*
 * Runs library queries and either keeps the records as a tagged session object or reduces them to
 * a count. Both query functions raise the same counter, and the functions that take a tag resolve
 * it through RSET_ask_object, where the cast turns an object of another class into null.
 * RegisterRecordSetClass has to fill in ThisClassId before QRY_execute can create an object with
 * it.
 */
#include "cam/RecordSet.h"

#include "cam/CamSchema.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

int RSET_object::ThisClassId = 0;

namespace
{
int g_executions = 0;
}

tag_t QRY_execute(Vorn::DBC* library, const Vorn::QRY& query, const Vorn::DBC::Class* cls)
{
  if (!library)
    return NULL_TAG;
  // Counted before Execute, so a query that raises is counted too, and no object has been created
  // by then.
  ++g_executions;
  std::shared_ptr<const Vorn::RSET> records = library->Execute(query, cls);
  auto*                             set     = dynamic_cast<RSET_object*>(
      Vorn::OM::ObjectFactory::CreateObject(RSET_object::ThisClassId, 0, nullptr));
  if (!set)
    return NULL_TAG;
  set->init_object(CONTEXT_ask_work_part());
  set->m_records = std::move(records);
  return OM_ask_object_tag(set);
}

int QRY_execute_int(Vorn::DBC* library, const Vorn::QRY& query, const Vorn::DBC::Class* cls, int)
{
  if (!library)
    return 0;
  ++g_executions;
  return library->Execute(query, cls)->AskNumRecords();
}

int QRY_ask_execution_count()
{
  return g_executions;
}

void QRY_reset_execution_count()
{
  g_executions = 0;
}

RSET_object* RSET_ask_object(tag_t set)
{
  return dynamic_cast<RSET_object*>(TAG_ask_pointer_of_tag(set));
}

int RSET_ask_num_records(tag_t set)
{
  const RSET_object* object = RSET_ask_object(set);
  return object && object->AskRecords() ? object->AskRecords()->AskNumRecords() : 0;
}

bool RSET_delete(tag_t set)
{
  RSET_object* object = RSET_ask_object(set);
  if (!object)
    return false;
  OM_delete_object(object);
  return true;
}

namespace Vorn::CamHost
{
void RegisterRecordSetClass()
{
  RegisterCamClass(RSET_object::kClassName, &RSET_object::ThisClassId, 48, OM::kClassTransient, {},
                   "Vorn::CSO", &OM::CreateCallbackFor<RSET_object>,
                   &OM::SizeCallbackFor<RSET_object>);
}
} // namespace Vorn::CamHost
