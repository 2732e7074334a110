#pragma once
// Registers the navigator framework's schemas (done at load; tests may call it again).
namespace Vorn::NavUtils
{
void RegisterNavigatorFrameworkSchemas();
} // namespace Vorn::NavUtils
