#pragma once
// The host's geometry objects over kernel bodies and faces, as the library's features ask for
// them: a body or face handed out by the factory, shared by its holders (Memory::SharedPtr).
//
// Only query mode 2 (read the entity as it is) and no transform are provided; any other mode or a
// transform answers an empty pointer. A tag that is not an alive kernel body or face also answers
// an empty pointer.

#include "sys/SharedPtr.h"
#include "sys/Types.h"

#include <vector>

namespace Vorn::Geometry
{
class IBody
{
public:
  virtual ~IBody()             = default;
  virtual tag_t GetTag() const = 0;
  // Appends the body's faces or edges in kernel order.
  virtual void GetFaces(std::vector<tag_t>& faces) const = 0;
  virtual void GetEdges(std::vector<tag_t>& edges) const = 0;
};

class IFace
{
public:
  virtual ~IFace()              = default;
  virtual tag_t GetTag() const  = 0;
  virtual tag_t GetBody() const = 0;
  // Appends the face's edges in kernel order (seams left out).
  virtual void GetEdges(std::vector<tag_t>& edges) const = 0;
};

class Factory
{
public:
  static Memory::SharedPtr<IBody> GetBody(tag_t body, tag_t transform, int queryMode);
  static Memory::SharedPtr<IFace> GetFace(tag_t face, tag_t transform, int queryMode);
};
} // namespace Vorn::Geometry
