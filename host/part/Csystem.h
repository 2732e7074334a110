#pragma once
// Coordinate systems (CSYSTEM) and their parameters: the placement object a feature keeps by tag.
//
// A coordinate system is a persistent smart object of the part. It owns:
//   - its parameters (SO_parms); the only kind here is CSYSTEM_xform_parms, which names the
//     transform (Xform.h) the system is built on and keeps the origin last taken from it;
//   - its orientation matrix (MATRIX, rows X, Y, Z), which ES_ask_matrix_tag_of_entity and
//     MATRIX_ask_matrix answer.
// Its parent is the transform. Evaluating the system (on a change of the transform in an update
// with update option 1 or 2, or at once through SO_update_called_from_replace) copies the
// transform's point into the parameters' and the system's origin and its frame into the matrix.
// A caller that wrote the transform in place hands the parameters back (SetParms with the same
// object) or calls SO_update_called_from_replace; both re-evaluate.
//
// Deleting the system deletes its parameters and matrix with it; the transform stays (it may
// carry other systems). Bad tags raise kErrorNotACoordinateSystem, kErrorNotATransform or
// kErrorNotAMatrix (ObjectErrors.h) and change nothing.

#include "part/SmartObject.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <array>

namespace Vorn
{
// Parameters of a smart object.
class SO_parms : public OM::VersionedObject
{
public:
  static constexpr const char* kClassName = "Vorn::SO_parms";
  static int                   ThisClassId;
};

class CSYSTEM_xform_parms : public SO_parms
{
public:
  static constexpr const char* kClassName = "Vorn::CSYSTEM_xform_parms";
  static int                   ThisClassId;
  static OM::AttributeId       m_xformAttId, m_originAttId;

  tag_t        GetXform() const { return m_xform; }
  void         SetXform(tag_t xform); // raises kErrorNotATransform for a tag that is not one
  Math::Point3 GetOrigin() const { return Math::Point3(m_origin.data()); }
  void         SetOrigin(const Math::Point3& origin);

  tag_t                 m_xform = NULL_TAG;
  std::array<double, 3> m_origin{};
};

// An orientation: nine doubles, rows X, Y, Z.
class MATRIX : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::MATRIX";
  static int                   ThisClassId;
  static OM::AttributeId       m_valuesAttId;

  std::array<double, 9> m_values{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

class CSYSTEM : public SmartObject
{
public:
  static constexpr const char* kClassName = "Vorn::CSYSTEM";
  static int                   ThisClassId;
  static OM::AttributeId       m_parmsAttId, m_matrixAttId, m_originAttId;

  // The parameters; null when the system has none.
  SO_parms* GetParms() const;
  // Takes the parameters (back) and re-evaluates. Parameters of another system are refused
  // (false); the system's own, or new ones (which it then owns), are taken.
  bool         SetParms(SO_parms* parms);
  Math::Point3 GetOrigin() const { return Math::Point3(m_origin.data()); }
  // Rows X, Y, Z.
  void  GetMatrix(double matrix[9]) const;
  tag_t GetMatrixTag() const { return m_matrix; }

  void  Evaluate() override;
  tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const override;

  tag_t                 m_parms  = NULL_TAG; // owned
  tag_t                 m_matrix = NULL_TAG; // owned
  std::array<double, 3> m_origin{};
};

CSYSTEM* AskCsystem(tag_t csys); // raises kErrorNotACoordinateSystem
void     RegisterCsystemClasses();
} // namespace Vorn

// A new coordinate system on the transform, in the part of owner (the work part for NULL_TAG),
// evaluated at once. Answers its tag.
tag_t CSYSTEM_xform_create(tag_t owner, int updateOption, tag_t xform);

// The orientation matrix of an entity that has one (a coordinate system); NULL_TAG for any other
// entity or a null tag.
tag_t ES_ask_matrix_tag_of_entity(tag_t entity);
// The nine values, rows X, Y, Z. Raises kErrorNotAMatrix for a tag that names no matrix.
void MATRIX_ask_matrix(tag_t matrix, double values[9]);

// The coordinate-system query: the orientation (rows X, Y, Z) and the origin (part units) of a
// coordinate system. 0, or kErrorNotACoordinateSystem with the outputs untouched for a tag that
// names none; either output may be null.
int CSYS_ask_matrix_and_origin(tag_t csys, double matrix[9], double origin[3]);
// The origin alone; 0 or kErrorNotACoordinateSystem as above.
int ES_ask_csys_origin(tag_t csys, double origin[3]);
