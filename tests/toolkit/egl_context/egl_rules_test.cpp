/*
 * Checks EGL helper rules that need no display: which environment text forces software drawing,
 * how error codes are named (unknown ones show their hex value), and that the backend line is
 * printed only once per process.
 */
#include <gtest/gtest.h>

#include "egl_context/egl_context.h"

namespace fenra {
namespace {

TEST(EglRules, ForceSoftwareIsAnyTextButZero) {
  EXPECT_FALSE(force_software_from_env(nullptr));
  EXPECT_FALSE(force_software_from_env("0"));
  EXPECT_TRUE(force_software_from_env(""));
  EXPECT_TRUE(force_software_from_env("1"));
  EXPECT_TRUE(force_software_from_env("yes"));
  EXPECT_FALSE(force_software_from_env("\xff\xfe"));
}

TEST(EglRules, ErrorNames) {
  EXPECT_EQ(egl_error_name(0x3001), "NotInitialized");
  EXPECT_EQ(egl_error_name(0x3003), "BadAlloc");
  EXPECT_EQ(egl_error_name(0x300E), "ContextLost");
  EXPECT_EQ(egl_error_name(0x3000), "Unknown(0x3000)");
}

TEST(EglRules, OneRenderBackendLinePerProcess) {
  testing::internal::CaptureStderr();
  report_software_fallback("first");
  // The second report prints nothing, because the backend line is written only once per process.
  report_software_fallback("second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[fenra] render backend: SOFTWARE (first)\n");
}

}  // namespace
}  // namespace fenra
