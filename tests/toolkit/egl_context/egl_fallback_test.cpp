// The EGL start-up against a stand-in libEGL: the ES2 retry, the choice of the damage swap,
// the end of every start-up (context destroyed, display terminated, also when it failed half-way),
// the text of a library that cannot be loaded, and one backend line per process.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/process.h"

namespace fenra {
namespace {

struct Run {
  std::string out, err;
};

Run probe(const char* dir, std::map<std::string, std::string> env) {
  env["LD_LIBRARY_PATH"] = dir;
  auto r = talvio::test::run_process(FENRA_EGL_PROBE, {}, env);
  EXPECT_EQ(r.exit_code, std::optional<int>(0)) << r.err;
  return {r.out, r.err};
}

int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

TEST(EglFallback, AContextWithoutEs3IsRetriedAsEs2AndSaysSoOnce) {
  auto r = probe(FENRA_EGL_STUB_DIR, {{"STUB_EGL_ES3_FAILS", "1"}});
  EXPECT_EQ(r.out, "GLES2\nGLES2\n");
  EXPECT_EQ(count(r.err, "[fenra] render backend: "), 1) << r.err;
  EXPECT_NE(r.err.find("[fenra] render backend: GLES2\n"), std::string::npos) << r.err;
}

TEST(EglFallback, Es3ContextIsTakenWhenOffered) {
  auto r = probe(FENRA_EGL_STUB_DIR, {});
  EXPECT_EQ(r.out, "GLES3\nGLES3\n");
  EXPECT_EQ(count(r.err, "[fenra] render backend: GLES3\n"), 1) << r.err;
}

TEST(EglFallback, KhrDamageSwapIsPreferredOverExt) {
  struct Case {
    const char* extensions;
    const char* looked_up;  // none: no damage swap
  } cases[] = {
      {"EGL_EXT_swap_buffers_with_damage EGL_KHR_swap_buffers_with_damage",
       "eglSwapBuffersWithDamageKHR"},
      {"EGL_EXT_swap_buffers_with_damage", "eglSwapBuffersWithDamageEXT"},
      {"EGL_KHR_image_base", nullptr},
  };
  for (const auto& c : cases) {
    auto r = probe(FENRA_EGL_STUB_DIR, {{"STUB_EGL_EXTENSIONS", c.extensions}});
    if (!c.looked_up) {
      EXPECT_EQ(r.out, "GLES3\nGLES3\n") << c.extensions;
      EXPECT_EQ(r.err.find("SwapBuffersWithDamage"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.out, "GLES3 damage\nGLES3 damage\n") << c.extensions;
    EXPECT_EQ(count(r.err, "stub: GetProcAddress eglSwapBuffersWithDamage"), 2) << r.err;
    EXPECT_EQ(count(r.err, std::string("stub: GetProcAddress ") + c.looked_up), 2) << r.err;
  }
}

TEST(EglFallback, EveryStartUpEndsWithItsDisplayTerminated) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* ending;  // what each of the two start-ups ends with
  } cases[] = {
      {"context made", {}, "stub: DestroyContext\nstub: Terminate\n"},
      {"no config", {{"STUB_EGL_NO_CONFIG", "1"}}, "stub: Terminate\n"},
  };
  for (const auto& c : cases) {
    auto r = probe(FENRA_EGL_STUB_DIR, c.env);
    EXPECT_EQ(count(r.err, c.ending), 2) << c.name << "\n" << r.err;
    EXPECT_EQ(count(r.err, "stub: Terminate\n"), 2) << c.name << "\n" << r.err;
  }
}

TEST(EglFallback, ALibraryThatCannotBeLoadedIsNamedInTheError) {
  auto r = probe(FENRA_EGL_BROKEN_DIR, {});
  const std::string line = r.out.substr(0, r.out.find('\n'));
  EXPECT_EQ(line.rfind("error: load libEGL: ", 0), 0u) << r.out;
  EXPECT_NE(line.find("eglSwapBuffers"), std::string::npos) << r.out;
  // No context, so no backend line from the start-up itself.
  EXPECT_EQ(r.err.find("[fenra] render backend"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace fenra
