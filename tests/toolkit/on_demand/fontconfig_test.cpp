// The font configuration functions the program defines for the linked-in cairo and the system
// font database open the real library on the first call and answer as it does.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FontconfigOnDemand, PatternCallsReachTheLibraryThroughTheProgramsOwnDefinitions) {
  FcPattern* p = FcPatternCreate();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD));
  EXPECT_TRUE(FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("Sans")));
  int weight = 0;
  EXPECT_EQ(FcPatternGetInteger(p, FC_WEIGHT, 0, &weight), FcResultMatch);
  EXPECT_EQ(weight, FC_WEIGHT_BOLD);
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(p, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(family)), "Sans");
  EXPECT_TRUE(FcPatternDel(p, FC_WEIGHT));
  EXPECT_EQ(FcPatternGetInteger(p, FC_WEIGHT, 0, &weight), FcResultNoMatch);
  FcPatternDestroy(p);
}

}  // namespace
