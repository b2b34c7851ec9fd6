// Stand-in loader until theme files are read: no theme is found, so the first reader of the
// active theme installs the built-in black-and-white theme. The theme reader replaces this.
#include "fenra/theme.h"

namespace fenra {

Result<Theme, ThemeError> load_theme(std::string_view name) {
  return make_err(ThemeError{ThemeError::NotFound{std::string(name)}});
}

}  // namespace fenra
