#pragma once
// Kernel entities held by CAM objects across save and reload.
//
// CAM parameters and collectors keep kernel entities (faces, edges, bodies) by their kernel tags.
// Kernel tags are not kept by a part file: a reloaded body and its entities get new tags, in the
// same order. So, when a part is saved, the part-file section "cam_kernel_entities" records each
// held entity by position: the body's place among the part's bodies, the entity kind (0 body,
// 2 face, 3 edge) and its place among the body's faces or edges. After a reload, each object puts
// the entities found at those positions back in place of the stale tags (in its post-load hook);
// an entity that was in no body of the part, or is not found, comes back as 0, never as another
// entity's tag. A damaged row fails the whole load (the part file's section error).

namespace Vorn::OM
{
class Object;
}

namespace Vorn::CamHost
{
// Registers the section (done with the CAM classes; again is harmless).
void RegisterKernelEntitySection();
// Called by the objects' post-load hooks.
void ResolveLoadedKernelEntities(OM::Object* object);
} // namespace Vorn::CamHost
