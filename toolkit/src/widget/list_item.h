#pragma once
// The settings row (ListItem): where its icons and texts go at a given rectangle, how tall it
// is, and its drawing. Measuring and drawing share the placement, so a row that grows for a
// wrapped subtitle, or for a value on lines of its own, is drawn with the lines it was measured
// with.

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
  // The detail (the row's value) where it shares the title's line: its text, whole, and where
  // it starts.
  std::optional<std::pair<float, std::string>> detail;
  // The detail where the title's line cannot hold it beside the title: lines of its own under
  // the title and subtitle, starting where they start, set as a value where one line does not
  // hold it.
  std::vector<SetLine> detail_lines;
  // The title's lines: one (shortened when drawn, unless it carries a value), or as many as a
  // title that carries a value needs, each a line under the one before.
  std::vector<SetLine> title_lines;
  // The subtitle's lines: one, or as many as a subtitle shown whole needs.
  std::vector<SetLine> subtitle_lines;
  float title_baseline = 0;  // the first title line's
  std::vector<float> title_baselines;
  std::vector<float> subtitle_baselines;
  std::vector<float> detail_baselines;
};

// The row's height at a width: its height length, else the default with or without a subtitle,
// grown by the extra lines of a title or subtitle set on several and by the lines of a value of
// its own,
// and never less than its texts need stacked line on line at the current text scale.
float list_item_height(const Element::ListItem& item, Canvas& canvas, float width);

ListItemLayout list_item_layout(const Element::ListItem& item, Canvas& canvas, Rect rect);

void draw_list_item(const Element::ListItem& item, Canvas& canvas, Rect rect,
                    const WidgetFlags& flags);

}  // namespace fenra
