/*
 * Checks the lookup of translated texts by context and key, with the default text as the fallback,
 * and the removal of markers from short texts. Catalogues and call counters are shared by the
 * whole process, so the fixture drops both after each test.
 */
#include "sys/L10N.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Vorn::System;

std::string g_seen;
// Callback for Localize; stores the text it is told so the test can compare it with the returned
// one.
void        remember(const char* text)
{
  g_seen = text;
}

struct Localisation : ::testing::Test
{
  void TearDown() override
  {
    L10N::UnregisterCatalogue("obrix_error_codes");
    L10N::ResetCounters();
  }
};
} // namespace

TEST_F(Localisation, DefaultWithoutCatalogueEntry)
{
  EXPECT_STREQ(L10N::Localize("obrix_error_codes", "CAMGroupFeaturesNoResult",
                              "No new feature groups created.", "shown after Group Features",
                              nullptr),
               "No new feature groups created.");
  L10N::RegisterCatalogue("obrix_error_codes", {{"SomeOtherKey", "x"}});
  EXPECT_STREQ(
      L10N::Localize("obrix_error_codes", "CAMGroupFeaturesNoResult", "default", nullptr, nullptr),
      "default");
  EXPECT_STREQ(L10N::Localize("other_context", "SomeOtherKey", "default", nullptr, nullptr),
               "default")
      << "catalogues are per context";
  // With neither an entry nor a default the answer is an empty string, not null.
  EXPECT_STREQ(L10N::Localize("obrix_error_codes", "k", nullptr, nullptr, nullptr), "");
}

TEST_F(Localisation, CatalogueEntryWinsAndStaysValid)
{
  L10N::RegisterCatalogue("obrix_error_codes", {{"CAMInPorcessFeatureNoFlip", "Nicht umkehrbar"}});
  const char* text = L10N::Localize("obrix_error_codes", "CAMInPorcessFeatureNoFlip",
                                    "The in process feature cannot be flipped", "note", &remember);
  EXPECT_STREQ(text, "Nicht umkehrbar");
  EXPECT_EQ(g_seen, "Nicht umkehrbar");
  EXPECT_EQ(L10N::LastNote(), "note");
  // The exact count relies on the counters having been reset after the previous test.
  EXPECT_EQ(L10N::LocalizeCallCount(), 1);
  // Tables keep the pointer; replacing the catalogue must not invalidate it.
  L10N::RegisterCatalogue("obrix_error_codes", {});
  EXPECT_STREQ(text, "Nicht umkehrbar");
}

TEST_F(Localisation, ShortTextTranslationIsIdentityWithoutMarker)
{
  EXPECT_STREQ(nat110("Tagged"), "Tagged");
  // A marker is two hash signs and two digits: "##06" is cut off, while "##6S" has one digit and
  // stays.
  EXPECT_STREQ(nat110("##06Subtract"), "Subtract");
  EXPECT_STREQ(nat110("##6Subtract"), "##6Subtract");
  EXPECT_STREQ(nat110(nullptr), "");
}
