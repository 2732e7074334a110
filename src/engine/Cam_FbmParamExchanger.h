#pragma once
// The parameter exchanger: carries one CAM parameter value between a host parameter object
// (PARAM, an attribute addressed by its index) and a typed member of an engine object.
//
// Which conversion applies depends on the member's engine class and the attribute's type code
// together; a pair without a conversion is no error: import gives null and export writes
// nothing, so the caller leaves the member or the attribute as it was. Import makes a new engine
// value that the caller owns. Three-double values snap components within 1e-10 of zero to zero
// when read; two- and three-double writers write only a list of exactly that many items. Lengths
// (type codes 16 to 19) are read as plain doubles and written as lengths of the part. Texts are
// read whole. Failures are contract reports of the host's assertion facility (checking level 1
// and above); nothing is raised.
//
// Not carried by this host: data sources, expressions and composites (the parameter object keeps
// none), rule-language formulas, and direction or coordinate-system objects behind type-9
// references, which import as null.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmExchanger.h"
#include "sys/UString.h"

class PARAM;
class QivClass;
class QivObject;

namespace Vorn::Cam
{
class FbmEngine;

class FbmParamExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  explicit FbmParamExchanger(FbmEngine* engine);
  ~FbmParamExchanger() override;
  FbmParamExchanger(const FbmParamExchanger&)            = default;
  FbmParamExchanger& operator=(const FbmParamExchanger&) = default;

  // Type code and name of an attribute of the object's class; -1 and empty when it has none.
  static int     getParamTypeByIndex(const PARAM* zqObject, int zqAttrIndex);
  static UString getParamNameByIndex(const PARAM* zqObject, int zqAttrIndex);

  // A new value of the member class holding the attribute's value; null when the pair has no
  // conversion or the attribute holds nothing convertible. dq asks string members for the
  // attribute's rule-language formula, which this host does not keep (null).
  QivObject* importParamValue(const PARAM* zqObject, int zqAttrIndex, bool dq,
                              const QivClass* fbmType) const;
  // Writes the value where the pair has a conversion; false only for a class no conversion
  // handles.
  bool exportParamValue(const QivObject* fbmValue, const QivClass* fbmType, PARAM* zqObject,
                        int zqAttrIndex) const;
  // The engine class of a member defined from an attribute of that type code; null for others.
  const QivClass* _mapAttributeType(int zqType) const;
};
} // namespace Vorn::Cam
