#pragma once
// Shows cut-volume bodies with their faces coloured by what the faces are: open or closed against
// the part, floor or not, as the face attributes written with the volume say. Only the display
// changes; the calculator returns no bodies.

#include "sys/Vector3.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class VolumeCalculatorColorFeatureBody : public VolumeCalculatorBase
{
public:
  // False, with no message, without objects.
  bool        CheckInput() override { return !m_objects.empty(); }
  const char* GetName() const override { return "ColorFeatureBody"; }

  // Body references of the modelling history whose bodies are shown.
  void setObjects(const std::vector<OM::Object*>& objects) { m_objects = objects; }
  // Kept for the caller; the colours follow the face attributes only.
  void setDirection(const Math::Vector3& direction) { m_direction = direction; }

  // Colours the faces of the referenced body; false for a null reference.
  bool colourBodyFaces(tag_t bodyReference);

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  // The palette's colour nearest to the colour name, with the translucency; colour 427 leaves the
  // face as it is. The face is shown again either way.
  static void setFaceColour(tag_t object, int colour, int translucency);

  std::vector<OM::Object*> m_objects;
  Math::Vector3            m_direction{0.0, 0.0, 1.0};
  int                      m_openColour        = 223;
  int                      m_closedColour      = 253;
  int                      m_openFloorColour   = 233;
  int                      m_closedFloorColour = 228;
  int                      m_translucency      = 25;
};
} // namespace Vorn::Cam
