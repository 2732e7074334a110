#pragma once
// Shared set-up of the feature-definition tests: a fresh session with a work part, the definition
// classes registered, the files of tests/data/recognition, and the objects a parse leaves.
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/FTR_DEF.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vorn::FtrDefTest
{
inline std::string DataFile(const std::string& name)
{
  return std::string(MF_TEST_DATA_DIR) + "/recognition/" + name;
}

// Copies of the texts of an array the set handed out, which is freed.
inline std::vector<std::string> Take(char** texts, int n)
{
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
  {
    out.emplace_back(texts[i]);
    SM_free(texts[i]);
  }
  SM_free(texts);
  return out;
}

inline std::string Take(char* text)
{
  std::string out = text ? text : "";
  SM_free(text);
  return out;
}

class Session : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterFTR_DEFSchema();
    OM::ResetSessionForTesting();
    m_part = PART_create_part("ftr_def_test", PART_millimetres);
    System::Log::ClearAll();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  FTR_DEF_set* Parse(const std::string& file)
  {
    return FTR_DEF_setFactory::object(DataFile(file).c_str(), "test", m_part);
  }
  // Objects of the three definition classes alive now.
  static int DefinitionObjects()
  {
    int n = 0;
    for (tag_t t : OM::AllObjects())
      if (const OM::Object* o = TAG_ask_pointer_of_tag(t))
        n += o->IsOfClass(FTR_DEF_set::ThisClassId) || o->IsOfClass(FTR_DEF::ThisClassId) ||
             o->IsOfClass(FTR_DEF_atom::ThisClassId);
    return n;
  }

  tag_t m_part = NULL_TAG;
};
} // namespace Vorn::FtrDefTest
