#pragma once
// The custom parameters of a manual move as engine objects of the class "CustomParameter": four
// string members holding the parameter's name, its label, its type as text and its value as text.
// The texts are the contract for whatever reads or writes these objects (the rules among them):
// a base type is its class's simple name without "Qiv." ("Integer", "Double", "String",
// "Boolean"), an option parameter is the printed form of an enumeration named "Option" of its
// option names; a value is the JSON text of the engine value, an option the name of the chosen
// option.
//
// Import reads the value from the parameter's default value text; export sets the default value
// text to the value text and the parameter's value where it differs (doubles by more than 1e-10).
// A kind the exchange does not know is left out with the warning W_UnsupportedCustomParamType and
// the other parameters go on. Export hands the move data all its new parameters at once, and
// only when at least one was made, so a failed exchange leaves the move's parameters as they were.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivList.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PARAM;
class QivClass;
class QivFbmClass;
class QivObject;

namespace Vorn::Cam
{
class CustomParameterData;
class FbmEngine;

class FbmCustomParamExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  static constexpr const char* fbmCustomParamTypeName           = "CustomParameter";
  static constexpr const char* fbmCustomParamNameMemberName     = "DbName";
  static constexpr const char* fbmCustomParamNiceNameMemberName = "UiLabel";
  static constexpr const char* fbmCustomParamTypeMemberName     = "Type";
  static constexpr const char* fbmCustomParamValueMemberName    = "Value";
  static constexpr const char* W_UnsupportedCustomParamType =
      "Unsupported data type for custom parameter: '%s'";

  explicit FbmCustomParamExchanger(FbmEngine* engine);
  ~FbmCustomParamExchanger() override;
  FbmCustomParamExchanger(const FbmCustomParamExchanger&)            = default;
  FbmCustomParamExchanger& operator=(const FbmCustomParamExchanger&) = default;

  const QivFbmClass* getFbmCustomParamType() const;
  bool               isCustomParam(const QivObject* fbmObject) const;

  // The custom parameters of the move data (a PARAM holding none gives none), appended to the list
  // and named "<class>_<n>" with n counting on from what the list holds.
  void       importCustomParams(const PARAM* zqObject, QivObjList<QivObject*>& fbmObjects) const;
  QivObject* importCustomParam(const CustomParameterData* zqCustomParam) const;
  QivObject* importCustomParamValue(const CustomParameterData* zqCustomParam,
                                    const QivClass*            fbmType) const;

  // New custom parameters made from the objects replace the move data's own when at least one
  // was made.
  void exportCustomParams(const QivObjList<QivObject*>& fbmObjects, PARAM* zqObject) const;
  // A new parameter owned by owner; null (warned) for a type text of no custom kind.
  CustomParameterData* exportCustomParam(const QivObject* fbmObject, PARAM* owner) const;
  bool                 exportCustomParamValue(const QivObject* fbmValue, const QivClass* fbmType,
                                              CustomParameterData* zqCustomParam) const;

  // The engine class of the parameter's kind (a new "Option" enumeration for an option, one of the
  // library's classes otherwise); null for a kind outside 0 .. 4.
  using ClassRef = std::shared_ptr<const QivClass>;
  static ClassRef _mapCustomParamType2FbmType(const CustomParameterData* zqCustomParam);
  // The host kind (and option names) of an engine class; none for a class of no custom kind.
  struct CustomKind
  {
    int                  type = 0;
    std::vector<UString> options;
  };
  static std::optional<CustomKind> _mapFbmType2CustomParamType(const QivClass* fbmType);
  static std::string               _printFbmTypeName(const QivClass* fbmType);
  // A new enumeration for an option type text ("Option{...}"), a library class otherwise; null
  // for a text naming neither.
  static ClassRef    _parseFbmTypeName(const std::string& text);
  static std::string _printFbmValue(const QivObject* fbmValue, const QivClass* fbmType);
  // A new value, or null when the text does not parse.
  static QivObject* _parseFbmValue(const std::string& text, const QivClass* fbmType);
};
} // namespace Vorn::Cam
