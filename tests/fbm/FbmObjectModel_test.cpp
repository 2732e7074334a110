#include "fbm/FbmObjectModel.h"

#include "fbm/QivFbm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Vorn;
using Mfg::Core::FbmObjectModel;

namespace
{
// A stand-in for the engine's model: two feature types, a counterbored hole below a hole.
class ModelDouble : public FbmObjectModel
{
public:
  QivFbmFeatureType* getFeatureType(const UString& name) const override
  {
    auto it = m_types.find(name.str());
    return it == m_types.end() ? nullptr : it->second;
  }

  QivFbmFeatureType hole{"feature", "HOLE",
                         QivFbmObjectModel::getBaseClass(QivFbmObjectModel::FeatureTypeName)};
  QivFbmFeatureType counterbore{"feature", "COUNTERBORE_HOLE", &hole};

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
