/*
 * Keeps one process-wide hook pointer, so installing a hook replaces the earlier one.
 */
#include "ncfeat/ncfeat_post_create.h"

namespace Vorn
{
namespace
{
MFM_post_create_hook_t g_hook = nullptr;
}

void MFM_set_post_create_hook(MFM_post_create_hook_t hook)
{
  g_hook = hook;
}

void MFM_apply_post_create(std::vector<tag_t>& records)
{
  if (g_hook)
    g_hook(records);
}
} // namespace Vorn
