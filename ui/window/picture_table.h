#pragma once
// The table that the build writes from resources.qrc (see
// tools/picture_data.cpp): each PNG picture's pixels, decoded.
#include <cstddef>
#include <cstdint>

namespace velmoran::ui::pictures {

struct Picture {
  const char* path;  // as in resources.qrc: ":/buttons/run.png"
  int width;
  int height;
  const std::uint32_t* pixels;  // premultiplied ARGB, row by row
};

extern const Picture kPictures[];
extern const std::size_t kPictureCount;

}  // namespace velmoran::ui::pictures
