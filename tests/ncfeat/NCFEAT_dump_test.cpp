// The feature information listing, compared with a golden file: a record in a legacy feature
// geometry group with two operations (one complete, one to regenerate), overridden attributes of
// every listed value kind next to one that is not overridden, and a diagnostic; then a record in
// no group. MF_REGENERATE_GOLDEN=1 rewrites the file from what the listing says.
#include "ncfeat/NCFEAT.h"

#include "NcfeatGroupFixture.h"
#include "fbm/Diagnostics.h"
#include "part/AttributeFactory.h"
#include "sys/ListingWindow.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatDumpTest : public NcfeatTest::GroupSession
{
protected:
  template <class V, class T>
  void overridden(const char* name, Cam::IValue::ValueType kind, T own, T current)
  {
    Cam::AttributeOverride* attribute =
        Cam::AttributeOverrideFactory::CreateAttribute(m_record, UString(name), kind);
    static_cast<V*>(attribute->GetValue())->SetValue(own);
    static_cast<V*>(attribute->GetOverrideValue())->SetValue(current);
    ASSERT_TRUE(m_record->InsertAttribute(attribute));
  }

  static std::string readFile(const std::string& path)
  {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};
} // namespace

TEST_F(NcfeatDumpTest, FeatureInformationListing)
{
  legacyGroup("FEATURE_GEOMETRY_1", {m_record}, {m_spot, m_drill});
  m_spot->set_update_record(PARAM_gen_generated);
  m_drill->set_update_record(PARAM_gen_regenerate);
  overridden<Cam::IValueDouble>("DEPTH", Cam::IValue::VT_DOUBLE, 12.5, 15.25);
  overridden<Cam::IValueInteger>("COUNT", Cam::IValue::VT_INTEGER, 2, 3);
  overridden<Cam::IValueUString>("LABEL", Cam::IValue::VT_USTRING, UString("A"), UString("B"));
  overridden<Cam::IValueBool>("THROUGH", Cam::IValue::VT_BOOL, false, true);
  Cam::Attribute* plain =
      Cam::AttributeFactory::CreateAttribute(m_record, UString("DIAMETER"), Cam::IValue::VT_DOUBLE);
  static_cast<Cam::IValueDouble*>(plain->GetValue())->SetValue(10.0);
  ASSERT_TRUE(m_record->InsertAttribute(plain));
  Mfg::Core::Diagnostics::GetLogger()->LogDiagnostic(m_record, Mfg::Core::kSeverityWarning, 3935052,
                                                     true);
  TestRecord* alone = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  alone->SetUserObjectName(UString("POCKET_2"));

  System::ListingWindow::Clear();
  m_record->dump();
  alone->dump();
  const std::string listing = System::ListingWindow::Text();

  const std::string golden = std::string(MF_TEST_DATA_DIR) + "/ncfeat/feature_information.golden";
  const char*       regen  = std::getenv("MF_REGENERATE_GOLDEN");
  if (regen && std::string(regen) == "1")
    std::ofstream(golden, std::ios::binary) << listing;
  EXPECT_EQ(listing, readFile(golden));
}
