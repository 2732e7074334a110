#include "fbm/FbmObjectModel.h"

#include "fbm/QivFbmFeatureType.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Vorn;
using Mfg::Core::FbmObjectModel;

namespace
{
// A stand-in for the engine's model: two feature types, a counterbored hole below a hole.
class FeatureTypeDouble : public QivFbmFeatureType
{
public:
  FeatureTypeDouble(std::string name, const FeatureTypeDouble* super)
      : m_name(std::move(name)), m_super(super)
  {
  }
  UString getName() const override { return UString(m_name); }
  bool    inherits(const QivClass* other) const override
  {
    return other == this || (m_super && m_super->inherits(other));
  }
  bool                 isHole() const override { return true; }
  bool                 isSurface() const override { return false; }
  bool                 isTurning() const override { return false; }
  bool                 hasAltDirection() const override { return false; }
  std::vector<UString> getSubGeometryNames() const override { return {}; }

private:
  std::string              m_name;
  const FeatureTypeDouble* m_super;
};

class ModelDouble : public FbmObjectModel
{
public:
  QivFbmFeatureType* getFeatureType(const UString& name) const override
  {
    auto it = m_types.find(name.str());
    return it == m_types.end() ? nullptr : it->second;
  }

  FeatureTypeDouble hole{"Feature.HOLE", nullptr};
  FeatureTypeDouble counterbore{"Feature.COUNTERBORE_HOLE", &hole};

private:
  std::map<std::string, QivFbmFeatureType*> m_types{{"HOLE", &hole},
                                                    {"COUNTERBORE_HOLE", &counterbore}};
};
} // namespace

TEST(FbmObjectModelTest, RegistrationPointAnswersNoneUntilAnEngineRegistersItsModel)
{
  EXPECT_EQ(FbmObjectModel::GetRegistered(), nullptr);
  {
    ModelDouble model;
    FbmObjectModel::Register(&model);
    FbmObjectModel* registered = FbmObjectModel::GetRegistered();
    ASSERT_EQ(registered, &model);
    // Callers reach the engine's types through the registered model only.
    EXPECT_EQ(registered->getFeatureType("COUNTERBORE_HOLE"), &model.counterbore);
    FbmObjectModel::Register(nullptr);
  }
  EXPECT_EQ(FbmObjectModel::GetRegistered(), nullptr);
}
