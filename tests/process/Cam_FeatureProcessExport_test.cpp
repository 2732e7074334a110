// The library as the host loads it: the host makes the rule-based feature process through the
// exported factory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

TEST(FeatureProcessExport, TheLoadedLibraryOffersTheFactoryOfTheFeatureProcess)
{
  const std::string path    = std::string(MF_BINARY_DIR) + "/lib/libmachining_features.so";
  void*             library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // Vorn::Cam::CreateFeatureProcessFactory(void (*)(const char*), void (*)(const char*)) and the
  // entry camhost process runs.
  EXPECT_NE(dlsym(library, "_ZN4Vorn3Cam27CreateFeatureProcessFactoryEPFvPKcES4_"), nullptr);
  EXPECT_NE(dlsym(library, "MF_process_features"), nullptr);
}
