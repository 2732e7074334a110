// The library as the host loads it: the feature process mediator is made while the library loads
// and the host reaches it through the exported factory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

TEST(FeatureProcessMediatorExport, TheLoadedLibraryAnswersTheOneMediatorMadeAtLoad)
{
  const std::string path    = std::string(MF_BINARY_DIR) + "/lib/libmachining_features.so";
  void*             library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // Vorn::Cam::FeatureProcessMediatorFactory::GetMediator(), as the host links it.
  using GetMediator = void* (*)();
  auto* get         = reinterpret_cast<GetMediator>(
      dlsym(library, "_ZN4Vorn3Cam29FeatureProcessMediatorFactory11GetMediatorEv"));
  ASSERT_NE(get, nullptr) << "the factory is exported";
  void* mediator = get();
  EXPECT_NE(mediator, nullptr) << "made while the library loaded";
  EXPECT_EQ(get(), mediator) << "one instance";
}
