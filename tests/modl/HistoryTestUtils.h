#pragma once
// Small helpers of the tests of patterns, sets, copies, Booleans, threads and packages: saving and
// loading a part, finding a record again in the loaded part, and reading hole walls.

#include "kernel/qb.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Vorn::Test
{
// Saves the part under the test temp folder and loads it back as a new part.
inline tag_t SaveAndReload(tag_t part, const std::string& name)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "modl-history2";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".prt")).string();
  std::filesystem::remove(path);
  PartFile::Save(part, path);
  return PartFile::Load(path);
}

// The record of the loaded part that has the time stamp of record in the saved one.
inline tag_t SameRecordIn(tag_t part, tag_t record)
{
  return FREC_ask_frec_of_timestamp(part, FREC_ask_frec(record)->m_timestamp);
}

struct Cylinder
{
  double x = 0, y = 0, z = 0, radius = 0; // axis point and radius, mm
  double dir[3]{};
};

// The cylinder of a face (millimetre parts); radius 0 for a face that is not cylindrical.
inline Cylinder CylinderOf(tag_t face)
{
  Cylinder    c;
  tag_t       surf = NULL_TAG;
  int         cls  = 0;
  QB_CYL_sf_t sf{};
  if (QB_FACE_ask_surf(face, &surf) != 0 || QB_ENTITY_ask_class(surf, &cls) != 0 ||
      cls != QB_CLASS_cyl || QB_CYL_ask(surf, &sf) != 0)
    return c;
  c.x      = sf.basis_set.location.coord[0] * 1000;
  c.y      = sf.basis_set.location.coord[1] * 1000;
  c.z      = sf.basis_set.location.coord[2] * 1000;
  c.radius = sf.radius * 1000;
  for (int i = 0; i < 3; ++i)
    c.dir[i] = sf.basis_set.axis.coord[i];
  return c;
}

// The cylindrical faces a record made, as they are now.
inline std::vector<Cylinder> CylindersOf(tag_t frec)
{
  std::vector<tag_t> faces;
  FEAT_ask_kt_faces_of_frec(NULL_TAG, frec, faces);
  std::vector<Cylinder> result;
  for (tag_t f : faces)
    if (const Cylinder c = CylinderOf(f); c.radius > 0)
      result.push_back(c);
  return result;
}
} // namespace Vorn::Test
