#pragma once
// The names and value types of the AT-SPI protocol on the accessibility bus, shared by the
// bridge's session (which registers the application with the registry) and its exported objects
// (which answer for each node).

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fenra::atspi {

// A reference to an accessible object: (unique bus name, object path).
using Ref = sdbus::Struct<std::string, sdbus::ObjectPath>;
using Extents = sdbus::Struct<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using CacheItem =
    sdbus::Struct<Ref, Ref, Ref, std::int32_t, std::int32_t, std::vector<std::string>, std::string,
                  std::uint32_t, std::string, std::vector<std::uint32_t>>;
using Attributes = std::map<std::string, std::string>;

inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNodePrefix = "/org/a11y/atspi/accessible/";
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kRegistry = "org.a11y.atspi.Registry";
inline constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
inline constexpr const char* kApplication = "org.a11y.atspi.Application";
inline constexpr const char* kComponent = "org.a11y.atspi.Component";
inline constexpr const char* kAction = "org.a11y.atspi.Action";
inline constexpr const char* kValue = "org.a11y.atspi.Value";
inline constexpr const char* kText = "org.a11y.atspi.Text";
inline constexpr const char* kCache = "org.a11y.atspi.Cache";
inline constexpr std::uint64_t kAppRoot = 0;  // the application object; never a tree node

}  // namespace fenra::atspi
