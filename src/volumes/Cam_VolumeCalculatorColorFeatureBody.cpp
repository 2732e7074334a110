/*
 * Colours the displayed faces of the referenced bodies from the attributes of the faces behind
 * them. colourBodyFaces resolves a reference to its body, maps each displayed face to the face
 * carrying the role and open flag, and picks one of four colours. setFaceColour then applies that
 * colour to the displayed face.
 */
#include "volumes/Cam_VolumeCalculatorColorFeatureBody.h"

#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "om/Object.h"
#include "part/Display.h"

namespace Vorn::Cam
{
namespace
{
// Leaves a face in the colour it has.
constexpr int kKeepColour = 427;
} // namespace

std::vector<int> VolumeCalculatorColorFeatureBody::doCreateFeatureBodies()
{
  for (OM::Object* object : m_objects)
    colourBodyFaces(object ? object->Tag() : NULL_TAG);
  return {};
}

bool VolumeCalculatorColorFeatureBody::colourBodyFaces(tag_t bodyReference)
{
  if (bodyReference == NULL_TAG)
    return false;
  // Without face analysis nothing is coloured, yet this counts as success; only a null reference
  // gives false.
  if (!getFaceAnalysis())
    return true;
  const tag_t              body  = BREF_ask_kteid_of_bref(bodyReference);
  const std::vector<tag_t> faces = ES_solid_ask_faces(body);
  DSS_ATTR_begin_series_of_changes(static_cast<int>(faces.size()));
  for (const tag_t displayed : faces)
  {
    tag_t face = NULL_TAG;
    MOD_UI_ask_ref_of_disp_entity(displayed, &face);
    bool open = false;
    int  role = kRoleWall;
    // An unmarked face falls back to a closed wall, colour 253 by default.
    if (!getFaceOpen(face, open))
      open = false;
    if (!getFaceRole(face, role))
      role = kRoleWall;
    // Only floors stand out, so a top is coloured like a wall: by default an open floor gets 233
    // and an open top 223.
    const bool floor  = role == kRoleFloor;
    const int  colour = open ? (floor ? m_openFloorColour : m_openColour)
                             : (floor ? m_closedFloorColour : m_closedColour);
    setFaceColour(displayed, colour, m_translucency);
  }
  DSS_ATTR_end_series_of_changes();
  return true;
}

void VolumeCalculatorColorFeatureBody::setFaceColour(tag_t object, int colour, int translucency)
{
  if (colour != kKeepColour)
  {
    BASE_OBJECT_set_color(object, COLOR_ask_closest_color_in_displayed_part(colour));
    BASE_OBJECT_set_translucency(object, translucency, true);
  }
  DSS_REGEN_regen_object(object);
}
} // namespace Vorn::Cam
