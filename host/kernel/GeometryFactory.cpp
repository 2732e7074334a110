/*
 * Hands out shared body and face objects that hold only a tag and put each question to the kernel
 * when asked, so they keep no topology of their own. The factory checks query mode, transform and
 * entity class once, when the object is made; an entity deleted afterwards is not noticed by the
 * object.
 */
#include "kernel/GeometryFactory.h"

#include "kernel/qb.h"
#include "kernel/vk.h"

namespace Vorn::Geometry
{
namespace
{
constexpr int kQueryAsIs = 2;

// Answers 0 for a dead tag or a failed kernel call alike, so the factory refuses them with its one
// class comparison.
int classOf(tag_t tag)
{
  logical alive = false;
  int     cls   = 0;
  if (QB_ENTITY_is(tag, &alive) != 0 || !alive || QB_ENTITY_ask_class(tag, &cls) != 0)
    return 0;
  return cls;
}

class KernelBody final : public IBody
{
public:
  explicit KernelBody(tag_t tag) : m_tag(tag) {}
  tag_t GetTag() const override { return m_tag; }
  void  GetFaces(std::vector<tag_t>& faces) const override { VK_body_ask_faces_sm(m_tag, faces); }
  void  GetEdges(std::vector<tag_t>& edges) const override { VK_body_ask_edges_sm(m_tag, edges); }

private:
  tag_t m_tag;
};

class KernelFace final : public IFace
{
public:
  explicit KernelFace(tag_t tag) : m_tag(tag) {}
  tag_t GetTag() const override { return m_tag; }
  tag_t GetBody() const override { return VK_face_ask_body_sm(m_tag); }
  void  GetEdges(std::vector<tag_t>& edges) const override { VK_face_ask_edges_sm(m_tag, edges); }

private:
  tag_t m_tag;
};
} // namespace

Memory::SharedPtr<IBody> Factory::GetBody(tag_t body, tag_t transform, int queryMode)
{
  if (transform != NULL_TAG || queryMode != kQueryAsIs || classOf(body) != QB_CLASS_body)
    return {};
  return Memory::SharedPtr<IBody>(new KernelBody(body));
}

Memory::SharedPtr<IFace> Factory::GetFace(tag_t face, tag_t transform, int queryMode)
{
  if (transform != NULL_TAG || queryMode != kQueryAsIs || classOf(face) != QB_CLASS_face)
    return {};
  return Memory::SharedPtr<IFace>(new KernelFace(face));
}
} // namespace Vorn::Geometry
