#pragma once
// The settings row (ListItem): where its icons and texts go at a given rectangle, how tall it
// is, and its drawing. Measuring and drawing share the placement, so a row that grows for a
// wrapped subtitle is drawn with the lines it was measured with.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"
#include "widget/draw_widget.h"

namespace fenra {

struct ListItemLayout {
  float title_size = 0, subtitle_size = 0, detail_size = 0;
  std::optional<Rect> leading, trailing;
  // Where the title and subtitle start, and the room they have.
  float text_x = 0, text_width = 0;
  // The detail text as shown and where it starts.
  std::optional<std::pair<float, std::string>> detail;
  // The subtitle's lines: one, or as many as a wrapped subtitle needs.
  std::vector<std::string> subtitle_lines;
  float title_baseline = 0;
  std::vector<float> subtitle_baselines;
};

// The row's height at a width: its height length, else the default with or without a subtitle,
// grown by the extra lines of a wrapped subtitle, and never less than its texts need stacked
// line on line at the current text scale.
float list_item_height(const Element::ListItem& item, Canvas& canvas, float width);

ListItemLayout list_item_layout(const Element::ListItem& item, Canvas& canvas, Rect rect);

void draw_list_item(const Element::ListItem& item, Canvas& canvas, Rect rect,
                    const WidgetFlags& flags);

}  // namespace fenra
