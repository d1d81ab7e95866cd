// The four songs a new music file starts from, as the exact file texts
// (CR LF line ends, members lined up).
#pragma once

#include <string>
#include <string_view>

constexpr int kMusicTemplateCount = 4;

// The file text of template 0..3; empty for any other index.
std::string MusicTemplateJson(int index);
// Name and description of template 0..3; empty for any other index.
std::string_view MusicTemplateName(int index);
std::string_view MusicTemplateDescription(int index);
