/*
 * Wraps the kernel's calls so that tests get plain values and vectors and need not free kernel
 * arrays. Listing helpers go through one template that copies the array and releases it; the face
 * filter builds on that and on the class of each face's surface. Builders return the new body's
 * tag, and lengths are passed to the kernel unscaled. A failed status is mostly recorded as a
 * non-fatal expectation, since GoogleTest's ASSERT macros cannot be used in functions that return
 * a value.
 */
#pragma once
// Small readers over the kernel calls for the kernel's tests.
#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vorn::Test
{
// The entities a kernel list call hands out, with the kernel's array released.
template <class Call> std::vector<tag_t> Listed(Call call)
{
  int    n     = 0;
  tag_t* items = nullptr;
  EXPECT_EQ(call(&n, &items), 0);
  // Copied before the array is freed. With no items, the null pointer and zero count give an empty
  // vector.
  std::vector<tag_t> out(items, items + n);
  QB_MEMORY_free(items);
  return out;
}

inline std::vector<tag_t> Faces(tag_t body)
{
  return Listed([body](int* n, QB_FACE_t** f) { return QB_BODY_ask_faces(body, n, f); });
}

inline std::vector<tag_t> Edges(tag_t body)
{
  return Listed([body](int* n, QB_EDGE_t** e) { return QB_BODY_ask_edges(body, n, e); });
}

inline std::vector<tag_t> FaceEdges(tag_t face)
{
  return Listed([face](int* n, QB_EDGE_t** e) { return QB_FACE_ask_edges(face, n, e); });
}

// Volume for a solid body and area for a face, in kernel units.
inline double Amount(tag_t topol)
{
  QB_MASS_PROPS_r_t props{};
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 1.0, nullptr, &props), 0);
  return props.amount;
}

inline int SurfClass(tag_t face)
{
  QB_SURF_t surf = 0;
  int       cls  = 0;
  EXPECT_EQ(QB_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QB_ENTITY_ask_class(surf, &cls), 0);
  return cls;
}

// Keeps the kernel's face order, so an index into the result is as stable as that order.
inline std::vector<tag_t> FacesOfClass(tag_t body, int cls)
{
  std::vector<tag_t> out;
  for (tag_t f : Faces(body))
    if (SurfClass(f) == cls)
      out.push_back(f);
  return out;
}

inline QB_AXIS2_sf_t Basis(double x = 0, double y = 0, double z = 0)
{
  // Origin first, then the main axis along z, then the x direction.
  return QB_AXIS2_sf_t{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
}

inline tag_t Block(double x, double y, double z, QB_AXIS2_sf_t basis = Basis())
{
  tag_t body = 0;
  EXPECT_EQ(QB_BODY_create_solid_block(x, y, z, &basis, &body), 0);
  return body;
}

inline tag_t Cylinder(double r, double h, QB_AXIS2_sf_t basis = Basis())
{
  tag_t body = 0;
  EXPECT_EQ(QB_BODY_create_solid_cyl(r, h, &basis, &body), 0);
  return body;
}

// Boolean with the result bodies; tracking released.
inline std::vector<tag_t> Boolean(tag_t target, std::vector<tag_t> tools, int function)
{
  QB_BODY_boolean_o_t options;
  options.function = function;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  EXPECT_EQ(QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                              &tracking, &results),
            0);
  // The result tags have to be copied out before the release calls below.
  std::vector<tag_t> bodies(results.bodies, results.bodies + results.n_bodies);
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  return bodies;
}

inline bool Alive(tag_t t)
{
  // Stays false unless the kernel says otherwise; the call's status is not checked.
  logical is = false;
  QB_ENTITY_is(t, &is);
  return is;
}
} // namespace Vorn::Test
