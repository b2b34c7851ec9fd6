/*
 * Builds the accessibility page. It has a text-scale label and slider, then a switch between
 * automatic and manual interface scale. The manual slider appears only when a manual scale is set.
 * Each slider takes its position from the slider_mappings functions and gets a preview message
 * maker and a final one.
 */
#include "ui/accessibility_page.h"

#include <string>

#include "ui/page_table.h"
#include "i18n.h"
#include "ui/percent.h"
#include "ui/slider_mappings.h"
#include "ui/widgets.h"

namespace talvio {

using fenra::Element;

Element accessibility_page(const State& state) {
  auto page = titled_page_column(Page::Accessibility);
  const auto text_scale =
      tr("accessibility.text_scale", {{"pct", std::to_string(whole_percent_of(state.text_scale))}});
  page.children.emplace_back(value_label(text_scale));
  page.children.emplace_back(page_slider(text_scale_position(state.text_scale), text_scale,
                                         slider_callback(preview_text_scale_msg),
                                         slider_callback(text_scale_msg)));
  page.children.emplace_back(page_divider());
  Element::Switch automatic;
  automatic.label = tr("accessibility.interface_auto",
                       {{"pct", std::to_string(whole_percent_of(state.applied_output_scale))}});
  automatic.label_is_value = true;
  // A display scale of zero or below means automatic, and the label then reports the scale
  // actually applied.
  automatic.on = state.display_scale <= 0.0f;
  automatic.message = message(Msg::ToggleAutoDisplayScale{});
  page.children.emplace_back(std::move(automatic));
  // Only a positive manual scale gets a slider, so in automatic mode the slider is absent.
  if (state.display_scale > 0.0f) {
    const auto interface_scale =
        tr("accessibility.interface_scale",
           {{"pct", std::to_string(whole_percent_of(state.display_scale))}});
    page.children.emplace_back(value_label(interface_scale));
    page.children.emplace_back(page_slider(scale_position(state.display_scale), interface_scale,
                                           slider_callback(preview_display_scale_msg),
                                           slider_callback(display_scale_msg)));
  }
  page.children.emplace_back(flexible_spacer());
  return page;
}

}  // namespace talvio
